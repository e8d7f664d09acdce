#include "framework/core/UtilityNumberFormat.hpp"

#include "engine/core/FloatText.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <stdexcept>

namespace QuorvelFramework::Runtime::Utility {

namespace {

// Significant digits under which the default form of a double (a float) stays positional.
constexpr std::size_t DoubleGeneralDigits = 15;
constexpr std::size_t SingleGeneralDigits = 7;

[[noreturn]] void Refuse(std::string_view format, std::string_view problem) {
    throw std::invalid_argument("format string \"" + std::string(format) + "\" " +
                                std::string(problem));
}

// An exact decimal number: sign, integer digits (no leading zeros but a lone "0") and the
// digits after the point.
struct Decimal {
    bool negative = false;
    std::string integer = "0";
    std::string fraction;
};

void TrimInteger(Decimal& number) {
    std::size_t first = number.integer.find_first_not_of('0');
    number.integer = first == std::string::npos ? "0" : number.integer.substr(first);
}

bool IsZero(const Decimal& number) {
    return number.integer == "0" && number.fraction.find_first_not_of('0') == std::string::npos;
}

Decimal FromInteger(bool negative, std::uint64_t magnitude) {
    return {negative, std::to_string(magnitude), {}};
}

// The exact value of a finite double: m × 2^-k has exactly k digits after the point.
// Only the first `keptFraction` digits after the point are kept (cut, not rounded: rounding
// to fewer places reads just one digit past them), so a short fixed form of a double stays
// within strings that need no heap.
Decimal FromDouble(double value, std::size_t keptFraction = std::string::npos) {
    Decimal number;
    number.negative = std::signbit(value);
    double magnitude = std::fabs(value);
    if (magnitude == 0.0) {
        return number;
    }
    int exponent = 0;
    double mantissa = std::frexp(magnitude, &exponent);
    auto bits = static_cast<std::uint64_t>(std::ldexp(mantissa, 53));
    int scale = exponent - 53;
    while ((bits & 1u) == 0) {
        bits >>= 1u;
        ++scale;
    }
    int fractionDigits = scale < 0 ? -scale : 0;
    // A double has at most 1074 digits after the point and 309 before it.
    std::array<char, 1074 + 320> buffer;
    const std::string_view text = Engine::FloatText::Fixed(magnitude, fractionDigits, buffer);
    const std::size_t point = text.find('.');
    number.integer = text.substr(0, point);
    if (point != std::string_view::npos) {
        number.fraction = text.substr(point + 1, keptFraction);
    }
    TrimInteger(number);
    return number;
}

// Multiply by 10^count by moving the point.
void ShiftLeft(Decimal& number, std::size_t count) {
    std::size_t moved = std::min(count, number.fraction.size());
    number.integer += number.fraction.substr(0, moved);
    number.integer.append(count - moved, '0');
    number.fraction.erase(0, moved);
    TrimInteger(number);
}

// Add one unit in the last place of a digit string; true when it carries out of the front.
bool Increment(std::string& digits) {
    for (std::size_t i = digits.size(); i > 0; --i) {
        if (digits[i - 1] != '9') {
            ++digits[i - 1];
            return false;
        }
        digits[i - 1] = '0';
    }
    return true;
}

// Round to `digits` places after the point, halves away from zero, padding with zeros.
void RoundTo(Decimal& number, std::size_t digits) {
    if (number.fraction.size() > digits) {
        bool up = number.fraction[digits] >= '5';
        number.fraction.resize(digits);
        if (up && Increment(number.fraction) && Increment(number.integer)) {
            number.integer.insert(0, 1, '1');
        }
    }
    number.fraction.resize(digits, '0');
}

std::string Grouped(const std::string& digits) {
    std::size_t lead = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
    std::string text = digits.substr(0, lead);
    for (std::size_t i = lead; i < digits.size(); i += 3) {
        text += ',';
        text += digits.substr(i, 3);
    }
    return text;
}

// The sign is written only when something other than zeros is shown.
std::string Signed(const Decimal& number, std::string text) {
    return number.negative && !IsZero(number) ? "-" + text : text;
}

struct Standard {
    char letter;
    std::optional<int> precision;
};

// A letter followed by digits is a standard format; anything else is a custom pattern.
std::optional<Standard> ParseStandard(std::string_view format) {
    char letter = format.front();
    if (!((letter >= 'A' && letter <= 'Z') || (letter >= 'a' && letter <= 'z'))) {
        return std::nullopt;
    }
    std::string_view digits = format.substr(1);
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    Standard standard{static_cast<char>(letter & ~0x20), std::nullopt};
    if (!digits.empty()) {
        // Two digits at most, so a format string cannot ask for megabytes of them.
        if (digits.size() > 2) {
            Refuse(format, "asks for more than 99 digits");
        }
        standard.precision = std::atoi(std::string(digits).c_str());
    }
    return standard;
}

// F, N and P: a fixed number of decimals (2 unless given), N and P with groups, P as percent.
std::string Fixed(Decimal number, const Standard& standard) {
    std::size_t decimals = static_cast<std::size_t>(standard.precision.value_or(2));
    if (standard.letter == 'P') {
        ShiftLeft(number, 2);
    }
    RoundTo(number, decimals);
    std::string text = standard.letter == 'F' ? number.integer : Grouped(number.integer);
    if (decimals > 0) {
        text += '.' + number.fraction;
    }
    if (standard.letter == 'P') {
        text += " %";
    }
    return Signed(number, text);
}

// A custom pattern: "0" a digit that is always shown, "#" one shown when significant, the
// first "." the decimal point, "," in the integer digits turns on groups, "%" multiplies by
// 100; quoted text and backslash escapes are literal, as is any other character before or
// after the digits.
class Pattern {
  public:
    explicit Pattern(std::string_view format) : m_Format(format) {
        for (std::size_t i = 0; i < format.size(); ++i) {
            char c = format[i];
            switch (c) {
                case '0':
                case '#':
                    Placeholder(c == '0');
                    break;
                case '.':
                    if (m_State == State::Suffix || m_Point) {
                        Literal(c);
                    } else {
                        m_Point = true;
                        m_State = State::Number;
                    }
                    break;
                case ',':
                    if (m_State == State::Number) {
                        m_Grouping = m_Grouping || !m_Point;
                    } else {
                        Literal(c);
                    }
                    break;
                case '%':
                    ++m_Percent;
                    Literal(c);
                    break;
                case ';':
                    Refuse(format, "has sections, which are not supported");
                case '\\':
                    if (++i == format.size()) {
                        Refuse(format, "ends in a lone backslash");
                    }
                    Literal(format[i]);
                    break;
                case '\'':
                case '"': {
                    std::size_t end = format.find(c, i + 1);
                    if (end == std::string_view::npos) {
                        Refuse(format, "has an unterminated quote");
                    }
                    for (++i; i < end; ++i) {
                        Literal(format[i]);
                    }
                    break;
                }
                case 'E':
                case 'e':
                    if (m_State == State::Number && i + 1 < format.size() &&
                        (format[i + 1] == '+' || format[i + 1] == '-' || format[i + 1] == '0')) {
                        Refuse(format, "has an exponent, which is not supported");
                    }
                    Literal(c);
                    break;
                default:
                    Literal(c);
                    break;
            }
        }
    }

