#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace SkardenServer {

// A failure of the store itself (unreachable, full, corrupt): the server's fault, not the
// client's. The message names the store and what failed.
class StoreError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One ranked player.
struct RankEntry {
    std::string id;
    std::string name;
    std::int64_t distance = 0;

    bool operator==(const RankEntry&) const = default;
};

// One player as the store knows them; distance is empty until a best distance arrived.
struct PlayerRecord {
    std::string name;
    std::optional<std::int64_t> distance;
};

enum class SessionEvent { LogIn, LogOut };

// Told once how a write ended: nullptr when it ran (and is as durable as the store makes it),
// else its failure (a StoreError). It is called on one of the store's own threads, which it
// must not hold up.
using WriteDone = std::function<void(std::exception_ptr failure)>;
// A write not started yet: it starts when called and tells done how it ended.
using PendingWrite = std::function<void(WriteDone done)>;

// Starts the write and waits until it ran; rethrows its failure.
void AwaitWrite(const PendingWrite& write);

// Where players, names and best distances live. Both implementations keep the same contract,
// so request handling holds the rules and the store only keeps data:
// - the ranking orders by best distance, highest first, and equal distances by player id in
//   descending byte order;
// - a best distance only ever grows;
// - a name arrives with the first upload and afterwards changes only by Rename.
// Every operation is safe to call from several threads at once and throws StoreError.
class Store {
  public:
    virtual ~Store() = default;

    // Keep the greater of the stored and the given distance; a player the store does not know
    // yet, or knows without a name, takes the given name. Returns at once; done tells when the
    // write has run (the store keeps its own copy of the values).
    virtual void SubmitBestThen(const std::string& id, const std::string& name,
                                std::int64_t distance, WriteDone done) = 0;
    // The same, waiting for the write.
    void SubmitBest(const std::string& id, const std::string& name, std::int64_t distance);
    // Set a known player's name; false, changing nothing, when the store does not know the id.
    virtual bool Rename(const std::string& id, const std::string& name) = 0;
    // The first count players of the ranking, from rank 1.
    virtual std::vector<RankEntry> Top(std::size_t count) = 0;
    // The same when the store holds them in memory and gives them without waiting on
    // anything; nullptr otherwise (ask Top).
    virtual std::shared_ptr<const std::vector<RankEntry>> CachedTop(std::size_t count) {
        static_cast<void>(count);
        return nullptr;
    }
    // The player's name and distance, or nothing for an unknown id.
    virtual std::optional<PlayerRecord> Find(const std::string& id) = 0;
    // Remember the player's distribution channel and the time (seconds since 1970) of the event.
    virtual void RecordSession(const std::string& id, const std::string& platform,
                               SessionEvent event, std::int64_t time) = 0;
    // A short description for log lines ("sqlite:/path", "redis://host:port").
    virtual std::string Describe() const = 0;
};

// Open the store named by its location: "sqlite:PATH" or "redis://HOST:PORT".
// Throws StoreError when it cannot be opened, std::invalid_argument for a malformed name.
std::unique_ptr<Store> OpenStore(const std::string& location);

}  // namespace SkardenServer
