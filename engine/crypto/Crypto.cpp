// The parts of the crypto interface that do not depend on the backend library.
#include "engine/crypto/Crypto.hpp"

#include "engine/crypto/Base64Text.hpp"

namespace Engine::Crypto {

namespace {

bool IsBase64Space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsBase64Digit(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
           c == '/';
}

}  // namespace

// Blanks are dropped before the other checks, so they may stand anywhere, even between two "=".
// The position in an error still counts them, as it indexes the original text.
std::string CompactBase64(std::string_view text, std::size_t& padding) {
    std::string compact;
    compact.reserve(text.size());
    padding = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (IsBase64Space(c)) {
            continue;
        }
        if (c == '=') {
            // After the first "=" only more "=" or blanks may follow: "QQ=A" throws at position 3.
            ++padding;
        } else if (!IsBase64Digit(c) || padding > 0) {
            throw CryptoError("Base64 decoding: invalid character at position " +
                              std::to_string(i));
        }
        compact += c;
    }
    // "QUI" fails for its 3 characters and "Q===" for its padding of 3, while "QQ==" passes with
    // 2. Empty text passes too and gives an empty result.
    if (compact.size() % 4 != 0 || padding > 2) {
        throw CryptoError("Base64 decoding: " + std::to_string(compact.size()) +
                          " characters with " + std::to_string(padding) +
                          " of padding is not a whole number of groups of four");
    }
    return compact;
}

std::string ToText(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::string ToHex(std::span<const std::uint8_t> bytes) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (std::uint8_t byte : bytes) {
        // High nibble first: 0x4F gives "4f".
        hex += Digits[byte >> 4u];
        hex += Digits[byte & 0x0Fu];
    }
    return hex;
}

std::string Md5Hex(std::span<const std::uint8_t> data) {
    return ToHex(Md5(data));
}

Bytes RandomBytes(std::size_t count) {
    Bytes bytes(count);
    // The vector converts to a span, which selects the backend's overload that fills a buffer.
    RandomBytes(bytes);
    return bytes;
}

std::string NewGuid() {
    std::array<std::uint8_t, 16> raw{};
    RandomBytes(raw);
    // Version 4 in the high nibble of byte 6, the RFC 4122 variant in the top bits of byte 8.
    raw[6] = static_cast<std::uint8_t>((raw[6] & 0x0Fu) | 0x40u);
    // The low six bits stay random and the top two become 10, so the fourth group starts with 8,
    // 9, a or b.
    raw[8] = static_cast<std::uint8_t>((raw[8] & 0x3Fu) | 0x80u);
    std::string hex = ToHex(raw);
    // Cuts the 32 digits into groups of 8, 4, 4, 4 and 12.
    return hex.substr(0, 8) + '-' + hex.substr(8, 4) + '-' + hex.substr(12, 4) + '-' +
           hex.substr(16, 4) + '-' + hex.substr(20);
}

}  // namespace Engine::Crypto
