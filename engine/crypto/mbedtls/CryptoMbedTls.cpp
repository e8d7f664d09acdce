// The Mbed TLS backend of the crypto interface (the browser build); no other file includes
// Mbed TLS. Its AES-ECB with PKCS#7 padding gives the same bytes as the desktop's OpenSSL.
#include <mbedtls/aes.h>
#include <mbedtls/base64.h>
#include <mbedtls/md.h>
#include <mbedtls/md5.h>
#include <mbedtls/sha256.h>

#include <unistd.h>

#include <algorithm>
#include <string>

#include "engine/crypto/Base64Text.hpp"
#include "engine/crypto/Crypto.hpp"

namespace Engine::Crypto {

namespace {

constexpr std::size_t AesBlock = 16;

// Runs before the library sees the key, so a wrong length is reported with the operation and the
// length, in the same words as the OpenSSL backend.
void CheckKey(std::size_t keySize, const char* operation) {
    if (keySize != 16 && keySize != 24 && keySize != 32) {
        throw CryptoError(std::string(operation) + ": the key is " + std::to_string(keySize) +
                          " bytes long; AES needs 16, 24 or 32");
    }
}

// Ties the library's init and free to a scope, so the key schedule is released also when a
// CryptoError leaves the function. It cannot be copied, since both copies would free the same
// state.
struct AesContext {
    mbedtls_aes_context context;
    AesContext() { mbedtls_aes_init(&context); }
    ~AesContext() { mbedtls_aes_free(&context); }
    AesContext(const AesContext&) = delete;
    AesContext& operator=(const AesContext&) = delete;
};

// Works in place, one block at a time, as ECB treats each block on its own. `size` must be a
// multiple of 16, because each step reads and writes a whole block; encryption ensures that with
// its pad, decryption with its length check. `mode` must match the direction of the key schedule
// set in `aes`.
void CryptBlocks(AesContext& aes, int mode, std::uint8_t* data, std::size_t size,
                 const char* operation) {
    for (std::size_t at = 0; at < size; at += AesBlock) {
        if (mbedtls_aes_crypt_ecb(&aes.context, mode, data + at, data + at) != 0) {
            throw CryptoError(std::string(operation) + ": the cipher failed");
        }
    }
}

}  // namespace

Bytes AesEcbEncrypt(std::span<const std::uint8_t> plain, std::span<const std::uint8_t> key) {
    Bytes output;
    AesEcbEncrypt(plain, key, output);
    return output;
}

// The library's block call knows nothing of padding, so the pad is appended here and the whole
// buffer is then encrypted where it lies. `plain` must not be a view of `output`, whose contents
// are replaced while `plain` is read.
void AesEcbEncrypt(std::span<const std::uint8_t> plain, std::span<const std::uint8_t> key,
                   Bytes& output) {
    CheckKey(key.size(), "AES encryption");
    AesContext aes;
    // The library takes the key length in bits: 32 bytes are passed as 256.
    if (mbedtls_aes_setkey_enc(&aes.context, key.data(), static_cast<unsigned>(key.size() * 8)) !=
        0) {
        throw CryptoError("AES encryption: the cipher could not be set up");
    }
    // PKCS#7: always a pad, a whole block of 16 when the text fills its blocks.
    const std::size_t pad = AesBlock - plain.size() % AesBlock;
    // A plaintext of 5 bytes gets 11 bytes of value 11 and becomes one block; one of 16 bytes gets
    // 16 bytes of value 16 and becomes two.
    output.assign(plain.begin(), plain.end());
    output.insert(output.end(), pad, static_cast<std::uint8_t>(pad));
    CryptBlocks(aes, MBEDTLS_AES_ENCRYPT, output.data(), output.size(), "AES encryption");
}

Bytes AesEcbDecrypt(std::span<const std::uint8_t> cipher, std::span<const std::uint8_t> key) {
    CheckKey(key.size(), "AES decryption");
    // Encryption writes at least one block, so an empty ciphertext cannot be its result. The check
    // also guarantees that `output.back()` below has a byte to read.
    if (cipher.empty() || cipher.size() % AesBlock != 0) {
        throw CryptoError("AES decryption: the ciphertext is " + std::to_string(cipher.size()) +
                          " bytes long, not a positive multiple of 16");
    }
    AesContext aes;
    // Decryption needs a key schedule of its own; one made by the encrypting call would not undo
    // the cipher.
    if (mbedtls_aes_setkey_dec(&aes.context, key.data(), static_cast<unsigned>(key.size() * 8)) !=
        0) {
        throw CryptoError("AES decryption: the cipher could not be set up");
    }
    Bytes output(cipher.begin(), cipher.end());
    CryptBlocks(aes, MBEDTLS_AES_DECRYPT, output.data(), output.size(), "AES decryption");
    // The last byte gives the length of the pad, and that many bytes at the end must all hold it.
    // An ending of 03 03 03 passes and loses 3 bytes, while 02 03 03 is rejected. The range of 1
    // to 16 is tested first, which keeps the loop inside the last block.
    const std::uint8_t pad = output.back();
    bool padded = pad >= 1 && pad <= AesBlock;
    for (std::size_t i = 0; padded && i < pad; ++i) {
        padded = output[output.size() - 1 - i] == pad;
    }
    if (!padded) {
        throw CryptoError("AES decryption: the padding is wrong (wrong key or damaged data)");
    }
    // A single block that is all pad leaves an empty result, which is what an empty plaintext
    // decrypts to.
    output.resize(output.size() - pad);
    return output;
}

std::string Base64Encode(std::span<const std::uint8_t> data) {
    std::string text;
    Base64Encode(data, text);
    return text;
}

void Base64Encode(std::span<const std::uint8_t> data, std::string& text) {
    if (data.empty()) {
        text.clear();
        return;
    }
    // Four characters for every three bytes begun, plus one for the null the library writes at the
    // end: 4 bytes need 8 + 1 = 9. `written` leaves the null out, so the last resize drops it.
    text.resize((data.size() + 2) / 3 * 4 + 1);
    std::size_t written = 0;
    if (mbedtls_base64_encode(reinterpret_cast<unsigned char*>(text.data()), text.size(), &written,
                              data.data(), data.size()) != 0) {
        throw CryptoError("Base64 encoding: the input is too large");
    }
    text.resize(written);
}

Bytes Base64Decode(std::string_view text) {
    std::size_t padding = 0;
    const std::string compact = CompactBase64(text, padding);
    if (compact.empty()) {
        return {};
    }
    // Sized as if there were no padding; `written` then gives the true length. "QQ==" reserves 3
    // bytes and keeps 1.
    Bytes data(compact.size() / 4 * 3);
    std::size_t written = 0;
    if (mbedtls_base64_decode(data.data(), data.size(), &written,
                              reinterpret_cast<const unsigned char*>(compact.data()),
                              compact.size()) != 0) {
        throw CryptoError("Base64 decoding: the text is not valid Base64");
    }
    data.resize(written);
    return data;
}

Md5Digest Md5(std::span<const std::uint8_t> data) {
    Md5Digest digest{};
    if (mbedtls_md5_ret(data.data(), data.size(), digest.data()) != 0) {
        throw CryptoError("MD5: the digest failed");
    }
    return digest;
}

Sha256Digest Sha256(std::span<const std::uint8_t> data) {
    Sha256Digest digest{};
    // The final 0 selects SHA-256; 1 would select SHA-224.
    if (mbedtls_sha256_ret(data.data(), data.size(), digest.data(), 0) != 0) {
        throw CryptoError("SHA-256: the digest failed");
    }
    return digest;
}

Sha256Digest HmacSha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data) {
    Sha256Digest digest{};
    const mbedtls_md_info_t* sha256 = mbedtls_md_info_from_type(MBEDTLS_MD_SHA256);
    // The lookup gives null when the library was built without SHA-256, so it is tested before
    // use.
    if (sha256 == nullptr || mbedtls_md_hmac(sha256, key.data(), key.size(), data.data(),
                                             data.size(), digest.data()) != 0) {
        throw CryptoError("HMAC-SHA256: the digest failed");
    }
    return digest;
}

void RandomBytes(std::span<std::uint8_t> buffer) {
    // The browser's crypto.getRandomValues, which emscripten's getentropy reads, 256 bytes at
    // a time.
    for (std::size_t at = 0; at < buffer.size(); at += 256) {
        // getentropy refuses more than 256 bytes in one call, so a buffer of 600 is filled as 256,
        // 256 and 88.
        const std::size_t size = std::min<std::size_t>(256, buffer.size() - at);
        if (getentropy(buffer.data() + at, size) != 0) {
            throw CryptoError("Random bytes: the system's random source failed");
        }
    }
}

}  // namespace Engine::Crypto
