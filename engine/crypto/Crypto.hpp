#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The engine's cryptography: ciphers, encodings, digests and randomness behind one interface,
// so the library that does the work (OpenSSL on the desktop) can be swapped for another.
namespace Engine::Crypto {

using Bytes = std::vector<std::uint8_t>;
using Md5Digest = std::array<std::uint8_t, 16>;
using Sha256Digest = std::array<std::uint8_t, 32>;

// What every function here throws when its input cannot be processed; the message names
// the operation and what is wrong. Never thrown for a valid input.
class CryptoError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The bytes of a text (UTF-8 stays UTF-8), without a copy.
inline std::span<const std::uint8_t> AsBytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}
// The bytes read back as text.
std::string ToText(std::span<const std::uint8_t> bytes);

// ---- AES, ECB mode, PKCS#7 padding (no initialisation vector) ----

// Encrypt with a 16, 24 or 32-byte key (AES-128, -192, -256); throws CryptoError for any
// other key length. The result is a whole number of 16-byte blocks, one more when the
// plaintext fills its last block.
Bytes AesEcbEncrypt(std::span<const std::uint8_t> plain, std::span<const std::uint8_t> key);
// The same into the caller's buffer, which keeps its room for the next time.
void AesEcbEncrypt(std::span<const std::uint8_t> plain, std::span<const std::uint8_t> key,
                   Bytes& cipher);
// Decrypt what AesEcbEncrypt wrote. Throws CryptoError for a bad key length, a ciphertext
// that is empty or not whole blocks, and padding that does not check out (the usual sign of
// a wrong key or damaged data), so a caller never receives garbage as plaintext.
Bytes AesEcbDecrypt(std::span<const std::uint8_t> cipher, std::span<const std::uint8_t> key);

// ---- Base64, standard alphabet with "=" padding ----

// Encode on one line, without line breaks.
std::string Base64Encode(std::span<const std::uint8_t> data);
// The same into the caller's text, which keeps its room for the next time.
void Base64Encode(std::span<const std::uint8_t> data, std::string& text);
// Decode; ASCII white space (space, tab, CR, LF) is skipped. Throws CryptoError for a
// character outside the alphabet, a length that is not a multiple of four, or misplaced "=".
Bytes Base64Decode(std::string_view text);

// ---- Digests ----

Md5Digest Md5(std::span<const std::uint8_t> data);
// The MD5 digest as 32 lowercase hexadecimal digits.
std::string Md5Hex(std::span<const std::uint8_t> data);
Sha256Digest Sha256(std::span<const std::uint8_t> data);
Sha256Digest HmacSha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data);
// Bytes as lowercase hexadecimal digits, two per byte, no separators.
std::string ToHex(std::span<const std::uint8_t> bytes);

// ---- Randomness from the operating system's secure source ----

// Fill the buffer; throws CryptoError when the source fails.
void RandomBytes(std::span<std::uint8_t> buffer);
Bytes RandomBytes(std::size_t count);
// A random (version 4) GUID as 36 lowercase characters: "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx".
std::string NewGuid();

}  // namespace Engine::Crypto
