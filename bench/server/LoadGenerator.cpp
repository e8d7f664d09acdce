// Load generator for skarden-server: starts the server in this process on loopback, sends a
// fixed number of upload and ranking requests from several threads, and compares the rates
// with the same store work done directly (raw SQLite statements, raw hiredis commands).
//   bench_server_load [--threads N] [--requests M] [--players P]
#include <hiredis/hiredis.h>
#include <httplib.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Log.hpp"
#include "server/core/GameRoutes.hpp"
#include "server/core/RedisStore.hpp"
#include "server/core/ServerHost.hpp"
#include "server/core/SqliteStatements.hpp"
#include "server/core/Store.hpp"
#include "tests/server/RedisProcess.hpp"
#include "tests/support/TempDir.hpp"

namespace {

using Clock = std::chrono::steady_clock;

struct Settings {
    int threads = 4;
    int requests = 1000;  // per thread and phase
    int players = 20000;
};

struct Measure {
    double perSecond = 0;
    double p50Ms = 0;
    double p99Ms = 0;
};

std::string PlayerId(int i) {
    return "ANDROID-bench-" + std::to_string(i);
}

// Runs work(thread, index) threads x requests times; the rate and latency percentiles.
Measure Run(const Settings& settings, const std::function<void(int, int)>& work) {
    std::vector<std::vector<double>> latencies(static_cast<std::size_t>(settings.threads));
    const Clock::time_point start = Clock::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < settings.threads; ++t) {
        threads.emplace_back([&, t] {
            std::vector<double>& mine = latencies[static_cast<std::size_t>(t)];
            mine.reserve(static_cast<std::size_t>(settings.requests));
            for (int i = 0; i < settings.requests; ++i) {
                const Clock::time_point before = Clock::now();
                work(t, i);
                mine.push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - before).count());
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::vector<double> all;
    for (const auto& mine : latencies) {
        all.insert(all.end(), mine.begin(), mine.end());
    }
    std::sort(all.begin(), all.end());
    const auto at = [&](double fraction) {
        return all[std::min(all.size() - 1,
                            static_cast<std::size_t>(fraction * static_cast<double>(all.size())))];
    };
    return {static_cast<double>(all.size()) / seconds, at(0.50), at(0.99)};
}

// A distance for request i of thread t; rising, so about half the uploads beat the best.
std::int64_t DistanceFor(int t, int i) {
    return 1000 + (t * 7919 + i * 104729) % 100000;
}
int PlayerFor(const Settings& settings, int t, int i) {
    return (t * 15485863 + i * 32452843) % settings.players;
}

struct Result {
    std::string store;
    std::string phase;
    Measure server;
    Measure baseline;
};

// The server over HTTP: uploads, then ranking requests.
void MeasureServer(const Settings& settings, std::unique_ptr<SkardenServer::Store> store,
                   const std::filesystem::path& uploads, const std::string& name,
                   std::vector<Result>& results, Measure uploadBase, Measure rankingBase) {
    for (int i = 0; i < settings.players; ++i) {
        store->SubmitBest(PlayerId(i), "Player_" + std::to_string(i), i);
    }
    SkardenServer::ServerHost host(std::move(store), "bench-id-key-0123456789", uploads);
    host.Start({"127.0.0.1", 0}, {"127.0.0.1", 0});
    std::vector<std::unique_ptr<httplib::Client>> clients;
    for (int t = 0; t < settings.threads; ++t) {
        clients.push_back(std::make_unique<httplib::Client>("127.0.0.1", host.GamePort()));
        clients.back()->set_tcp_nodelay(true);
        clients.back()->set_keep_alive(true);
    }
    const auto check = [](const httplib::Result& result) {
        if (!result || result->status != 200) {
            throw std::runtime_error("a request failed during the load run");
        }
    };
    const Measure upload = Run(settings, [&](int t, int i) {
        const int player = PlayerFor(settings, t, i);
        const nlohmann::json record = {{"Id", PlayerId(player)},
                                       {"Name", "Player_" + std::to_string(player)},
                                       {"Distance", DistanceFor(t, i)}};
        check(clients[static_cast<std::size_t>(t)]->Post(
            "/uploadData",
            httplib::Params{{"uploadData", record.dump()}, {"versionCode", "1.0.3"}}));
    });
    const Measure ranking = Run(settings, [&](int t, int i) {
        check(clients[static_cast<std::size_t>(t)]->Post(
            "/getRankInfo", httplib::Params{{"rankType", "DistanceRank"},
                                            {"id", PlayerId(PlayerFor(settings, t, i))}}));
    });
    results.push_back({name, "upload", upload, uploadBase});
    results.push_back({name, "ranking", ranking, rankingBase});
}

// The same statements straight through SQLite, one connection per thread.
std::pair<Measure, Measure> SqliteBaseline(const Settings& settings,
                                           const std::filesystem::path& path) {
    using namespace SkardenServer::SqliteStatements;
    const auto open = [&] {
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_busy_timeout(db, 5000);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL", nullptr, nullptr,
                     nullptr);
        return db;
    };
    sqlite3* setup = open();
    sqlite3_exec(setup, SchemaSql, nullptr, nullptr, nullptr);
    sqlite3_stmt* seed = nullptr;
    sqlite3_prepare_v2(setup, SubmitBestSql, -1, &seed, nullptr);
    sqlite3_exec(setup, "BEGIN", nullptr, nullptr, nullptr);
    for (int i = 0; i < settings.players; ++i) {
        const std::string id = PlayerId(i);
        const std::string name = "Player_" + std::to_string(i);
        sqlite3_bind_text(seed, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(seed, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(seed, 3, i);
        sqlite3_step(seed);
        sqlite3_reset(seed);
    }
    sqlite3_exec(setup, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(seed);
    sqlite3_close(setup);

    std::vector<sqlite3*> connections;
    std::vector<sqlite3_stmt*> submits;
    std::vector<sqlite3_stmt*> tops;
    for (int t = 0; t < settings.threads; ++t) {
        connections.push_back(open());
        submits.push_back(nullptr);
        tops.push_back(nullptr);
        sqlite3_prepare_v2(connections.back(), SubmitBestSql, -1, &submits.back(), nullptr);
        sqlite3_prepare_v2(connections.back(), TopSql, -1, &tops.back(), nullptr);
    }
    const Measure upload = Run(settings, [&](int t, int i) {
        sqlite3_stmt* statement = submits[static_cast<std::size_t>(t)];
        const int player = PlayerFor(settings, t, i);
        const std::string id = PlayerId(player);
        const std::string name = "Player_" + std::to_string(player);
        sqlite3_bind_text(statement, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(statement, 2, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(statement, 3, DistanceFor(t, i));
        if (sqlite3_step(statement) != SQLITE_DONE) {
            throw std::runtime_error("baseline upsert failed");
        }
        sqlite3_reset(statement);
    });
    const Measure ranking = Run(settings, [&](int t, int) {
        sqlite3_stmt* statement = tops[static_cast<std::size_t>(t)];
        sqlite3_bind_int64(statement, 1, static_cast<sqlite3_int64>(SkardenServer::RankingSize));
        while (sqlite3_step(statement) == SQLITE_ROW) {
        }
        sqlite3_reset(statement);
    });
    for (std::size_t t = 0; t < connections.size(); ++t) {
        sqlite3_finalize(submits[t]);
        sqlite3_finalize(tops[t]);
        sqlite3_close(connections[t]);
    }
    return {upload, ranking};
}

void RedisCommand(redisContext* context, std::vector<std::string> arguments) {
    std::vector<const char*> values;
    std::vector<std::size_t> lengths;
    for (const std::string& argument : arguments) {
        values.push_back(argument.data());
        lengths.push_back(argument.size());
    }
    redisAppendCommandArgv(context, static_cast<int>(values.size()), values.data(), lengths.data());
}

void RedisReplies(redisContext* context, int count) {
    for (int i = 0; i < count; ++i) {
        void* reply = nullptr;
        if (redisGetReply(context, &reply) != REDIS_OK) {
            throw std::runtime_error("baseline redis command failed");
        }
        freeReplyObject(reply);
    }
}

// The same commands straight through hiredis, one connection per thread.
std::pair<Measure, Measure> RedisBaseline(const Settings& settings, int port) {
    using SkardenServer::RedisStore;
    std::vector<redisContext*> contexts;
    for (int t = 0; t < settings.threads; ++t) {
        contexts.push_back(redisConnect("127.0.0.1", port));
    }
    RedisCommand(contexts[0], {"FLUSHALL"});
    RedisReplies(contexts[0], 1);
    for (int i = 0; i < settings.players; ++i) {
        RedisCommand(contexts[0], {"ZADD", RedisStore::RankKey, std::to_string(i), PlayerId(i)});
        RedisCommand(contexts[0],
                     {"HSET", RedisStore::NameKey, PlayerId(i), "Player_" + std::to_string(i)});
    }
    RedisReplies(contexts[0], settings.players * 2);
    const Measure upload = Run(settings, [&](int t, int i) {
        redisContext* context = contexts[static_cast<std::size_t>(t)];
        const int player = PlayerFor(settings, t, i);
        RedisCommand(context, {"MULTI"});
        RedisCommand(context, {"ZADD", RedisStore::RankKey, "GT", std::to_string(DistanceFor(t, i)),
                               PlayerId(player)});
        RedisCommand(context, {"HSETNX", RedisStore::NameKey, PlayerId(player),
                               "Player_" + std::to_string(player)});
        RedisCommand(context, {"EXEC"});
        RedisReplies(context, 4);
    });
    const Measure ranking = Run(settings, [&](int t, int) {
        redisContext* context = contexts[static_cast<std::size_t>(t)];
        void* raw = redisCommand(context, "ZREVRANGE %s 0 %d WITHSCORES", RedisStore::RankKey,
                                 static_cast<int>(SkardenServer::RankingSize) - 1);
        auto* range = static_cast<redisReply*>(raw);
        std::vector<std::string> names{"HMGET", RedisStore::NameKey};
        for (std::size_t k = 0; range != nullptr && k + 1 < range->elements; k += 2) {
            names.emplace_back(range->element[k]->str, range->element[k]->len);
        }
        freeReplyObject(raw);
        RedisCommand(context, names);
        RedisReplies(context, 1);
    });
    RedisCommand(contexts[0], {"FLUSHALL"});
    RedisReplies(contexts[0], 1);
    for (redisContext* context : contexts) {
        redisFree(context);
    }
    return {upload, ranking};
}

Settings Parse(int argc, char** argv) {
    Settings settings;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        const int value = std::atoi(argv[i + 1]);
        if (value <= 0) {
            throw std::invalid_argument("bad value for " + option);
        }
        if (option == "--threads") {
            settings.threads = value;
        } else if (option == "--requests") {
            settings.requests = value;
        } else if (option == "--players") {
            settings.players = value;
        } else {
            throw std::invalid_argument("unknown option " + option);
        }
    }
    return settings;
}

}  // namespace

int main(int argc, char** argv) {
    Settings settings;
    try {
        settings = Parse(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr,
                     "bench_server_load: %s\nusage: bench_server_load [--threads N] "
                     "[--requests M] [--players P]\n",
                     error.what());
        return 2;
    }
    Engine::Log::SetStandardErrorSink(false);
    std::vector<Result> results;
    try {
        Testing::TempDir folder;
        const auto [sqliteUpload, sqliteRanking] =
            SqliteBaseline(settings, folder / "baseline.sqlite");
        MeasureServer(settings,
                      SkardenServer::OpenStore("sqlite:" + (folder / "server.sqlite").string()),
                      folder / "uploads", "sqlite", results, sqliteUpload, sqliteRanking);
        try {
            Testing::RedisProcess redis;
            const auto [redisUpload, redisRanking] = RedisBaseline(settings, redis.Port());
            MeasureServer(settings, SkardenServer::OpenStore(redis.Address()), folder / "uploads",
                          "redis", results, redisUpload, redisRanking);
        } catch (const std::runtime_error& error) {
            std::printf("redis skipped: %s\n", error.what());
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bench_server_load: %s\n", error.what());
        return 1;
    }
    std::printf("%u cores; %d threads x %d requests per phase; %d players seeded\n",
                std::thread::hardware_concurrency(), settings.threads, settings.requests,
                settings.players);
    std::printf("%-7s %-8s %12s %8s %8s %14s %8s %8s %7s\n", "store", "phase", "server req/s",
                "p50 ms", "p99 ms", "baseline op/s", "p50 ms", "p99 ms", "ratio");
    for (const Result& result : results) {
        std::printf("%-7s %-8s %12.0f %8.3f %8.3f %14.0f %8.3f %8.3f %7.2f\n", result.store.c_str(),
                    result.phase.c_str(), result.server.perSecond, result.server.p50Ms,
                    result.server.p99Ms, result.baseline.perSecond, result.baseline.p50Ms,
                    result.baseline.p99Ms, result.server.perSecond / result.baseline.perSecond);
    }
    return 0;
}
