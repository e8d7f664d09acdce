#pragma once

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <variant>
#include <vector>

#include "framework/core/EnumTraits.hpp"

namespace QuorvelFramework::Runtime::Utility {

// Integer types a format argument takes as numbers (the character types are text).
template <typename T>
concept FormatInteger = std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char> &&
                        !std::same_as<T, wchar_t> && !std::same_as<T, char8_t> &&
                        !std::same_as<T, char16_t> && !std::same_as<T, char32_t>;

// Objects that describe themselves, as every object can in the framework's log calls.
template <typename T>
concept SelfDescribing = requires(const T& value) {
    { value.ToString() } -> std::convertible_to<std::string>;
};

// One argument of a composite format, captured by value when the call is made (so an
// argument's ToString may itself format without disturbing the call that uses it).
// Numbers keep their kind and width, which decide how a format string treats them. The
// constructors are implicit: a call lists its arguments as they are.
class FormatArgument {
  public:
    struct Signed {
        std::int64_t value;
        int bytes;
    };
    struct Unsigned {
        std::uint64_t value;
        int bytes;
    };
    struct Real {
        double value;
        bool single;
    };

    template <FormatInteger T>
    FormatArgument(T value) {
        if constexpr (std::is_signed_v<T>) {
            m_Value = Signed{value, static_cast<int>(sizeof(T))};
        } else {
            m_Value = Unsigned{value, static_cast<int>(sizeof(T))};
        }
    }
    FormatArgument(float value) : m_Value(Real{static_cast<double>(value), true}) {}
    FormatArgument(double value) : m_Value(Real{value, false}) {}
    // "True" or "False".
    FormatArgument(bool value) : m_Value(std::string(value ? "True" : "False")) {}
    FormatArgument(char value) : m_Value(std::string(1, value)) {}
    FormatArgument(const char* value) : m_Value(std::string(value == nullptr ? "" : value)) {}
    FormatArgument(char* value) : FormatArgument(static_cast<const char*>(value)) {}
    // Any other pointer would silently turn into "True"; refuse it at compile time.
    template <typename T>
    requires(!std::is_same_v<std::remove_cv_t<T>, char>) FormatArgument(T* value)
    = delete;
    FormatArgument(std::string_view value) : m_Value(std::string(value)) {}
    FormatArgument(const std::string& value) : m_Value(value) {}
    template <SelfDescribing T>
    FormatArgument(const T& value) : m_Value(std::string(value.ToString())) {}
    // An enumeration writes its declared name when its traits give one, else its number.
    template <typename T>
    requires std::is_enum_v<T> FormatArgument(T value)
        : FormatArgument(static_cast<std::underlying_type_t<T>>(value)) {
        if constexpr (NamedEnum<T>) {
            if (auto name = EnumName(value)) {
                m_Value = std::string(*name);
            }
        }
    }

    // The argument written with a format string ("" for the default form).
    // Throws std::invalid_argument for a format string the argument's kind does not accept.
    std::string ToString(std::string_view format = {}) const;

  private:
    std::variant<Signed, Unsigned, Real, std::string> m_Value;
};

// The format text of a call. A null C string is a missing format, which formatting refuses.
class FormatText {
  public:
    FormatText(const char* text) : m_Missing(text == nullptr), m_Text(text ? text : "") {}
    FormatText(std::string_view text) : m_Text(text) {}
    FormatText(const std::string& text) : m_Text(text) {}

    bool Missing() const { return m_Missing; }
    std::string_view View() const { return m_Text; }

  private:
    bool m_Missing = false;
    std::string_view m_Text;
};

// Text helpers. Formatting uses one builder per thread, so it is safe on any thread.
class Text {
  public:
    // Composite formatting: "{index[,alignment][:format]}" items, "{{" and "}}" for braces.
    // Numbers are written as in the invariant culture ("," groups, "." decimals); formats:
    // D, X, F, N, P, G (no digits) and custom patterns of 0 # . , % and literals.
    // Ties in rounding go away from zero. Throws std::invalid_argument with "Format is
    // invalid." for a missing format, and with a message naming the format and the fault for
    // a malformed item, an index past the arguments, or a format a value does not accept.
    template <typename... Args>
    requires(std::constructible_from<FormatArgument, const Args&>&&...) static std::string
        Format(FormatText format, const Args&... args) {
        const std::array<FormatArgument, sizeof...(Args)> list{FormatArgument(args)...};
        return Format(format, std::span<const FormatArgument>(list));
    }
    static std::string Format(FormatText format, std::span<const FormatArgument> args);
    // The same, appended to `out` (which keeps its capacity: a kept buffer allocates nothing).
    // On a format error `out` may hold part of the text.
    static void AppendFormat(std::string& out, FormatText format,
                             std::span<const FormatArgument> args);

    // The C++ name of a type with "." between its scopes ("QuorvelFramework.Runtime.Game").
    static std::string GetFullName(const std::type_info& type, std::string_view name = {});
    // The type's full name, or "{0}.{1}" of the full name and the name when one is given.
    template <typename T>
    static std::string GetFullName(std::string_view name = {}) {
        return GetFullName(typeid(T), name);
    }

    // The line starting at `position`, up to the next CR or LF; moves `position` past the
    // break (CR LF counts as one). None at the end of the text.
    static std::optional<std::string> ReadLine(std::string_view text, std::size_t& position);
    // Every line of the text, by repeated ReadLine.
    static std::vector<std::string> SplitToLines(std::string_view text);
    // "m_GameSpeed" → "Game Speed": drop a leading "m_", put a space before each capital that
    // follows a lower-case letter or precedes one, trim leading spaces.
    static std::string FieldNameForDisplay(std::string_view fieldName);

    // The number with group separators and no decimals ("N0"), none when absent.
    static std::optional<std::string> FormatNumber(std::optional<std::int64_t> value);
    // That text put into `format` as its argument {0}; none when the value is absent.
    static std::optional<std::string> FormatNumber(FormatText format,
                                                   std::optional<std::int64_t> value);
};

}  // namespace QuorvelFramework::Runtime::Utility