    std::string Apply(Decimal number) const {
        ShiftLeft(number, 2 * m_Percent);
        RoundTo(number, m_FractionMax);
        while (number.fraction.size() > m_FractionMin && number.fraction.back() == '0') {
            number.fraction.pop_back();
        }
        std::string digits;
        if (m_Digits) {
            digits = number.integer == "0" ? std::string() : number.integer;
            if (digits.size() < m_IntegerMin) {
                digits.insert(0, m_IntegerMin - digits.size(), '0');
            }
            if (m_Grouping) {
                digits = Grouped(digits);
            }
            if (!number.fraction.empty()) {
                digits += '.' + number.fraction;
            }
        }
        return Signed(number, m_Prefix + digits + m_Suffix);
    }

  private:
    enum class State { Prefix, Number, Suffix };

    void Placeholder(bool zero) {
        if (m_State == State::Suffix) {
            Refuse(m_Format, "has literal text between its digits, which is not supported");
        }
        m_State = State::Number;
        m_Digits = true;
        if (m_Point) {
            ++m_FractionMax;
            if (zero) {
                m_FractionMin = m_FractionMax;
            }
        } else if (zero || m_IntegerMin > 0) {
            ++m_IntegerMin;
        }
    }

    void Literal(char c) {
        if (m_State == State::Prefix) {
            m_Prefix += c;
        } else {
            m_State = State::Suffix;
            m_Suffix += c;
        }
    }

