/*
 * Chains the engine's AES and Base64 functions into text-to-text encryption and its reverse, with
 * the returning overload going through the caller-buffer one so that both give the same text.
 */
#include "framework/storage/Rijndael.hpp"

#include "engine/crypto/Crypto.hpp"

namespace QuorvelFramework::Runtime {

std::string Rijndael::RijndaelEncrypt(std::string_view pString, std::string_view pKey) {
    std::vector<std::uint8_t> cipher;
    std::string text;
    RijndaelEncrypt(pString, pKey, cipher, text);
    return text;
}

void Rijndael::RijndaelEncrypt(std::string_view pString, std::string_view pKey,
                               std::vector<std::uint8_t>& cipher, std::string& text) {
    using namespace Engine::Crypto;
    AesEcbEncrypt(AsBytes(pString), AsBytes(pKey), cipher);
    Base64Encode(cipher, text);
}

std::string Rijndael::RijndaelDecrypt(std::string_view pString, std::string_view pKey) {
    using namespace Engine::Crypto;
    // Base64 is undone first, so a malformed text throws before any decryption starts.
    return ToText(AesEcbDecrypt(Base64Decode(pString), AsBytes(pKey)));
}

}  // namespace QuorvelFramework::Runtime
