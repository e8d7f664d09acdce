#include "server/core/RedisStore.hpp"

#include <hiredis/hiredis.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <string_view>
#include <utility>

namespace SkardenServer {

namespace {

struct FreeReply {
    void operator()(redisReply* reply) const { freeReplyObject(reply); }
};
using Reply = std::unique_ptr<redisReply, FreeReply>;
using Arguments = std::vector<std::string_view>;

// The connection broke (not a refusal by Redis): worth one more try on a fresh connection.
class ConnectionLost : public StoreError {
  public:
    using StoreError::StoreError;
};

std::string ReplyText(const redisReply* reply) {
    return reply->str != nullptr ? std::string(reply->str, reply->len) : std::string();
}

}  // namespace

// The commands of one operation on one connection.
class RedisStore::Connection {
  public:
    Connection(redisContext* context, std::string where)
        : m_Context(context), m_Where(std::move(where)) {}

    // The commands in Redis' wire form, as hiredis writes an argument vector.
    static std::string Format(const std::vector<Arguments>& commands) {
        std::string formatted;
        std::vector<const char*> values;
        std::vector<std::size_t> lengths;
        for (const Arguments& command : commands) {
            values.clear();
            lengths.clear();
            for (std::string_view argument : command) {
                values.push_back(argument.data());
                lengths.push_back(argument.size());
            }
            char* text = nullptr;
            const int length = redisFormatCommandArgv(&text, static_cast<int>(values.size()),
                                                      values.data(), lengths.data());
            if (length < 0) {
                throw StoreError("redis store: cannot format a command");
            }
            formatted.append(text, static_cast<std::size_t>(length));
            redisFreeCommand(text);
        }
        return formatted;
    }

    // Queues formatted commands on the connection without waiting for anything.
    void Append(const std::string& formatted) {
        if (redisAppendFormattedCommand(m_Context, formatted.data(), formatted.size()) !=
            REDIS_OK) {
            Lost();
        }
    }

    // The next count replies, refusals included: all of them are read, so the connection
    // stays in step whatever Redis answered.
    std::vector<Reply> Replies(std::size_t count) {
        std::vector<Reply> replies;
        for (std::size_t i = 0; i < count; ++i) {
            void* raw = nullptr;
            if (redisGetReply(m_Context, &raw) != REDIS_OK || raw == nullptr) {
                Lost();
            }
            replies.emplace_back(static_cast<redisReply*>(raw));
        }
        return replies;
    }

    // Throws the first refusal among the replies.
    void Check(const std::vector<Reply>& replies) const {
        for (const Reply& reply : replies) {
            if (reply->type == REDIS_REPLY_ERROR) {
                throw StoreError(m_Where + ": " + ReplyText(reply.get()));
            }
        }
    }

    // Sends the commands in one round trip and returns their replies in order.
    std::vector<Reply> Pipeline(const std::vector<Arguments>& commands) {
        Append(Format(commands));
        std::vector<Reply> replies = Replies(commands.size());
        Check(replies);
        return replies;
    }

    Reply Command(const Arguments& command) { return std::move(Pipeline({command}).front()); }

    // The commands as one transaction, to append.
    static std::vector<Arguments> AsTransaction(std::vector<Arguments> commands) {
        commands.insert(commands.begin(), Arguments{"MULTI"});
        commands.push_back({"EXEC"});
        return commands;
    }

    // Throws when a transaction's replies say it did not run whole.
    void CheckTransaction(const std::vector<Reply>& replies) const {
        Check(replies);
        const Reply& exec = replies.back();
        if (exec->type != REDIS_REPLY_ARRAY) {
            throw StoreError(m_Where + ": transaction was not executed");
        }
        for (std::size_t i = 0; i < exec->elements; ++i) {
            if (exec->element[i]->type == REDIS_REPLY_ERROR) {
                throw StoreError(m_Where + ": " + ReplyText(exec->element[i]));
            }
        }
    }

