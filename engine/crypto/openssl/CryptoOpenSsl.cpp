// The OpenSSL backend of the crypto interface; no other file includes OpenSSL.
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <limits>
#include <memory>
#include <string>

#include "engine/crypto/Base64Text.hpp"
#include "engine/crypto/Crypto.hpp"

namespace Engine::Crypto {

namespace {

constexpr std::size_t AesBlock = 16;

// Lets unique_ptr release the context through OpenSSL's own function, as the type is opaque and
// cannot be deleted.
struct CipherContextDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

// Gives back the reference that EVP_CIPHER_fetch handed out.
struct CipherDeleter {
    void operator()(EVP_CIPHER* cipher) const { EVP_CIPHER_free(cipher); }
};
using FetchedCipher = std::unique_ptr<EVP_CIPHER, CipherDeleter>;

// The ciphers fetched once: one named by its built-in table entry is fetched again (its
// names copied) at every set-up of a context.
struct AesEcbCiphers {
    // The null arguments ask for the default library context and default properties. A fetch that
    // fails leaves a null pointer here, which KeptContext::SetUp later reports as a failed set-up.
    FetchedCipher aes128{EVP_CIPHER_fetch(nullptr, "AES-128-ECB", nullptr)};
    FetchedCipher aes192{EVP_CIPHER_fetch(nullptr, "AES-192-ECB", nullptr)};
    FetchedCipher aes256{EVP_CIPHER_fetch(nullptr, "AES-256-ECB", nullptr)};
};

// Chooses the cipher by key length, so it is also the check of the key. The ciphers are fetched on
// the first call, which C++ makes safe between threads, and are kept until the program ends; the
// pointers returned therefore stay valid for KeptContext to compare.
const EVP_CIPHER* AesEcbCipher(std::size_t keySize, const char* operation) {
    static const AesEcbCiphers ciphers;
    switch (keySize) {
        case 16:
            return ciphers.aes128.get();
        case 24:
            return ciphers.aes192.get();
        case 32:
            return ciphers.aes256.get();
        default:
            throw CryptoError(std::string(operation) + ": the key is " + std::to_string(keySize) +
                              " bytes long; AES needs 16, 24 or 32");
    }
}

// One context per thread, set up anew for every call: given the cipher it already has, it
// keeps the cipher's own state and only takes the new key and direction, without the heap.
class KeptContext {
  public:
    // Returns null on failure instead of throwing, because only the caller knows the operation to
    // name. The context stays owned by this object and holds its set-up until the next call.
    EVP_CIPHER_CTX* SetUp(const EVP_CIPHER* cipher, std::span<const std::uint8_t> key,
                          bool encrypt) {
        if (!m_Context) {
            m_Context.reset(EVP_CIPHER_CTX_new());
        }
        // A null cipher tells OpenSSL to keep the one the context has. With keys of 16, 16 and 32
        // bytes in turn, the calls pass AES-128, null and AES-256.
        const EVP_CIPHER* change = cipher == m_Cipher ? nullptr : cipher;
        // Forgotten until the set-up succeeds: after a failure the context's state is not relied
        // on, and the next call passes its cipher in full.
        m_Cipher = nullptr;
        if (!m_Context || cipher == nullptr ||
            EVP_CipherInit_ex(m_Context.get(), change, nullptr, key.data(), nullptr,
                              encrypt ? 1 : 0) != 1) {
            return nullptr;
        }
        m_Cipher = cipher;
        return m_Context.get();
    }

