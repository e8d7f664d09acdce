/*
 * Keeps players and sessions in an SQLite database, with one connection for writing and a pool for
 * reading. A write passes from Submit to the write thread, which commits all that is queued in one
 * transaction, and then to the flush thread, which forces the journal to disk and calls done; a
 * failed commit calls done at once. Top and Find borrow a pooled connection on the caller's
 * thread. The ranking last read is cached, and a generation number, raised when a commit may have
 * changed it, keeps a query that ran meanwhile from storing an old result.
 */
#include "server/core/SqliteStore.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>

#include "server/core/SqliteStatements.hpp"

namespace SkardenServer {

using namespace SqliteStatements;

// One open database handle with its prepared statements.
struct SqliteStore::Connection {
    sqlite3* db = nullptr;
    std::string where;  // "sqlite store PATH", for error messages
    sqlite3_stmt* submitBest = nullptr;
    sqlite3_stmt* rename = nullptr;
    sqlite3_stmt* top = nullptr;
    sqlite3_stmt* find = nullptr;
    sqlite3_stmt* logIn = nullptr;
    sqlite3_stmt* logOut = nullptr;

    // Opened with NOMUTEX, so SQLite does not lock the handle itself: a connection must serve one
    // thread at a time. Once the threads run, the write thread has m_Writer and each lease its own
    // connection.
    explicit Connection(const std::filesystem::path& path)
        : where("sqlite store " + path.string()) {
        const int opened = sqlite3_open_v2(
            path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
            nullptr);
        if (opened != SQLITE_OK) {
            // SQLite usually hands back a handle even when opening fails. The handle owns the
            // message, so the text is copied before the close.
            std::string message = db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(opened);
            sqlite3_close(db);
            throw StoreError(where + ": cannot open: " + message);
        }
        try {
            sqlite3_busy_timeout(db, 5000);
            Execute("PRAGMA synchronous=FULL");
        } catch (...) {
            Close();
            throw;
        }
    }
    ~Connection() { Close(); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void Close() {
        // Statements go first, as sqlite3_close refuses a handle that still has some. Those never
        // prepared are null, which sqlite3_finalize ignores.
        for (sqlite3_stmt* statement : {submitBest, rename, top, find, logIn, logOut}) {
            sqlite3_finalize(statement);
        }
        sqlite3_close(db);
        db = nullptr;
    }

    [[noreturn]] void Fail(const std::string& what) const {
        throw StoreError(where + ": " + what + ": " + sqlite3_errmsg(db));
    }

    // Runs fixed SQL that takes no input from outside.
    void Execute(const char* sql) {
        char* error = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            std::string message = error != nullptr ? error : "unknown error";
            sqlite3_free(error);
            throw StoreError(where + ": " + message);
        }
    }

    sqlite3_stmt* Prepare(const char* sql) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) !=
            SQLITE_OK) {
            Fail("cannot prepare a statement");
        }
        return statement;
    }

    // Brings the file to the current schema; run once per store before any statement.
    void Migrate() {
        // The journal mode cannot switch to WAL inside a transaction, so this precedes BEGIN.
        Execute("PRAGMA journal_mode=WAL");
        Execute("BEGIN IMMEDIATE");
        try {
            sqlite3_stmt* statement = Prepare("PRAGMA user_version");
            // A new file reads 0: 0 > 1 is false, so the tables are made and 1 is stored. A file
            // at 2 is refused, and the rollback leaves its schema as it was.
            const int version =
                sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : 0;
            sqlite3_finalize(statement);
            if (version > SchemaVersion) {
                throw StoreError(where + ": schema version " + std::to_string(version) +
                                 " is newer than this server's " + std::to_string(SchemaVersion));
            }
            Execute(SchemaSql);
            Execute(("PRAGMA user_version=" + std::to_string(SchemaVersion)).c_str());
            Execute("COMMIT");
        } catch (...) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }

    // Needs the tables, so Migrate must have run on the file. If one fails, the destructor
    // finalizes those already prepared.
    void PrepareStatements() {
        submitBest = Prepare(SubmitBestSql);
        rename = Prepare(RenameSql);
        top = Prepare(TopSql);
        find = Prepare(FindSql);
        logIn = Prepare(LogInSql);
        logOut = Prepare(LogOutSql);
    }
};

