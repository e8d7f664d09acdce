#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "server/core/Store.hpp"

namespace SkardenServer {

// The embedded store: one SQLite file in WAL mode, so readers never wait for the writer.
// Every statement is prepared once per connection and bound; reading connections are pooled,
// one per thread at a time. Every write goes to one writer thread, which runs the writes that
// arrived together in one transaction (group commit). A flush thread then flushes the journal
// to the disk and only after that tells the batch's writes they ran, so a request answered 200
// is on disk, many of them share one flush, and the next batch runs while the last one is
// flushed.
//
// The top of the ranking is kept in memory between writes: a write drops it only when it can
// change it (a distance not below the cached last entry, a rename of a cached player).
//
// Schema version 1 (PRAGMA user_version), in SqliteStatements.hpp:
//   players(id TEXT PRIMARY KEY, name TEXT NOT NULL, best INTEGER)   best NULL: no upload yet
//   index players_by_best ON players(best DESC, id DESC) WHERE best IS NOT NULL
//   sessions(id TEXT PRIMARY KEY, platform TEXT NOT NULL, last_login INTEGER, last_logout INTEGER)
// The top of the ranking is a walk down players_by_best, so its cost does not grow with the
// number of players.
class SqliteStore final : public Store {
  public:
    // Open or create the file (and its folder). Throws StoreError.
    explicit SqliteStore(std::filesystem::path path);
    ~SqliteStore() override;
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    void SubmitBestThen(const std::string& id, const std::string& name, std::int64_t distance,
                        WriteDone done) override;
    bool Rename(const std::string& id, const std::string& name) override;
    std::vector<RankEntry> Top(std::size_t count) override;
    std::shared_ptr<const std::vector<RankEntry>> CachedTop(std::size_t count) override;
    std::optional<PlayerRecord> Find(const std::string& id) override;
    void RecordSession(const std::string& id, const std::string& platform, SessionEvent event,
                       std::int64_t time) override;
    std::string Describe() const override;

    struct Connection;

  private:
    class Lease;
    Lease Borrow();

    // One write: runs its statements on the writer's connection inside the shared transaction
    // and says whether it may change the top of the ranking.
    struct Write {
        std::function<bool(Connection&)> run;
        WriteDone done;              // told once its batch is flushed, or failed
        std::exception_ptr failure;  // its own, set once its batch is committed
    };
    // Queues the write for the writer; done is told once its transaction is on the disk.
    void Submit(std::function<bool(Connection&)> run, WriteDone done);
    void WriteLoop();
    // Flushes the journal for the committed writes, then answers them.
    void FlushLoop();
    // Whether a new best of the player can change the cached top (true when nothing is cached).
    bool MayChangeTop(const std::string& id, std::int64_t distance);

    std::filesystem::path m_Path;
    std::mutex m_Mutex;
    std::vector<std::unique_ptr<Connection>> m_Idle;

    std::unique_ptr<Connection> m_Writer;
    std::mutex m_WriteMutex;
    std::condition_variable m_WriteReady;
    std::vector<Write> m_Pending;
    bool m_Stopping = false;
    std::thread m_WriteThread;

    int m_JournalFd = -1;  // the write-ahead log, flushed by the flush thread
    std::mutex m_FlushMutex;
    std::condition_variable m_FlushReady;
    std::vector<Write> m_Committed;  // committed, not yet flushed
    bool m_WritesEnded = false;
    std::thread m_FlushThread;

    std::mutex m_TopMutex;
    std::uint64_t m_TopGeneration = 0;  // counts the commits that may have changed the top
    std::size_t m_TopCount = 0;
    std::shared_ptr<const std::vector<RankEntry>> m_Top;  // nullptr: not cached
};

}  // namespace SkardenServer
