#pragma once

#include <optional>
#include <string>
#include <utility>

namespace QuorvelFramework::Runtime {

// What reading a stored record found: no file, the record, or a file that exists but cannot
// be read back (with the reason, naming the file). A damaged file is never a silent default.
template <class T>
class LoadResult {
  public:
    static LoadResult Missing() { return LoadResult(std::nullopt, {}); }
    static LoadResult Loaded(T value) { return LoadResult(std::move(value), {}); }
    static LoadResult Damaged(std::string error) {
        return LoadResult(std::nullopt, std::move(error));
    }

    bool IsMissing() const { return !m_Value && m_Error.empty(); }
    bool IsLoaded() const { return m_Value.has_value(); }
    bool IsDamaged() const { return !m_Error.empty(); }
    // The record of a loaded result (undefined otherwise, like optional's *).
    const T& Value() const { return *m_Value; }
    T Take() { return std::move(*m_Value); }
    const std::string& Error() const { return m_Error; }

  private:
    LoadResult(std::optional<T> value, std::string error)
        : m_Value(std::move(value)), m_Error(std::move(error)) {}

    std::optional<T> m_Value;
    std::string m_Error;
};

}  // namespace QuorvelFramework::Runtime