namespace {

using Connection = SqliteStore::Connection;

// A bound statement that is reset and cleared whatever happens, ready for its next use.
class Bound {
  public:
    Bound(Connection& connection, sqlite3_stmt* statement)
        : m_Connection(connection), m_Statement(statement) {}
    // For a temporary used in a chain of calls this runs at the end of the full expression, so the
    // statement is reset before the code after it and before the batch's COMMIT.
    ~Bound() {
        sqlite3_reset(m_Statement);
        sqlite3_clear_bindings(m_Statement);
    }
    Bound(const Bound&) = delete;
    Bound& operator=(const Bound&) = delete;

    Bound& Text(int index, const std::string& value) {
        // SQLITE_TRANSIENT has SQLite copy the text, so the value need not outlive the call.
        Check(sqlite3_bind_text(m_Statement, index, value.data(), static_cast<int>(value.size()),
                                SQLITE_TRANSIENT));
        return *this;
    }
    Bound& Integer(int index, std::int64_t value) {
        Check(sqlite3_bind_int64(m_Statement, index, value));
        return *this;
    }
    // Steps once: true for a row, false when done.
    bool Step() {
        const int result = sqlite3_step(m_Statement);
        if (result == SQLITE_ROW) {
            return true;
        }
        if (result != SQLITE_DONE) {
            m_Connection.Fail("statement failed");
        }
        return false;
    }
    std::string ColumnText(int column) const {
        // Text first, then size: fetching the text may convert the value, and the size must be
        // that of the converted text. A NULL becomes an empty string.
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_Statement, column));
        const int size = sqlite3_column_bytes(m_Statement, column);
        return text == nullptr ? std::string() : std::string(text, static_cast<std::size_t>(size));
    }
    std::optional<std::int64_t> ColumnInteger(int column) const {
        // sqlite3_column_int64 gives 0 for NULL, which could not be told from a real 0.
        if (sqlite3_column_type(m_Statement, column) == SQLITE_NULL) {
            return std::nullopt;
        }
        return sqlite3_column_int64(m_Statement, column);
    }

  private:
    void Check(int result) {
        if (result != SQLITE_OK) {
            m_Connection.Fail("cannot bind a value");
        }
    }

    Connection& m_Connection;
    sqlite3_stmt* m_Statement;
};

}  // namespace