    std::string_view m_Format;
    State m_State = State::Prefix;
    std::string m_Prefix;
    std::string m_Suffix;
    bool m_Digits = false;
    bool m_Point = false;
    bool m_Grouping = false;
    std::size_t m_IntegerMin = 0;
    std::size_t m_FractionMin = 0;
    std::size_t m_FractionMax = 0;
    std::size_t m_Percent = 0;
};

// The shortest text that reads back as the value; scientific ("1E+15", "1E-05") when the
// point would sit beyond the significant digits or more than three zeros after it.
std::string Shortest(double value, bool single) {
    if (value == 0.0) {
        return "0";
    }
    const std::string printed = single ? Engine::FloatText::Shortest(static_cast<float>(value))
                                       : Engine::FloatText::Shortest(value);
    std::string_view text(printed);
    bool negative = text.front() == '-';
    if (negative) {
        text.remove_prefix(1);
    }
    std::size_t e = text.find('e');
    std::string digits;
    for (char c : text.substr(0, e)) {
        if (c != '.') {
            digits += c;
        }
    }
    int exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
    std::size_t generalDigits = single ? SingleGeneralDigits : DoubleGeneralDigits;
    int scale = exponent + 1;
    std::string out;
    if (scale > static_cast<int>(std::max(digits.size(), generalDigits)) || scale < -3) {
        out = digits.substr(0, 1);
        if (digits.size() > 1) {
            out += '.' + digits.substr(1);
        }
        int magnitude = std::abs(exponent);
        out += exponent < 0 ? "E-" : "E+";
        out += (magnitude < 10 ? "0" : "") + std::to_string(magnitude);
    } else if (scale <= 0) {
        out = "0." + std::string(static_cast<std::size_t>(-scale), '0') + digits;
    } else if (static_cast<std::size_t>(scale) >= digits.size()) {
        out = digits + std::string(static_cast<std::size_t>(scale) - digits.size(), '0');
    } else {
        out = digits.substr(0, static_cast<std::size_t>(scale)) + '.' +
              digits.substr(static_cast<std::size_t>(scale));
    }
    return negative ? "-" + out : out;
}

}  // namespace

std::string NumberFormat::Integer(bool negative, std::uint64_t magnitude, int bytes,
                                  std::string_view format) {
    Decimal number = FromInteger(negative, magnitude);
    if (format.empty()) {
        return Signed(number, number.integer);
    }
    std::optional<Standard> standard = ParseStandard(format);
    if (!standard) {
        return Pattern(format).Apply(number);
    }
    switch (standard->letter) {
        case 'D': {
            std::string digits = number.integer;
            std::size_t width = static_cast<std::size_t>(standard->precision.value_or(0));
            if (digits.size() < width) {
                digits.insert(0, width - digits.size(), '0');
            }
            return Signed(number, digits);
        }
        case 'X': {
            // Negative numbers show their two's complement in the width of their type.
            std::uint64_t bits = negative ? 0u - magnitude : magnitude;
            if (bytes < 8) {
                bits &= (std::uint64_t{1} << (8u * static_cast<unsigned>(bytes))) - 1u;
            }
            char buffer[17];
            auto result = std::to_chars(buffer, buffer + sizeof buffer, bits, 16);
            std::string digits(buffer, result.ptr);
            if (format.front() == 'X') {
                std::transform(digits.begin(), digits.end(), digits.begin(),
                               [](char c) { return c >= 'a' ? static_cast<char>(c - 32) : c; });
            }
            std::size_t width = static_cast<std::size_t>(standard->precision.value_or(0));
            if (digits.size() < width) {
                digits.insert(0, width - digits.size(), '0');
            }
            return digits;
        }
        case 'F':
        case 'N':
        case 'P':
            return Fixed(number, *standard);
        case 'G':
            if (!standard->precision) {
                return Signed(number, number.integer);
            }
            Refuse(format, "gives G a precision, which is not supported");
        default:
            Refuse(format, "is not a supported standard format (D, X, F, N, P, G)");
    }
}

std::string NumberFormat::Real(double value, bool single, std::string_view format) {
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-Infinity" : "Infinity";
    }
    if (format.empty()) {
        return Shortest(value, single);
    }
    std::optional<Standard> standard = ParseStandard(format);
    if (!standard) {
        return Pattern(format).Apply(FromDouble(value));
    }
    switch (standard->letter) {
        case 'F':
        case 'N':
        case 'P':
            // Rounding reads one digit past the decimals shown (two more for a percent).
            return Fixed(
                FromDouble(value, static_cast<std::size_t>(standard->precision.value_or(2) + 3)),
                *standard);
        case 'G':
            if (!standard->precision) {
                return Shortest(value, single);
            }
            Refuse(format, "gives G a precision, which is not supported");
        case 'D':
        case 'X':
            Refuse(format, "is for integers, not for a floating-point number");
        default:
            Refuse(format, "is not a supported standard format (F, N, P, G)");
    }
}

}  // namespace QuorvelFramework::Runtime::Utility
