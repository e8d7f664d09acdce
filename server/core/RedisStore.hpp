#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "server/core/Store.hpp"

struct redisContext;

namespace SkardenServer {

// The shared store: several server processes use one Redis and keep no state of their own.
// Every command goes out in hiredis' argument-vector form, so no client text is ever parsed as
// part of a command. Connections are pooled; a connection that broke is replaced once per call.
// Writes go to one writer thread, which sends the writes that arrived together in one pipeline
// (each its own transaction, put in Redis' wire form by the thread that asked for it) and tells
// each once Redis has run it: one round trip for a batch, and no thread waits on a write.
//
// Keys (version 1):
//   "skarden:rank:distance"  sorted set, member = player id, score = best distance
//   "skarden:name"           hash, player id -> display name
//   "skarden:platform", "skarden:lastLogIn", "skarden:lastLogOut"
//                            hashes, player id -> channel name / seconds since 1970
// Sorted-set ties come out in descending member order, which is the store contract's order.
class RedisStore final : public Store {
  public:
    static constexpr const char* RankKey = "skarden:rank:distance";
    static constexpr const char* NameKey = "skarden:name";
    static constexpr const char* PlatformKey = "skarden:platform";
    static constexpr const char* LastLogInKey = "skarden:lastLogIn";
    static constexpr const char* LastLogOutKey = "skarden:lastLogOut";

    // Connect and check that the server answers. Throws StoreError.
    RedisStore(std::string host, int port);
    ~RedisStore() override;
    RedisStore(const RedisStore&) = delete;
    RedisStore& operator=(const RedisStore&) = delete;

    void SubmitBestThen(const std::string& id, const std::string& name, std::int64_t distance,
                        WriteDone done) override;
    bool Rename(const std::string& id, const std::string& name) override;
    std::vector<RankEntry> Top(std::size_t count) override;
    std::optional<PlayerRecord> Find(const std::string& id) override;
    void RecordSession(const std::string& id, const std::string& platform, SessionEvent event,
                       std::int64_t time) override;
    std::string Describe() const override;

    class Connection;

  private:
    struct Write;

    template <typename Operation>
    auto Run(Operation operation);
    redisContext* Connect();
    // Queues the commands as one transaction for the writer, which tells done once Redis ran
    // it.
    void Transact(const std::vector<std::vector<std::string_view>>& commands, WriteDone done);
    void WriteLoop();

    std::string m_Host;
    int m_Port;
    std::mutex m_Mutex;
    std::vector<redisContext*> m_Idle;

    std::mutex m_WriteMutex;
    std::condition_variable m_WriteReady;
    std::vector<Write> m_Pending;
    bool m_Stopping = false;
    std::thread m_WriteThread;
};

}  // namespace SkardenServer
