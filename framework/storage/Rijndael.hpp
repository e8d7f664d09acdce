#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace QuorvelFramework::Runtime {

// The text cipher of the encrypted JSON form: AES in ECB mode with PKCS#7 padding, the key
// being the UTF-8 bytes of a 16, 24 or 32-byte text, the ciphertext carried as one line of
// standard Base64. Byte-identical to `openssl enc -aes-128-ecb -K <hex> -base64 -A`.
class Rijndael {
  public:
    // Encrypt the UTF-8 bytes of the text; the result is Base64 on one line.
    // Throws Engine::Crypto::CryptoError for a key of another length.
    static std::string RijndaelEncrypt(std::string_view pString, std::string_view pKey);
    // The same into the caller's text, with `cipher` for the encrypted bytes on the way: both
    // keep their room, so encrypting texts of a size again takes no heap.
    static void RijndaelEncrypt(std::string_view pString, std::string_view pKey,
                                std::vector<std::uint8_t>& cipher, std::string& text);
    // Base64-decode, decrypt and return the plaintext bytes as text. Throws
    // Engine::Crypto::CryptoError for bad Base64, a bad key length, or padding that does not
    // check out (a wrong key or damaged data).
    static std::string RijndaelDecrypt(std::string_view pString, std::string_view pKey);
};

}  // namespace QuorvelFramework::Runtime
