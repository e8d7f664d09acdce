#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Engine::Crypto {

// Base64 text checked and without its blanks, the same for every backend: throws CryptoError
// on a character outside the alphabet (or after the padding) and on a length that is not whole
// groups of four; `padding` is the number of "=".
std::string CompactBase64(std::string_view text, std::size_t& padding);

}  // namespace Engine::Crypto