// A connection borrowed from the pool for one operation, returned when done.
class SqliteStore::Lease {
  public:
    Lease(SqliteStore& store, std::unique_ptr<Connection> connection)
        : m_Store(store), m_Connection(std::move(connection)) {}
    ~Lease() {
        std::lock_guard lock(m_Store.m_Mutex);
        m_Store.m_Idle.push_back(std::move(m_Connection));
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;

    Connection& operator*() const { return *m_Connection; }
    Connection* operator->() const { return m_Connection.get(); }

  private:
    SqliteStore& m_Store;
    std::unique_ptr<Connection> m_Connection;
};

SqliteStore::SqliteStore(std::filesystem::path path) : m_Path(std::move(path)) {
    std::error_code error;
    if (m_Path.has_parent_path()) {
        std::filesystem::create_directories(m_Path.parent_path(), error);
    }
    // The file holds raw player ids: only the server's user may read it. SQLite gives its WAL
    // and shared-memory files the database file's mode.
    if (const int created = ::open(m_Path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        created >= 0) {
        ::close(created);
    }
    m_Writer = std::make_unique<Connection>(m_Path);
    m_Writer->Migrate();
    m_Writer->PrepareStatements();
    // Commits leave the flush to the flush thread, which answers no write before it.
    m_Writer->Execute("PRAGMA synchronous=NORMAL");
    // The file exists by now, as Migrate has switched to WAL and committed, and SQLite does not
    // remove it while m_Writer stays open.
    const std::string journal = m_Path.string() + "-wal";
    m_JournalFd = ::open(journal.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_JournalFd < 0) {
        throw StoreError(m_Writer->where + ": cannot open its journal " + journal + ": " +
                         std::strerror(errno));
    }
    m_FlushThread = std::thread([this] { FlushLoop(); });
    m_WriteThread = std::thread([this] { WriteLoop(); });
}

SqliteStore::~SqliteStore() {
    {
        std::lock_guard lock(m_WriteMutex);
        m_Stopping = true;
    }
    m_WriteReady.notify_one();
    // The write thread commits what is still queued and then sets m_WritesEnded, without which the
    // flush thread would not end. The journal is closed only after both.
    m_WriteThread.join();
    m_FlushThread.join();
    ::close(m_JournalFd);
}

// The run function executes on the write thread inside the batch's transaction and returns whether
// the cached ranking may be out of date. The done function is called on one of the store's threads
// and must not throw, since nothing there catches it.
void SqliteStore::Submit(std::function<bool(Connection&)> run, WriteDone done) {
    bool wasIdle = false;
    {
        std::lock_guard lock(m_WriteMutex);
        wasIdle = m_Pending.empty();
        m_Pending.push_back({std::move(run), std::move(done), nullptr});
    }
    if (wasIdle) {
        m_WriteReady.notify_one();  // otherwise the writer is told already
    }
}

void SqliteStore::WriteLoop() {
    std::vector<Write> batch;
    for (;;) {
        {
            std::unique_lock lock(m_WriteMutex);
            m_WriteReady.wait(lock, [&] { return m_Stopping || !m_Pending.empty(); });
            if (m_Pending.empty()) {
                break;  // stopping, and everything queued is committed
            }
            // Writes queued while this batch commits gather in m_Pending and share the next
            // transaction: ten that arrive meanwhile cost one commit.
            batch.swap(m_Pending);
        }
        // Each write's own failure is its own; a failed commit is everyone's.
        std::vector<std::exception_ptr> failures(batch.size());
        bool topChanged = false;
        std::exception_ptr commitFailure;
        try {
            m_Writer->Execute("BEGIN IMMEDIATE");
            for (std::size_t i = 0; i < batch.size(); ++i) {
                try {
                    topChanged |= batch[i].run(*m_Writer);
                } catch (...) {
                    failures[i] = std::current_exception();
                }
            }
            m_Writer->Execute("COMMIT");
        } catch (...) {
            commitFailure = std::current_exception();
            sqlite3_exec(m_Writer->db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
        if (topChanged || commitFailure) {
            // Only now can a reader see the new state, so only now may it cache it.
            std::lock_guard lock(m_TopMutex);
            ++m_TopGeneration;
            m_Top.reset();
        }
        if (commitFailure) {
            for (Write& write : batch) {
                write.done(commitFailure);
            }
            batch.clear();
            continue;
        }
        {
            std::lock_guard lock(m_FlushMutex);
            for (std::size_t i = 0; i < batch.size(); ++i) {
                batch[i].failure = failures[i];
                // Even a write that failed by itself goes through the flush thread, which hands it
                // its own error.
                m_Committed.push_back(std::move(batch[i]));
            }
        }
        m_FlushReady.notify_one();
        batch.clear();
    }
    {
        std::lock_guard lock(m_FlushMutex);
        m_WritesEnded = true;
    }
    m_FlushReady.notify_one();
}

void SqliteStore::FlushLoop() {
    std::vector<Write> flushing;
    for (;;) {
        {
            std::unique_lock lock(m_FlushMutex);
            m_FlushReady.wait(lock, [&] { return m_WritesEnded || !m_Committed.empty(); });
            if (m_Committed.empty()) {
                return;  // the writes ended, and every one is answered
            }
            flushing.swap(m_Committed);
        }
        // Everything committed before this flush started is on the disk once it returns.
        std::exception_ptr flushFailure;
        // A failure here reaches the whole group but undoes no commit: readers may already see
        // these writes, so the error means they are not known to be on the disk.
        if (::fdatasync(m_JournalFd) != 0) {
            flushFailure = std::make_exception_ptr(StoreError(
                m_Writer->where + ": cannot flush its journal: " + std::strerror(errno)));
        }
        for (Write& write : flushing) {
            write.done(flushFailure ? flushFailure : write.failure);
        }
        flushing.clear();
    }
}

// With 3 cached of 3 wanted, at 90, 70 and 50, a distance of 50 gives true, since a tie is settled
// by id, and 49 gives false unless the player is cached. A cached player counts whatever the
// distance, because a submit may also fill in an empty name.
bool SqliteStore::MayChangeTop(const std::string& id, std::int64_t distance) {
    std::lock_guard lock(m_TopMutex);
    // A list shorter than m_TopCount has room for a new player. With nothing cached a query may be
    // under way, and true raises the generation so that its result is not kept.
    if (!m_Top || m_Top->size() < m_TopCount) {
        return true;
    }
    // Bests only grow, so the last cached distance never falls: a lower best stays out.
    if (!m_Top->empty() && distance >= m_Top->back().distance) {
        return true;
    }
    return std::any_of(m_Top->begin(), m_Top->end(),
                       [&](const RankEntry& entry) { return entry.id == id; });
}

SqliteStore::Lease SqliteStore::Borrow() {
    {
        std::lock_guard lock(m_Mutex);
        if (!m_Idle.empty()) {
            std::unique_ptr<Connection> connection = std::move(m_Idle.back());
            m_Idle.pop_back();
            return Lease(*this, std::move(connection));
        }
    }
    // Opened outside the lock, so other borrowers need not wait for it. The pool grows to the
    // largest number of leases held at once.
    auto connection = std::make_unique<Connection>(m_Path);
    connection->PrepareStatements();
    return Lease(*this, std::move(connection));
}

void SqliteStore::SubmitBestThen(const std::string& id, const std::string& name,
                                 std::int64_t distance, WriteDone done) {
    // The lambda holds copies because this returns without waiting for the write.
    Submit(
        [this, id, name, distance](Connection& connection) {
            Bound(connection, connection.submitBest)
                .Text(1, id)
                .Text(2, name)
                .Integer(3, distance)
                .Step();
            return MayChangeTop(id, distance);
        },
        std::move(done));
}

bool SqliteStore::Rename(const std::string& id, const std::string& name) {
    bool renamed = false;
    // The lambdas refer to locals, so AwaitWrite must not return before done is called; only then
    // is the result read.
    AwaitWrite([&](WriteDone done) {
        Submit(
            [&](Connection& connection) {
                Bound(connection, connection.rename).Text(1, id).Text(2, name).Step();
                renamed = sqlite3_changes(connection.db) > 0;
                // No distance can be below every distance: this asks whether the player is
                // cached.
                return renamed && MayChangeTop(id, std::numeric_limits<std::int64_t>::min());
            },
            std::move(done));
    });
    return renamed;
}

std::shared_ptr<const std::vector<RankEntry>> SqliteStore::CachedTop(std::size_t count) {
    std::lock_guard lock(m_TopMutex);
    // A ranking of another length is not cut to fit: a cached 10 does not serve a 5. The caller
    // shares ownership, so a later reset does not free what it reads.
    return m_TopCount == count ? m_Top : nullptr;
}

std::vector<RankEntry> SqliteStore::Top(std::size_t count) {
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(m_TopMutex);
        if (m_Top && m_TopCount == count) {
            return *m_Top;
        }
        generation = m_TopGeneration;
    }
    std::vector<RankEntry> entries;
    {
        Lease connection = Borrow();
        // Declared after the lease, so the statement is reset before the connection returns to the
        // pool, where another thread may take it.
        Bound query(*connection, connection->top);
        query.Integer(1, static_cast<std::int64_t>(count));
        while (query.Step()) {
            // The distance is present, as TopSql leaves out rows whose best is NULL.
            entries.push_back({query.ColumnText(0), query.ColumnText(1), *query.ColumnInteger(2)});
        }
    }
    std::lock_guard lock(m_TopMutex);
    // A commit since the query started may have changed what it read.
    if (generation == m_TopGeneration) {
        m_Top = std::make_shared<const std::vector<RankEntry>>(entries);
        m_TopCount = count;
    }
    return entries;
}

std::optional<PlayerRecord> SqliteStore::Find(const std::string& id) {
    Lease connection = Borrow();
    Bound query(*connection, connection->find);
    query.Text(1, id);
    if (!query.Step()) {
        return std::nullopt;
    }
    return PlayerRecord{query.ColumnText(0), query.ColumnInteger(1)};
}

void SqliteStore::RecordSession(const std::string& id, const std::string& platform,
                                SessionEvent event, std::int64_t time) {
    AwaitWrite([&](WriteDone done) {
        Submit(
            [&](Connection& connection) {
                // Both statements take the same three parameters, so one binding serves either.
                sqlite3_stmt* statement =
                    event == SessionEvent::LogIn ? connection.logIn : connection.logOut;
                Bound(connection, statement).Text(1, id).Text(2, platform).Integer(3, time).Step();
                return false;
            },
            std::move(done));
    });
}

std::string SqliteStore::Describe() const {
    return "sqlite:" + m_Path.string();
}

}  // namespace SkardenServer
