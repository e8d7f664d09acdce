#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace SkardenServer {

// Turns a player id into the opaque id the ranking publishes: HMAC-SHA256 under a server key,
// as 64 lower-case hex digits. Without the key nobody can go back from one to the other, and
// every server holding the same key publishes the same opaque id for a player.
class IdHasher {
  public:
    // The key must not be empty.
    explicit IdHasher(std::string key);
    ~IdHasher();
    IdHasher(const IdHasher&) = delete;
    IdHasher& operator=(const IdHasher&) = delete;

    // Safe to call from several threads at once.
    std::string PublicId(std::string_view playerId) const;

    // Ids remembered at most; the ranking asks for the same few again and again.
    static constexpr std::size_t MaxRemembered = 1 << 16;

  private:
    std::string Compute(std::string_view playerId) const;

    struct Keyed;
    // Keyed once: every id then costs a copy of the keyed state, not a new key set-up.
    std::unique_ptr<Keyed> m_Keyed;
    mutable std::shared_mutex m_KnownMutex;
    mutable std::unordered_map<std::string, std::string> m_Known;
};

// Environment variable that holds the key when no key file is given.
inline constexpr const char* IdKeyVariable = "SKARDEN_SERVER_ID_KEY";
// Name of the key file the server creates in its data folder when given no key.
inline constexpr const char* GeneratedIdKeyFile = "server-id.key";
// Fewest bytes a configured key must have.
inline constexpr std::size_t MinIdKeyBytes = 16;

// The server's id key: the content of keyFile when one is given (trailing white space
// dropped), else the variable IdKeyVariable, else dataFolder / GeneratedIdKeyFile, which is
// created with a new random key (readable by its owner only) when it does not exist.
// dataFolder is called only in that last case. Throws std::runtime_error naming the file or
// variable when a key cannot be read or is too short.
std::string LoadIdKey(const std::filesystem::path& keyFile,
                      const std::function<std::filesystem::path()>& dataFolder);

}  // namespace SkardenServer
