#include "framework/storage/Rijndael.hpp"

#include "engine/crypto/Crypto.hpp"

namespace QuorvelFramework::Runtime {

std::string Rijndael::RijndaelEncrypt(std::string_view pString, std::string_view pKey) {
    using namespace Engine::Crypto;
    return Base64Encode(AesEcbEncrypt(AsBytes(pString), AsBytes(pKey)));
}

std::string Rijndael::RijndaelDecrypt(std::string_view pString, std::string_view pKey) {
    using namespace Engine::Crypto;
    return ToText(AesEcbDecrypt(Base64Decode(pString), AsBytes(pKey)));
}

}  // namespace QuorvelFramework::Runtime
