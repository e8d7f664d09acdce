/*
 * Builds JSON text by appending to the caller's string as each call comes in, with no tree in
 * between. Each value and key first passes through Separate, which settles the comma from one bit
 * per nesting depth and a flag that a key was just written. Strings and keys share Quoted, which
 * escapes well-formed UTF-8 itself and hands anything else to nlohmann. Calls must nest properly,
 * with one value after each key.
 */
#include "engine/serialization/JsonWriter.hpp"

#include <cassert>
#include <charconv>
#include <cmath>

#include <nlohmann/json.hpp>

namespace Engine {

namespace {

// Whether the bytes are well-formed UTF-8: no overlong forms, no surrogates, nothing above
// U+10FFFF.
bool IsUtf8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        const unsigned char lead = bytes[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        // C0 and C1 are left out because they could only start overlong forms of ASCII.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            // The second byte carries the special cases: E0 80 would be overlong, and ED A0 80
            // would be the surrogate U+D800.
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            // F4 8F BF BF is U+10FFFF, the last code point there is.
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        // The length test comes first, so a sequence cut off at the end is refused before bytes[i
        // + 1] is read.
        if (size - i < length || bytes[i + 1] < low || bytes[i + 1] > high) {
            return false;
        }
        for (std::size_t k = 2; k < length; ++k) {
            if (bytes[i + k] < 0x80 || bytes[i + k] > 0xBF) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

}  // namespace

void JsonWriter::Separate() {
    // Key has already placed the comma and marked the container as filled, so its value only uses
    // up the flag. In {"a":1,"b":2} the comma comes from the second Key, not from the 2.
    if (m_AfterKey) {
        m_AfterKey = false;
        return;
    }
    const std::uint64_t bit = std::uint64_t{1} << m_Depth;
    if ((m_Filled & bit) != 0) {
        m_Out += ',';
    }
    m_Filled |= bit;
}

JsonWriter& JsonWriter::Open(char bracket) {
    // Runs before the depth grows, so the new container counts as an element of its parent.
    Separate();
    m_Out += bracket;
    ++m_Depth;
    assert(m_Depth < 64);
    // A sibling closed earlier at this depth may have left its bit set, which would put a comma
    // before the first element.
    m_Filled &= ~(std::uint64_t{1} << m_Depth);
    return *this;
}

JsonWriter& JsonWriter::Close(char bracket) {
    --m_Depth;
    m_Out += bracket;
    return *this;
}

JsonWriter& JsonWriter::Key(std::string_view name) {
    Separate();
    Quoted(name);
    m_Out += ':';
    m_AfterKey = true;
    return *this;
}

JsonWriter& JsonWriter::Integer(std::int64_t value) {
    Separate();
    // The longest int64 takes 20 characters, sign included, so the conversion cannot run out of
    // room.
    char digits[24];
    const auto written = std::to_chars(digits, digits + sizeof digits, value);
    m_Out.append(digits, written.ptr);
    return *this;
}

JsonWriter& JsonWriter::Boolean(bool value) {
    Separate();
    m_Out += value ? "true" : "false";
    return *this;
}

JsonWriter& JsonWriter::Number(double value) {
    Separate();
    // JSON has no infinity or NaN, and the conversion below expects a finite value.
    if (!std::isfinite(value)) {
        m_Out += "null";
        return *this;
    }
    // The library's own conversion, the one its dump() calls, into room of the size it uses.
    char digits[64];
    const char* end = nlohmann::detail::to_chars(digits, digits + sizeof digits, value);
    m_Out.append(digits, static_cast<std::size_t>(end - digits));
    return *this;
}

JsonWriter& JsonWriter::String(std::string_view text) {
    Separate();
    Quoted(text);
    return *this;
}

void JsonWriter::Quoted(std::string_view text) {
    if (!IsUtf8(text)) {
        // Where the replacements go is the library's to say; broken text is rare enough that
        // its heap does not matter.
        m_Out += nlohmann::json(std::string(text))
                     .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        return;
    }
    m_Out += '"';
    for (const char c : text) {
        switch (c) {
            case '"':
                m_Out += "\\\"";
                break;
            case '\\':
                m_Out += "\\\\";
                break;
            case '\b':
                m_Out += "\\b";
                break;
            case '\f':
                m_Out += "\\f";
                break;
            case '\n':
                m_Out += "\\n";
                break;
            case '\r':
                m_Out += "\\r";
                break;
            case '\t':
                m_Out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    static constexpr char kHex[] = "0123456789abcdef";
                    const auto code = static_cast<unsigned char>(c);
                    const char escaped[] = {'\\', 'u', '0', '0', kHex[code >> 4], kHex[code & 15]};
                    m_Out.append(escaped, sizeof escaped);
                } else {
                    m_Out += c;
                }
        }
    }
    m_Out += '"';
}

}  // namespace Engine