    std::int64_t Score(const redisReply* reply) const {
        const std::string text = ReplyText(reply);
        double score = 0;
        const auto parsed = std::from_chars(text.data(), text.data() + text.size(), score);
        if (parsed.ec != std::errc() || !std::isfinite(score)) {
            throw StoreError(m_Where + ": unreadable score " + text);
        }
        return static_cast<std::int64_t>(score);
    }

  private:
    [[noreturn]] void Lost() const {
        throw ConnectionLost(m_Where + ": " +
                             (m_Context->err != 0 ? m_Context->errstr : "connection lost"));
    }

    redisContext* m_Context;
    std::string m_Where;
};

// One write waiting for the writer thread: its transaction, formatted, and whom to tell.
struct RedisStore::Write {
    std::string commands;
    std::size_t replies = 0;
    WriteDone done;
};

RedisStore::RedisStore(std::string host, int port) : m_Host(std::move(host)), m_Port(port) {
    redisContext* context = Connect();
    try {
        Connection(context, "redis store " + Describe()).Command({"PING"});
    } catch (...) {
        redisFree(context);
        throw;
    }
    m_Idle.push_back(context);
    m_WriteThread = std::thread([this] { WriteLoop(); });
}

RedisStore::~RedisStore() {
    {
        std::lock_guard lock(m_WriteMutex);
        m_Stopping = true;
    }
    m_WriteReady.notify_one();
    m_WriteThread.join();
    for (redisContext* context : m_Idle) {
        redisFree(context);
    }
}

void RedisStore::Transact(const std::vector<Arguments>& commands, WriteDone done) {
    Write write{Connection::Format(Connection::AsTransaction(commands)), commands.size() + 2,
                std::move(done)};
    bool wasIdle = false;
    {
        std::lock_guard lock(m_WriteMutex);
        wasIdle = m_Pending.empty();
        m_Pending.push_back(std::move(write));
    }
    if (wasIdle) {
        m_WriteReady.notify_one();  // otherwise the writer is told already
    }
}

void RedisStore::WriteLoop() {
    redisContext* context = nullptr;
    std::vector<Write> batch;
    for (;;) {
        {
            std::unique_lock lock(m_WriteMutex);
            m_WriteReady.wait(lock, [&] { return m_Stopping || !m_Pending.empty(); });
            if (m_Pending.empty()) {
                break;  // stopping, and everything queued is answered
            }
            batch.swap(m_Pending);
        }
        // Each write's refusal is its own; a connection that broke fails the whole batch when
        // a new one breaks too (every write is idempotent, so the batch is sent again).
        std::vector<std::exception_ptr> failures(batch.size());
        for (int attempt = 0;; ++attempt) {
            try {
                if (context == nullptr) {
                    context = Connect();
                }
                Connection connection(context, "redis store " + Describe());
                for (const Write& write : batch) {
                    connection.Append(write.commands);
                }
                for (std::size_t i = 0; i < batch.size(); ++i) {
                    const std::vector<Reply> replies = connection.Replies(batch[i].replies);
                    try {
                        connection.CheckTransaction(replies);
                    } catch (const StoreError&) {
                        failures[i] = std::current_exception();
                    }
                }
                break;
            } catch (const StoreError&) {
                redisFree(context);
                context = nullptr;
                if (attempt == 1) {
                    std::fill(failures.begin(), failures.end(), std::current_exception());
                    break;
                }
            }
        }
        for (std::size_t i = 0; i < batch.size(); ++i) {
            batch[i].done(failures[i]);
        }
        batch.clear();
    }
    redisFree(context);
}

redisContext* RedisStore::Connect() {
    const timeval connectTimeout{2, 0};
    redisContext* context = redisConnectWithTimeout(m_Host.c_str(), m_Port, connectTimeout);
    if (context == nullptr || context->err != 0) {
        std::string message = context != nullptr ? context->errstr : "out of memory";
        redisFree(context);
        throw StoreError("redis store " + Describe() + ": cannot connect: " + message);
    }
    const timeval commandTimeout{5, 0};
    redisSetTimeout(context, commandTimeout);
    return context;
}

// Runs the operation on a pooled connection; a connection that broke is dropped and the
// operation (each one is idempotent) tried once more on a new one.
template <typename Operation>
auto RedisStore::Run(Operation operation) {
    for (int attempt = 0;; ++attempt) {
        redisContext* context = nullptr;
        {
            std::lock_guard lock(m_Mutex);
            if (!m_Idle.empty()) {
                context = m_Idle.back();
                m_Idle.pop_back();
            }
        }
        if (context == nullptr) {
            context = Connect();
        }
        Connection connection(context, "redis store " + Describe());
        try {
            auto result = operation(connection);
            std::lock_guard lock(m_Mutex);
            m_Idle.push_back(context);
            return result;
        } catch (const ConnectionLost&) {
            redisFree(context);
            if (attempt == 1) {
                throw;
            }
        } catch (...) {
            // Redis refused a command; the connection itself is still in step.
            std::lock_guard lock(m_Mutex);
            m_Idle.push_back(context);
            throw;
        }
    }
}

void RedisStore::SubmitBestThen(const std::string& id, const std::string& name,
                                std::int64_t distance, WriteDone done) {
    const std::string score = std::to_string(distance);
    // GT: an existing member's score only grows; a new member is added.
    Transact({{"ZADD", RankKey, "GT", score, id}, {"HSETNX", NameKey, id, name}}, std::move(done));
}

bool RedisStore::Rename(const std::string& id, const std::string& name) {
    // Every known player has a name (the first upload sets it), so the name hash says who
    // exists; the script checks and sets in one step.
    static constexpr const char* RenameKnown =
        "if redis.call('HEXISTS', KEYS[1], ARGV[1]) == 1 then "
        "redis.call('HSET', KEYS[1], ARGV[1], ARGV[2]) return 1 end return 0";
    return Run([&](Connection& connection) {
        Reply renamed = connection.Command({"EVAL", RenameKnown, "1", NameKey, id, name});
        return renamed->type == REDIS_REPLY_INTEGER && renamed->integer == 1;
    });
}

std::vector<RankEntry> RedisStore::Top(std::size_t count) {
    if (count == 0) {
        return {};
    }
    const std::string last = std::to_string(count - 1);
    return Run([&](Connection& connection) {
        Reply range = connection.Command({"ZREVRANGE", RankKey, "0", last, "WITHSCORES"});
        std::vector<RankEntry> entries;
        Arguments names{"HMGET", NameKey};
        for (std::size_t i = 0; i + 1 < range->elements; i += 2) {
            entries.push_back({ReplyText(range->element[i]), std::string(),
                               connection.Score(range->element[i + 1])});
        }
        if (entries.empty()) {
            return entries;
        }
        for (const RankEntry& entry : entries) {
            names.push_back(entry.id);
        }
        Reply found = connection.Command(names);
        for (std::size_t i = 0; i < entries.size() && i < found->elements; ++i) {
            entries[i].name = ReplyText(found->element[i]);
        }
        return entries;
    });
}

std::optional<PlayerRecord> RedisStore::Find(const std::string& id) {
    return Run([&](Connection& connection) -> std::optional<PlayerRecord> {
        std::vector<Reply> replies =
            connection.Pipeline({{"ZSCORE", RankKey, id}, {"HGET", NameKey, id}});
        const bool hasScore = replies[0]->type != REDIS_REPLY_NIL;
        const bool hasName = replies[1]->type != REDIS_REPLY_NIL;
        if (!hasScore && !hasName) {
            return std::nullopt;
        }
        PlayerRecord record{ReplyText(replies[1].get()), std::nullopt};
        if (hasScore) {
            record.distance = connection.Score(replies[0].get());
        }
        return record;
    });
}

void RedisStore::RecordSession(const std::string& id, const std::string& platform,
                               SessionEvent event, std::int64_t time) {
    const std::string seconds = std::to_string(time);
    const char* timeKey = event == SessionEvent::LogIn ? LastLogInKey : LastLogOutKey;
    AwaitWrite([&](WriteDone done) {
        Transact({{"HSET", PlatformKey, id, platform}, {"HSET", timeKey, id, seconds}},
                 std::move(done));
    });
}

std::string RedisStore::Describe() const {
    return "redis://" + m_Host + ":" + std::to_string(m_Port);
}

}  // namespace SkardenServer
