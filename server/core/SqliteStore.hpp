#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "server/core/Store.hpp"

namespace SkardenServer {

// The embedded store: one SQLite file in WAL mode, so readers never wait for the writer.
// Every statement is prepared once per connection and bound; connections are pooled, one per
// thread at a time. Commits are synchronous: a request answered 200 is on disk.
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

    void SubmitBest(const std::string& id, const std::string& name, std::int64_t distance) override;
    bool Rename(const std::string& id, const std::string& name) override;
    std::vector<RankEntry> Top(std::size_t count) override;
    std::optional<PlayerRecord> Find(const std::string& id) override;
    void RecordSession(const std::string& id, const std::string& platform, SessionEvent event,
                       std::int64_t time) override;
    std::string Describe() const override;

    struct Connection;

  private:
    class Lease;
    Lease Borrow();

    std::filesystem::path m_Path;
    std::mutex m_Mutex;
    std::vector<std::unique_ptr<Connection>> m_Idle;
};

}  // namespace SkardenServer
