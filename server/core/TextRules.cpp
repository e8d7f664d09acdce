/*
 * Decides which client text is acceptable and how much of it may be echoed. SequenceLength
 * recognises one UTF-8 sequence at a time, and the validity test, the format character search and
 * the name measure all walk the text with it. The Check functions run these tests in a fixed order
 * and return the reason for the first broken rule. The reasons are string literals, so the
 * returned views never dangle. No state is kept between calls.
 */
#include "server/core/TextRules.hpp"

#include <cstdint>

namespace SkardenServer {

namespace {

// Length of the UTF-8 sequence that starts at text[i], or 0 when it is malformed.
std::size_t SequenceLength(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[k]); };
    const std::uint8_t lead = byte(i);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    // C0 and C1 could only start overlong forms of ASCII, 80 to BF are continuation bytes, and F5
    // upwards would pass U+10FFFF, so these leads end in the final return 0.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) {
            low = 0xA0;  // overlong below U+0800
        } else if (lead == 0xED) {
            high = 0x9F;  // UTF-16 surrogates
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) {
            low = 0x90;  // overlong below U+10000
        } else if (lead == 0xF4) {
            high = 0x8F;  // above U+10FFFF
        }
    } else {
        return 0;
    }
    // Has to come before the reads below: a lone E2 at the end of the text announces three bytes,
    // and reading them would run past the view.
    if (i + length > text.size()) {
        return 0;
    }
    // Only the second byte can have narrowed limits: E0 80 80 fails because 80 is below A0, while
    // E0 A0 80 passes as U+0800.
    if (byte(i + 1) < low || byte(i + 1) > high) {
        return 0;
    }
    for (std::size_t k = 2; k < length; ++k) {
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) {
            return 0;
        }
    }
    return length;
}

// The code point of the valid sequence of the given length at text[i].
char32_t CodePoint(std::string_view text, std::size_t i, std::size_t length) {
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(text[i + k]); };
    if (length == 1) {
        return byte(0);
    }
    // Indexed by length, the mask strips the length bits from the lead byte. For E2 80 8B the lead
    // leaves 2, the next byte makes 0x80 and the last 0x200B, the zero-width space.
    constexpr std::uint8_t LeadMasks[] = {0, 0, 0x1F, 0x0F, 0x07};
    char32_t point = byte(0) & LeadMasks[length];
    for (std::size_t k = 1; k < length; ++k) {
        point = (point << 6) | (byte(k) & 0x3F);
    }
    return point;
}

bool IsFormatCodePoint(char32_t c) {
    struct Range {
        char32_t first;
        char32_t last;
    };
    // The format characters (general category Cf), C1 controls and the two separators.
    static constexpr Range Ranges[] = {
        {0x0080, 0x009F},   {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},
        {0x06DD, 0x06DD},   {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},
        {0x180E, 0x180E},   {0x200B, 0x200F},   {0x2028, 0x202E},   {0x2060, 0x2064},
        {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
        {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A},
        {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
    };
    // Both ends of a range count, so a single character is stored as a range with equal ends.
    for (const Range& range : Ranges) {
        if (c >= range.first && c <= range.last) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool IsValidUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = SequenceLength(text, i);
        if (length == 0) {
            return false;
        }
        i += length;
    }
    return true;
}

bool HasControlCharacter(std::string_view text) {
    for (char c : text) {
        // Where char is signed, bytes from 0x80 up are negative and would count as below 0x20
        // without this cast. Multi-byte sequences hold only such bytes, so they need no decoding
        // here.
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte < 0x20 || byte == 0x7F) {
            return true;
        }
    }
    return false;
}

bool HasFormatCharacter(std::string_view utf8) {
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t length = SequenceLength(utf8, i);
        if (length == 0) {
            // A malformed byte has length 0, so it is stepped over by hand; adding the length
            // would loop forever.
            ++i;
            continue;
        }
        // One-byte characters are left to HasControlCharacter, since the ranges start at U+0080.
        if (length > 1 && IsFormatCodePoint(CodePoint(utf8, i, length))) {
            return true;
        }
        i += length;
    }
    return false;
}

int NameMeasure(std::string_view utf8) {
    int measure = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t length = SequenceLength(utf8, i);
        // A malformed byte also counts 2. "Bo?é" measures 1 + 1 + 2 + 2 = 6.
        measure += (length == 1 && utf8[i] != '?') ? 1 : 2;
        i += length == 0 ? 1 : length;
    }
    return measure;
}

std::string Quoted(std::string_view clientText) {
    constexpr std::size_t MaxEchoed = 40;
    // The limit is in bytes, so 41 bytes give "(41 bytes not shown)". A quote inside the text is
    // refused because it would look like the closing one.
    if (clientText.size() > MaxEchoed || !IsValidUtf8(clientText) ||
        HasControlCharacter(clientText) || HasFormatCharacter(clientText) ||
        clientText.find('"') != std::string_view::npos) {
        return "(" + std::to_string(clientText.size()) + " bytes not shown)";
    }
    return "\"" + std::string(clientText) + "\"";
}

std::string_view CheckPlayerId(std::string_view id) {
    if (id.empty()) {
        return "empty player id";
    }
    // Tested before the scans, so an oversized id is refused without being walked.
    if (id.size() > MaxPlayerIdBytes) {
        return "player id too long";
    }
    if (!IsValidUtf8(id)) {
        return "player id is not valid UTF-8";
    }
    if (HasControlCharacter(id)) {
        return "player id holds a control character";
    }
    return {};
}

std::string_view CheckName(std::string_view name, int maxMeasure) {
    if (name.empty()) {
        return "empty name";
    }
    // Validity comes before the format and measure tests, which expect well-formed text. With a
    // limit of 12, six Chinese characters pass and a seventh, making 14, is too long.
    if (!IsValidUtf8(name)) {
        return "name is not valid UTF-8";
    }
    if (HasControlCharacter(name)) {
        return "name holds a control character";
    }
    if (HasFormatCharacter(name)) {
        return "name holds an invisible format character";
    }
    if (NameMeasure(name) > maxMeasure) {
        return "name too long";
    }
    return {};
}

std::string_view CheckFileName(std::string_view name) {
    if (name.empty()) {
        return "empty file name";
    }
    if (name.size() > MaxFileNameBytes) {
        return "file name too long";
    }
    if (!IsValidUtf8(name)) {
        return "file name is not valid UTF-8";
    }
    if (HasControlCharacter(name)) {
        return "file name holds a control character";
    }
    if (HasFormatCharacter(name)) {
        return "file name holds an invisible format character";
    }
    // The backslash is refused too, although POSIX allows it inside a name.
    if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos) {
        return "file name holds a folder separator";
    }
    // Covers ".", ".." and hidden names alike.
    if (name.front() == '.') {
        return "file name starts with a dot";
    }
    return {};
}

}  // namespace SkardenServer
