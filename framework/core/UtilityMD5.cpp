/*
 * Hashes text by handing its bytes to the engine's MD5 function.
 */
#include "framework/core/UtilityMD5.hpp"

#include "engine/crypto/Crypto.hpp"

namespace QuorvelFramework::Runtime::Utility {

std::string MD5::Encrypt(std::string_view content) {
    return Engine::Crypto::Md5Hex(Engine::Crypto::AsBytes(content));
}

}  // namespace QuorvelFramework::Runtime::Utility
