/*
 * Checks the SQLite store's ranking against a simple in-memory model, and its durability under
 * concurrent writers. In the first test both receive the same writes and are compared after each
 * step, whose trace names it on a mismatch. The second lets several threads write through one
 * store object, closes it, and reads the database file back through a new one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "server/core/SqliteStore.hpp"
#include "tests/support/TempDir.hpp"

namespace {

using SkardenServer::RankEntry;
using SkardenServer::SqliteStore;

// The ranking as the store contract defines it, computed the slow way.
class Model {
  public:
    void SubmitBest(const std::string& id, const std::string& name, std::int64_t distance) {
        // A known id keeps its name and the greater distance; the name sent with a later best is
        // ignored, so only Rename changes it.
        auto [entry, added] = m_Players.try_emplace(id, RankEntry{id, name, distance});
        entry->second.distance = std::max(entry->second.distance, distance);
    }
    void Rename(const std::string& id, const std::string& name) { m_Players.at(id).name = name; }
    std::vector<RankEntry> Top(std::size_t count) const {
        std::vector<RankEntry> all;
        for (const auto& [id, entry] : m_Players) {
            all.push_back(entry);
        }
        std::sort(all.begin(), all.end(), [](const RankEntry& a, const RankEntry& b) {
            // Equal distances put the greater id first, and since ids are unique no two entries
            // tie.
            return a.distance != b.distance ? a.distance > b.distance : a.id > b.id;
        });
        // Without the min, resize would pad a short ranking with blank entries.
        all.resize(std::min(count, all.size()));
        return all;
    }

  private:
    std::map<std::string, RankEntry> m_Players;
};

// Starting at 1000 keeps four digits, so ids sort as text in the order of their numbers for i from
// 0 to 8999.
std::string Id(int i) {
    return "ANDROID-" + std::to_string(1000 + i);
}

TEST(SqliteStore, TheKeptTopFollowsEveryWrite) {
    Testing::TempDir folder;
    SqliteStore store(folder / "server.sqlite");
    Model model;
    for (int i = 0; i < 60; ++i) {
        store.SubmitBest(Id(i), "P" + std::to_string(i), 100 + i * 10);
        model.SubmitBest(Id(i), "P" + std::to_string(i), 100 + i * 10);
    }
    // Rank 49 holds distance 210 (player 11); the steps probe each side of it.
    const struct {
        const char* what;
        int player;
        std::int64_t distance;  // -1: a rename instead
    } steps[] = {
        {"an unranked best that stays below the last entry", 3, 200},
        {"an unranked best equal to the last entry, with a smaller id", 2, 210},
        {"a new best equal to the last entry, with a greater id", 80, 210},
        {"an unranked best that enters the top", 0, 5000},
        {"a lower best of a ranked player, kept at its best", 0, 10},
        {"a new player below everyone", 70, 1},
        {"a new player at the top", 71, 9000},
        {"a rename of a ranked player", 59, -1},
        {"a rename of an unranked player", 1, -1},
        {"the unranked renamed player enters the top", 1, 100000},
    };
    ASSERT_EQ(store.Top(49), model.Top(49));
    // Players 11 to 59 start in the top 49. Player 2 at 210 loses the tie to player 11 (1002 sorts
    // below 1011), player 80 wins it (1080) and takes rank 49, and player 0 at 5000 then pushes
    // player 80 out.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.distance < 0) {
            const std::string name = "Renamed" + std::to_string(step.player);
            EXPECT_TRUE(store.Rename(Id(step.player), name));
            model.Rename(Id(step.player), name);
        } else {
            store.SubmitBest(Id(step.player), "New" + std::to_string(step.player), step.distance);
            model.SubmitBest(Id(step.player), "New" + std::to_string(step.player), step.distance);
        }
        EXPECT_EQ(store.Top(49), model.Top(49));
        EXPECT_EQ(store.Top(3), model.Top(3));
    }
    EXPECT_FALSE(store.Rename("ANDROID-nobody", "x"));
    EXPECT_EQ(store.Top(49), model.Top(49));
}

TEST(SqliteStore, WritesFromManyThreadsAreAllCommitted) {
    Testing::TempDir folder;
    constexpr int Threads = 8;
    constexpr int PerThread = 40;
    {
        SqliteStore store(folder / "server.sqlite");
        std::vector<std::thread> threads;
        for (int t = 0; t < Threads; ++t) {
            // t is captured by value because the loop changes it; the rest, by reference, outlives
            // the threads, which are joined inside this block.
            threads.emplace_back([&, t] {
                for (int i = 0; i < PerThread; ++i) {
                    // Each thread has its own range of 40 players (thread 2 writes 80 to 119), so
                    // no write can hide another's loss.
                    const int player = t * PerThread + i;
                    store.SubmitBest(Id(player), "P", player);
                    if (i % 4 == 0) {
                        store.RecordSession(Id(player), "IOS", SkardenServer::SessionEvent::LogIn,
                                            1);
                    }
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
    }
    SqliteStore reopened(folder / "server.sqlite");
    for (int player = 0; player < Threads * PerThread; ++player) {
        const auto record = reopened.Find(Id(player));
        ASSERT_TRUE(record) << player;
        EXPECT_EQ(record->distance, player);
    }
    EXPECT_EQ(reopened.Top(1).front().id, Id(Threads * PerThread - 1));
}

}  // namespace
