#pragma once

#include <string>
#include <string_view>

namespace QuorvelFramework::Runtime::Utility {

class MD5 {
  public:
    // The MD5 digest of the text's UTF-8 bytes as 32 lowercase hexadecimal digits; the key
    // under which localized script texts are stored.
    static std::string Encrypt(std::string_view content);
};

}  // namespace QuorvelFramework::Runtime::Utility
