/*
 * Builds text from composite formats, and also splits text into lines and rewrites type and field
 * names for display. Format clears the thread's builder and lets AppendFormat walk the format:
 * literal characters are copied, and each item goes to an ItemReader, which parses it and asks the
 * chosen FormatArgument for its text. Numbers are passed on to NumberFormat, while text arguments
 * are returned as stored. Faults in the format surface as std::invalid_argument.
 */
#include "framework/core/UtilityText.hpp"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "framework/core/UtilityNumberFormat.hpp"

namespace QuorvelFramework::Runtime::Utility {

namespace {

// Item indices and alignments at or beyond this are refused, so a format string cannot ask
// for megabytes of padding.
constexpr std::size_t ItemNumberLimit = 1000000;
constexpr std::size_t BuilderCapacity = 1024;

// `position` is a zero-based byte offset into the format, not a count of displayed characters.
[[noreturn]] void Malformed(std::string_view format, std::size_t position,
                            std::string_view problem) {
    throw std::invalid_argument("Format \"" + std::string(format) + "\": " + std::string(problem) +
                                " at position " + std::to_string(position));
}

// The characters a text shows: UTF-8 continuation bytes do not count.
std::size_t DisplayLength(std::string_view text) {
    std::size_t count = 0;
    for (char c : text) {
        // Continuation bytes have the form 10xxxxxx. "é" is C3 A9: C3 masks to C0 and counts, A9
        // masks to 80 and does not, so the length is 1.
        if ((static_cast<unsigned char>(c) & 0xC0u) != 0x80u) {
            ++count;
        }
    }
    return count;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsUpper(char c) {
    return c >= 'A' && c <= 'Z';
}
bool IsLower(char c) {
    return c >= 'a' && c <= 'z';
}

// Reads one "{index[,alignment][:format]}" item starting after its "{" and appends it.
class ItemReader {
  public:
    ItemReader(std::string_view format, std::span<const FormatArgument> args)
        : m_Format(format), m_Args(args) {}

    // `position` is the index just after the "{"; the result is the index just after the closing
    // "}", where the caller goes on. With 42 as argument 0, "{0,5}" appends three spaces and "42",
    // and "{0,-5}" appends "42" and three spaces.
    std::size_t Append(std::size_t position, std::string& out) const {
        std::size_t i = position;
        std::size_t index = Number(i, "a digit for the argument index");
        SkipSpaces(i);
        bool left = false;
        std::size_t width = 0;
        if (i < m_Format.size() && m_Format[i] == ',') {
            ++i;
            SkipSpaces(i);
            if (i < m_Format.size() && m_Format[i] == '-') {
                left = true;
                ++i;
            }
            width = Number(i, "a digit for the alignment");
            SkipSpaces(i);
        }
        std::string_view itemFormat;
        if (i < m_Format.size() && m_Format[i] == ':') {
            std::size_t start = ++i;
            while (i < m_Format.size() && m_Format[i] != '}') {
                // The item format ends at the first "}", so neither brace can be part of it.
                if (m_Format[i] == '{') {
                    Malformed(m_Format, i, "a \"{\" inside a format item");
                }
                ++i;
            }
            itemFormat = m_Format.substr(start, i - start);
        }
        // This also catches stray characters after the index or alignment, as in "{0 x}".
        if (i >= m_Format.size() || m_Format[i] != '}') {
            Malformed(m_Format, i, "a format item without its closing \"}\"");
        }
        if (index >= m_Args.size()) {
            Malformed(m_Format, position,
                      "argument {" + std::to_string(index) + "} is past the " +
                          std::to_string(m_Args.size()) + " argument(s) given");
        }
        std::string text;
        try {
            text = m_Args[index].ToString(itemFormat);
        } catch (const std::invalid_argument& error) {
            // Say which item of which format the value refused.
            Malformed(m_Format, position, error.what());
        }
        std::size_t length = DisplayLength(text);
        // The sizes are unsigned, so subtracting without this test would wrap to a huge padding.
        // Text wider than the alignment is kept whole.
        std::size_t padding = width > length ? width - length : 0;
        if (!left) {
            out.append(padding, ' ');
        }
        out += text;
        if (left) {
            out.append(padding, ' ');
        }
        return i + 1;
    }

  private:
    std::size_t Number(std::size_t& i, std::string_view expected) const {
        if (i >= m_Format.size() || !IsDigit(m_Format[i])) {
            Malformed(m_Format, i, "expected " + std::string(expected));
        }
        std::size_t value = 0;
        while (i < m_Format.size() && IsDigit(m_Format[i])) {
            value = value * 10 + static_cast<std::size_t>(m_Format[i] - '0');
            // Tested after every digit, so `value` is at most 999999 before the next
            // multiplication and cannot overflow, however many digits follow.
            if (value >= ItemNumberLimit) {
                Malformed(m_Format, i, "a number of one million or more");
            }
            ++i;
        }
        return value;
    }

    void SkipSpaces(std::size_t& i) const {
        while (i < m_Format.size() && m_Format[i] == ' ') {
            ++i;
        }
    }

    std::string_view m_Format;
    std::span<const FormatArgument> m_Args;
};

std::string& Builder() {
    thread_local std::string builder = [] {
        std::string text;
        text.reserve(BuilderCapacity);
        return text;
    }();
    return builder;
}

}  // namespace

std::string FormatArgument::ToString(std::string_view format) const {
    if (const auto* value = std::get_if<Signed>(&m_Value)) {
        bool negative = value->value < 0;
        // Negate in unsigned arithmetic so the smallest int64 keeps its magnitude.
        std::uint64_t magnitude = negative ? 0u - static_cast<std::uint64_t>(value->value)
                                           : static_cast<std::uint64_t>(value->value);
        return NumberFormat::Integer(negative, magnitude, value->bytes, format);
    }
    if (const auto* value = std::get_if<Unsigned>(&m_Value)) {
        return NumberFormat::Integer(false, value->value, value->bytes, format);
    }
    if (const auto* value = std::get_if<Real>(&m_Value)) {
        return NumberFormat::Real(value->value, value->single, format);
    }
    // Text ignores its format string: "{0:N0}" with "abc" gives "abc".
    return std::get<std::string>(m_Value);
}

std::string Text::Format(FormatText format, std::span<const FormatArgument> args) {
    std::string& out = Builder();
    // Also drops whatever a call that threw halfway left in the builder.
    out.clear();
    AppendFormat(out, format, args);
    // `out` is a reference, so this returns a copy and the builder keeps its buffer for the
    // thread's next call.
    return out;
}

void Text::AppendFormat(std::string& out, FormatText format, std::span<const FormatArgument> args) {
    if (format.Missing()) {
        throw std::invalid_argument("Format is invalid.");
    }
    std::string_view text = format.View();
    ItemReader reader(text, args);
    std::size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        // Only a doubled brace is literal, and the pair is consumed from left to right. In
        // "{{{0}}}" with 7, the first two braces give "{", the third opens the item, which ends at
        // index 5, and the last two give "}", so the result is "{7}".
        bool doubled = i + 1 < text.size() && text[i + 1] == c;
        if (c == '{' && !doubled) {
            i = reader.Append(i + 1, out);
            continue;
        }
        if (c == '}' && !doubled) {
            Malformed(text, i, "a lone \"}\"");
        }
        out += c;
        i += (c == '{' || c == '}') ? 2 : 1;
    }
}

std::string Text::GetFullName(const std::type_info& type, std::string_view name) {
    int status = 0;
    // __cxa_demangle returns a malloc'ed buffer, hence std::free as the deleter. If it fails, the
    // mangled name is used.
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    std::string full = status == 0 && demangled ? demangled.get() : type.name();
    for (std::size_t at = full.find("::"); at != std::string::npos; at = full.find("::", at)) {
        full.replace(at, 2, ".");
    }
    // Both names go in as arguments, so braces inside them are copied and not parsed as items.
    return name.empty() ? full : Format("{0}.{1}", full, name);
}

std::optional<std::string> Text::ReadLine(std::string_view text, std::size_t& position) {
    if (position >= text.size()) {
        return std::nullopt;
    }
    // "a\r\n\nb" reads as "a", "" and "b". A break at the very end adds no empty line: after "a\n"
    // the position equals the size, and the next call returns none.
    std::size_t end = text.find_first_of("\r\n", position);
    if (end == std::string_view::npos) {
        std::string line(text.substr(position));
        position = text.size();
        return line;
    }
    std::string line(text.substr(position, end - position));
    position = end + 1;
    if (text[end] == '\r' && position < text.size() && text[position] == '\n') {
        ++position;
    }
    return line;
}

std::vector<std::string> Text::SplitToLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t position = 0;
    while (auto line = ReadLine(text, position)) {
        lines.push_back(std::move(*line));
    }
    return lines;
}