  private:
    CipherContext m_Context;
    // The cipher of the last successful set-up, not owned; null before the first one and after a
    // failure.
    const EVP_CIPHER* m_Cipher = nullptr;
};

// OpenSSL takes these lengths as int. The limit stays 32 bytes below the largest int, so that a
// pad block added to the input cannot overflow the count.
int ToInt(std::size_t size, const char* operation) {
    if (size > static_cast<std::size_t>(std::numeric_limits<int>::max() - 2 * AesBlock)) {
        throw CryptoError(std::string(operation) + ": the input of " + std::to_string(size) +
                          " bytes is too large");
    }
    return static_cast<int>(size);
}

// Serves both directions: the context, whose padding is on by default, adds the pad when
// encrypting, and checks and removes it when decrypting. Key and input length are checked before
// OpenSSL is called. `input` must not be a view of `output`, which is resized before the input is
// read.
void RunCipher(bool encrypt, std::span<const std::uint8_t> input, std::span<const std::uint8_t> key,
               const char* operation, Bytes& output) {
    const EVP_CIPHER* cipher = AesEcbCipher(key.size(), operation);
    int inputSize = ToInt(input.size(), operation);
    // One for each thread, so calls on different threads need no lock.
    thread_local KeptContext kept;
    EVP_CIPHER_CTX* context = kept.SetUp(cipher, key, encrypt);
    if (context == nullptr) {
        throw CryptoError(std::string(operation) + ": the cipher could not be set up");
    }
    // One block more than the input is the most OpenSSL may write: 16 bytes of plaintext become
    // 32. The true size is set at the end.
    output.resize(input.size() + AesBlock);
    int written = 0;
    if (EVP_CipherUpdate(context, output.data(), &written, input.data(), inputSize) != 1) {
        throw CryptoError(std::string(operation) + ": the cipher failed");
    }
    int last = 0;
    // Writes what the update held back. Encrypting 20 bytes, the update writes 16 and this call
    // the other 16, made of 4 bytes of text and 12 of pad. When decrypting, the last block is held
    // back until its padding has been checked here.
    if (EVP_CipherFinal_ex(context, output.data() + written, &last) != 1) {
        throw CryptoError(std::string(operation) +
                          ": the padding is wrong (wrong key or damaged data)");
    }
    output.resize(static_cast<std::size_t>(written) + static_cast<std::size_t>(last));
}

Bytes RunCipher(bool encrypt, std::span<const std::uint8_t> input,
                std::span<const std::uint8_t> key, const char* operation) {
    Bytes output;
    RunCipher(encrypt, input, key, operation, output);
    return output;
}

}  // namespace

Bytes AesEcbEncrypt(std::span<const std::uint8_t> plain, std::span<const std::uint8_t> key) {
    return RunCipher(true, plain, key, "AES encryption");
}

void AesEcbEncrypt(std::span<const std::uint8_t> plain, std::span<const std::uint8_t> key,
                   Bytes& cipher) {
    RunCipher(true, plain, key, "AES encryption", cipher);
}

Bytes AesEcbDecrypt(std::span<const std::uint8_t> cipher, std::span<const std::uint8_t> key) {
    // Called only for its check, so that when both key and ciphertext have a bad length the key is
    // reported first, as in the Mbed TLS backend.
    AesEcbCipher(key.size(), "AES decryption");
    // Tested here so that a cut ciphertext gets a message about its length; the final step of the
    // cipher would report it as wrong padding.
    if (cipher.empty() || cipher.size() % AesBlock != 0) {
        throw CryptoError("AES decryption: the ciphertext is " + std::to_string(cipher.size()) +
                          " bytes long, not a positive multiple of 16");
    }
    return RunCipher(false, cipher, key, "AES decryption");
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
    // An upper bound: 4 bytes give 8, which is exact, and 3 bytes also give 8 where 4 would do.
    // The extra character is for the null that EVP_EncodeBlock writes but does not count in its
    // result.
    int size = ToInt(data.size() / 3 * 4 + 4, "Base64 encoding");
    text.resize(static_cast<std::size_t>(size) + 1);
    int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), data.data(),
                                  ToInt(data.size(), "Base64 encoding"));
    text.resize(static_cast<std::size_t>(written));
}

Bytes Base64Decode(std::string_view text) {
    std::size_t padding = 0;
    const std::string compact = CompactBase64(text, padding);
    if (compact.empty()) {
        return {};
    }
    // The decoder writes three bytes for every group, padded or not, so this is the exact room it
    // needs. "QQ==" decodes to 3 bytes, of which the padding of 2 is then cut, leaving 1.
    Bytes data(compact.size() / 4 * 3);
    int written =
        EVP_DecodeBlock(data.data(), reinterpret_cast<const unsigned char*>(compact.data()),
                        ToInt(compact.size(), "Base64 decoding"));
    if (written < 0) {
        throw CryptoError("Base64 decoding: the text is not valid Base64");
    }
    // The decoder counts the bytes that "=" stands in for; they are not data.
    data.resize(static_cast<std::size_t>(written) - padding);
    return data;
}

Md5Digest Md5(std::span<const std::uint8_t> data) {
    Md5Digest digest{};
    unsigned int size = 0;
    // `size` receives the length written, which for MD5 is the 16 bytes that the type of `digest`
    // already fixes.
    if (EVP_Digest(data.data(), data.size(), digest.data(), &size, EVP_md5(), nullptr) != 1) {
        throw CryptoError("MD5: the digest failed");
    }
    return digest;
}

Sha256Digest Sha256(std::span<const std::uint8_t> data) {
    Sha256Digest digest{};
    unsigned int size = 0;
    if (EVP_Digest(data.data(), data.size(), digest.data(), &size, EVP_sha256(), nullptr) != 1) {
        throw CryptoError("SHA-256: the digest failed");
    }
    return digest;
}

Sha256Digest HmacSha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data) {
    Sha256Digest digest{};
    unsigned int size = 0;
    // HMAC accepts an empty key; OpenSSL wants a non-null pointer for it.
    static constexpr std::uint8_t NoKey = 0;
    // Only the key length goes through ToInt, as HMAC takes it as an int but the data length as a
    // size_t. The result is a pointer to the digest, or null on failure.
    if (HMAC(EVP_sha256(), key.empty() ? &NoKey : key.data(), ToInt(key.size(), "HMAC-SHA256"),
             data.data(), data.size(), digest.data(), &size) == nullptr) {
        throw CryptoError("HMAC-SHA256: the digest failed");
    }
    return digest;
}

void RandomBytes(std::span<std::uint8_t> buffer) {
    // RAND_bytes reports failure as 0 or -1, so anything but 1 throws.
    if (RAND_bytes(buffer.data(), ToInt(buffer.size(), "Random bytes")) != 1) {
        throw CryptoError("Random bytes: the system's random source failed");
    }
}

}  // namespace Engine::Crypto
