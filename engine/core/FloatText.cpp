#include "engine/core/FloatText.hpp"

#include <charconv>
#include <cmath>
#include <version>

// The standard library's own conversions where it has them; otherwise the C library's, which
// are exact too (printf rounds the exact binary value; strtod reads correctly rounded), with
// the shortest form found by asking for one digit more until the text reads back.
// SKARDEN_FLOAT_TEXT_PRINTF picks the second form anywhere, so it is tested beside the first.
#if defined(__cpp_lib_to_chars) && !defined(SKARDEN_FLOAT_TEXT_PRINTF)
#define SKARDEN_FLOAT_TEXT_CHARCONV 1
#else
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#endif

namespace Engine::FloatText {

#if defined(SKARDEN_FLOAT_TEXT_CHARCONV)

namespace {

template <class T>
std::string ShortestOf(T value) {
    char buffer[64];
    auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    return std::string(buffer, result.ptr);
}

template <class T>
bool ParseAs(std::string_view text, T& out) {
    T value{};
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return false;
    }
    out = value;
    return true;
}

}  // namespace

std::string_view Fixed(double value, int fractionDigits, std::span<char> buffer) {
    auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::fixed, fractionDigits);
    if (error != std::errc()) {
        return {};
    }
    return {buffer.data(), static_cast<std::size_t>(end - buffer.data())};
}

#else

namespace {

enum class Form { Fixed, Scientific };

int Print(char* buffer, std::size_t size, Form form, int precision, double value) {
    return form == Form::Fixed ? std::snprintf(buffer, size, "%.*f", precision, value)
                               : std::snprintf(buffer, size, "%.*e", precision, value);
}

std::string Printed(Form form, int precision, double value) {
    // Most texts fit the first buffer; a long fixed form is printed again at its size.
    std::string text(64, '\0');
    const int size = Print(text.data(), text.size(), form, precision, value);
    if (size < 0) {
        return {};
    }
    if (static_cast<std::size_t>(size) >= text.size()) {
        text.assign(static_cast<std::size_t>(size) + 1, '\0');
        Print(text.data(), text.size(), form, precision, value);
    }
    text.resize(static_cast<std::size_t>(size));
    return text;
}

std::string NonFinite(double value) {
    if (std::isnan(value)) {
        return std::signbit(value) ? "-nan" : "nan";
    }
    return value < 0 ? "-inf" : "inf";
}

double ReadBack(const std::string& text, double) {
    return std::strtod(text.c_str(), nullptr);
}
float ReadBack(const std::string& text, float) {
    return std::strtof(text.c_str(), nullptr);
}

template <class T>
std::string ShortestOf(T value) {
    if (!std::isfinite(value)) {
        return NonFinite(static_cast<double>(value));
    }
    std::string text;
    for (int digits = 0; digits < 20; ++digits) {
        text = Printed(Form::Scientific, digits, static_cast<double>(value));
        if (ReadBack(text, value) == value) {
            break;
        }
    }
    return text;
}

double Read(const char* text, char** end, double) {
    return std::strtod(text, end);
}
float Read(const char* text, char** end, float) {
    return std::strtof(text, end);
}

template <class T>
bool ParseAs(std::string_view text, T& out) {
    // The C reader also takes blanks, a '+' and hexadecimal; the standard form does not.
    if (text.empty() || text.front() == '+' || text.find_first_of(" \t\n\v\f\rxX") != text.npos) {
        return false;
    }
    const std::string copy(text);
    char* end = nullptr;
    errno = 0;
    T value = Read(copy.c_str(), &end, T{});
    if (end != copy.c_str() + copy.size()) {
        return false;
    }
    if (errno == ERANGE && (std::isinf(value) || value == T{0})) {
        return false;
    }
    out = value;
    return true;
}

}  // namespace

std::string_view Fixed(double value, int fractionDigits, std::span<char> buffer) {
    if (!std::isfinite(value)) {
        const std::string text = NonFinite(value);  // short enough to stay off the heap
        if (text.size() > buffer.size()) {
            return {};
        }
        return {buffer.data(), static_cast<std::size_t>(text.copy(buffer.data(), text.size()))};
    }
    const int size = Print(buffer.data(), buffer.size(), Form::Fixed, fractionDigits, value);
    if (size < 0 || static_cast<std::size_t>(size) >= buffer.size()) {
        return {};
    }
    return {buffer.data(), static_cast<std::size_t>(size)};
}

#endif

std::string Fixed(double value, int fractionDigits) {
    // A double has at most 309 integer digits.
    std::string text(static_cast<std::size_t>(fractionDigits) + 320, '\0');
    text.resize(Fixed(value, fractionDigits, text).size());
    return text;
}

namespace {

// The scientific form's digits placed around a point; a whole number as its exact digits, as
// a plain printf form writes it.
std::string DecimalOf(double value, const std::string& scientific) {
    const std::size_t e = scientific.find('e');
    if (e == std::string::npos) {
        return scientific;  // inf, nan
    }
    const bool negative = scientific.front() == '-';
    std::string digits;
    for (std::size_t i = negative ? 1 : 0; i < e; ++i) {
        if (scientific[i] != '.') {
            digits += scientific[i];
        }
    }
    int exponent = 0;
    const char* first = scientific.data() + e + 1;
    std::from_chars(first + (*first == '+' ? 1 : 0), scientific.data() + scientific.size(),
                    exponent);
    // Digits before the point.
    const int whole = exponent + 1;
    const auto count = static_cast<int>(digits.size());
    std::string plain = negative ? "-" : "";
    if (whole <= 0) {
        plain += "0." + std::string(static_cast<std::size_t>(-whole), '0') + digits;
    } else if (whole >= count) {
        plain = Fixed(value, 0);
    } else {
        plain += digits.substr(0, static_cast<std::size_t>(whole)) + "." +
                 digits.substr(static_cast<std::size_t>(whole));
    }
    return plain.size() <= scientific.size() ? plain : scientific;
}

}  // namespace

std::string Decimal(double value) {
    return DecimalOf(value, ShortestOf(value));
}
std::string Decimal(float value) {
    return DecimalOf(static_cast<double>(value), ShortestOf(value));
}

std::string Shortest(double value) {
    return ShortestOf(value);
}
std::string Shortest(float value) {
    return ShortestOf(value);
}

bool Parse(std::string_view text, float& out) {
    return ParseAs(text, out);
}
bool Parse(std::string_view text, double& out) {
    return ParseAs(text, out);
}

}  // namespace Engine::FloatText
