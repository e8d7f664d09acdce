/*
 * Turns player ids into lower-case hex HMAC-SHA256 digests and finds the key they are made with.
 * LoadIdKey takes the first configured source and otherwise makes a key file, then reads it back
 * like any other. The constructor sets up one keyed context, which Compute duplicates for each id
 * and never alters. PublicId puts a bounded cache in front of Compute, guarded by a shared mutex.
 */
#include "server/core/IdHasher.hpp"

#include <fcntl.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rand.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace SkardenServer {

namespace {

// High nibble first, so 0x3F becomes "3f" and 32 bytes become 64 digits.
std::string Hex(const unsigned char* bytes, std::size_t size) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        text += Digits[bytes[i] >> 4];
        text += Digits[bytes[i] & 0x0F];
    }
    return text;
}

std::string TrimTrailingSpace(std::string text) {
    // The cast matters: isspace is undefined for a negative char, which a key byte above 0x7F can
    // be.
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())) != 0) {
        text.pop_back();
    }
    return text;
}

std::string Checked(std::string key, const std::string& source) {
    if (key.size() < MinIdKeyBytes) {
        throw std::runtime_error("id key in " + source + " is shorter than " +
                                 std::to_string(MinIdKeyBytes) + " bytes");
    }
    return key;
}

std::string ReadKeyFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read id key file " + path.string());
    }
    std::ostringstream content;
    content << in.rdbuf();
    // Trimming comes before the length check, so a final newline neither counts towards the
    // minimum nor changes the ids.
    return Checked(TrimTrailingSpace(content.str()), "file " + path.string());
}

// Writes a new random key next to its final name and renames it there, so two servers
// starting at once end with one key, and a crash never leaves half a key.
void CreateKeyFile(const std::filesystem::path& path) {
    std::array<unsigned char, 32> random{};
    if (RAND_bytes(random.data(), static_cast<int>(random.size())) != 1) {
        throw std::runtime_error("cannot generate an id key: no random source");
    }
    const std::string key = Hex(random.data(), random.size()) + "\n";
    std::error_code error;
    // An error here is left to the open below, which fails if the folder is missing.
    std::filesystem::create_directories(path.parent_path(), error);
    // The process id keeps two servers' temporary files apart. The file sits in the target's own
    // folder because a hard link cannot cross file systems.
    const std::filesystem::path temporary = path.string() + ".tmp" + std::to_string(getpid());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw std::runtime_error("cannot create id key file " + temporary.string());
    }
    // A short write counts as a failure. The fsync precedes the link, so the final name appears
    // only once the content is flushed.
    const bool written =
        ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && ::fsync(fd) == 0;
    ::close(fd);
    // link() fails when another server made the file first; that one's key then wins.
    if (!written || (::link(temporary.c_str(), path.c_str()) != 0 && errno != EEXIST)) {
        ::unlink(temporary.c_str());
        throw std::runtime_error("cannot write id key file " + path.string());
    }
    ::unlink(temporary.c_str());
}

}  // namespace

// Owns both OpenSSL handles. It also frees them when the IdHasher constructor throws, since
// m_Keyed is built by then; both free functions accept null.
struct IdHasher::Keyed {
    EVP_MAC* mac = nullptr;
    EVP_MAC_CTX* context = nullptr;

    ~Keyed() {
        EVP_MAC_CTX_free(context);
        EVP_MAC_free(mac);
    }
};

IdHasher::IdHasher(std::string key) : m_Keyed(std::make_unique<Keyed>()) {
    if (key.empty()) {
        throw std::invalid_argument("the id key must not be empty");
    }
    char digest[] = "SHA256";
    const OSSL_PARAM parameters[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0), OSSL_PARAM_END};
    m_Keyed->mac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
    // A failed fetch leaves the context null too, so the check below covers both failures.
    m_Keyed->context = m_Keyed->mac != nullptr ? EVP_MAC_CTX_new(m_Keyed->mac) : nullptr;
    if (m_Keyed->context == nullptr ||
        EVP_MAC_init(m_Keyed->context, reinterpret_cast<const unsigned char*>(key.data()),
                     key.size(), parameters) != 1) {
        throw std::runtime_error("cannot set up HMAC-SHA256 for player ids");
    }
}

IdHasher::~IdHasher() = default;

std::string IdHasher::PublicId(std::string_view playerId) const {
    const std::string id(playerId);
    {
        // Readers share this lock, and it is released before Compute, so hashing blocks nobody.
        std::shared_lock lock(m_KnownMutex);
        if (const auto known = m_Known.find(id); known != m_Known.end()) {
            return known->second;
        }
    }
    std::string computed = Compute(playerId);
    // Two threads may have missed the same id; both computed the same text, and emplace keeps the
    // first.
    std::unique_lock lock(m_KnownMutex);
    if (m_Known.size() >= MaxRemembered) {
        m_Known.clear();  // the ids still asked for come back at once
    }
    m_Known.emplace(id, computed);
    return computed;
}

std::string IdHasher::Compute(std::string_view playerId) const {
    // Update and final change only this copy, so threads can compute at once without a lock.
    std::unique_ptr<EVP_MAC_CTX, decltype(&EVP_MAC_CTX_free)> context(
        EVP_MAC_CTX_dup(m_Keyed->context), EVP_MAC_CTX_free);
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    std::size_t size = 0;
    if (!context ||
        EVP_MAC_update(context.get(), reinterpret_cast<const unsigned char*>(playerId.data()),
                       playerId.size()) != 1 ||
        EVP_MAC_final(context.get(), digest.data(), &size, digest.size()) != 1) {
        throw std::runtime_error("HMAC-SHA256 of a player id failed");
    }
    return Hex(digest.data(), size);
}

std::string LoadIdKey(const std::filesystem::path& keyFile,
                      const std::function<std::filesystem::path()>& dataFolder) {
    if (!keyFile.empty()) {
        return ReadKeyFile(keyFile);
    }
    // A variable that is set but empty counts as not set. Unlike a file's content, its value is
    // not trimmed.
    if (const char* value = std::getenv(IdKeyVariable); value != nullptr && *value != '\0') {
        return Checked(value, std::string("variable ") + IdKeyVariable);
    }
    const std::filesystem::path generated = dataFolder() / GeneratedIdKeyFile;
    if (!std::filesystem::exists(generated)) {
        CreateKeyFile(generated);
    }
    // Reading the file back, even just after creating it, yields the other server's key if that
    // one was linked first.
    return ReadKeyFile(generated);
}

}  // namespace SkardenServer
