#pragma once

#include <optional>
#include <string>
#include <utility>

namespace QuorvelFramework::Runtime {

// What reading a stored record found: no file, the record, or a file that exists but cannot
// be read back (with the reason, naming the file). A damaged file is never a silent default.
//
// Blocked is the damage that may not be the file's fault: the save key does not open it (a
// wrong key opens no copy at all), or it cannot be moved aside. Such a file must be left
// exactly where it is, and nothing may be written in its place.
template <class T>
class LoadResult {
  public:
    static LoadResult Missing() { return LoadResult(std::nullopt, {}, false); }
    static LoadResult Loaded(T value) { return LoadResult(std::move(value), {}, false); }
    static LoadResult Damaged(std::string error) {
        return LoadResult(std::nullopt, std::move(error), false);
    }
    static LoadResult Blocked(std::string error) {
        return LoadResult(std::nullopt, std::move(error), true);
    }

    bool IsMissing() const { return !m_Value && m_Error.empty(); }
    bool IsLoaded() const { return m_Value.has_value(); }
    // True for every file that exists but cannot be read, blocked ones included.
    bool IsDamaged() const { return !m_Error.empty(); }
    bool IsBlocked() const { return m_Blocked; }
    // The record of a loaded result (undefined otherwise, like optional's *).
    const T& Value() const { return *m_Value; }
    T Take() { return std::move(*m_Value); }
    const std::string& Error() const { return m_Error; }

  private:
    LoadResult(std::optional<T> value, std::string error, bool blocked)
        : m_Value(std::move(value)), m_Error(std::move(error)), m_Blocked(blocked) {}

    std::optional<T> m_Value;
    std::string m_Error;
    bool m_Blocked = false;
};

}  // namespace QuorvelFramework::Runtime