std::string Text::FieldNameForDisplay(std::string_view fieldName) {
    if (fieldName.starts_with("m_")) {
        fieldName.remove_prefix(2);
    }
    std::string display;
    for (std::size_t i = 0; i < fieldName.size(); ++i) {
        char c = fieldName[i];
        bool afterLower = i > 0 && IsLower(fieldName[i - 1]);
        bool beforeLower = i + 1 < fieldName.size() && IsLower(fieldName[i + 1]);
        // The second condition splits a run of capitals before its last one: in "HTTPServer" only
        // the "S" has a lower-case neighbour, giving "HTTP Server".
        if (IsUpper(c) && (afterLower || beforeLower)) {
            display += ' ';
        }
        display += c;
    }
    std::size_t first = display.find_first_not_of(' ');
    // Without the npos case, substr would throw for an empty name.
    return first == std::string::npos ? std::string() : display.substr(first);
}

std::optional<std::string> Text::FormatNumber(std::optional<std::int64_t> value) {
    if (!value) {
        return std::nullopt;
    }
    return Format("{0:N0}", *value);
}

std::optional<std::string> Text::FormatNumber(FormatText format,
                                              std::optional<std::int64_t> value) {
    std::optional<std::string> number = FormatNumber(value);
    if (!number) {
        return std::nullopt;
    }
    // The number is already text here, so a numeric format inside {0} has no effect, though an
    // alignment still does.
    return Format(format, *number);
}

}  // namespace QuorvelFramework::Runtime::Utility
