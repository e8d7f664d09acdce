#pragma once

#include <optional>
#include <string>
#include <utility>

namespace Engine::Nrbf {

// Either a value or the text of what went wrong; the serializer's functions return this
// instead of throwing, because their input is outside data and failing is routine.
template <class T>
class Result {
  public:
    static Result Success(T value) { return Result(std::move(value), {}); }
    static Result Failure(std::string error) { return Result(std::nullopt, std::move(error)); }

    bool Ok() const { return m_Value.has_value(); }
    const std::string& Error() const { return m_Error; }
    // The value of a successful result (undefined behaviour otherwise, like optional's *).
    const T& Get() const { return *m_Value; }
    T& Get() { return *m_Value; }
    T Take() { return std::move(*m_Value); }

  private:
    Result(std::optional<T> value, std::string error)
        : m_Value(std::move(value)), m_Error(std::move(error)) {}

    std::optional<T> m_Value;
    std::string m_Error;
};

}  // namespace Engine::Nrbf
