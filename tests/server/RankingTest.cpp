/*
 * Drives the game server over HTTP and checks the ranking, renames, player records, sessions and
 * server time, and what survives a restart. Most tests upload through the fixture and read the
 * result back through the public routes, so they state the same behaviour for the SQLite and the
 * Redis store. Two tests use several threads: one races uploads for a single player, the other
 * stops the server while clients are still writing. StoreOutageTest runs with Redis alone, as it
 * takes the store away or damages its ranking key.
 */
#include <gtest/gtest.h>
#include <hiredis/hiredis.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "server/core/GameRoutes.hpp"
#include "server/core/IdHasher.hpp"
#include "server/core/RedisStore.hpp"
#include "tests/server/ServerFixture.hpp"
#include "tests/support/LogCapture.hpp"

namespace {

using Testing::ServerFixture;
using Testing::StoreKind;

class RankingTest : public ServerFixture {};

// Starting at 1000 keeps the number at four digits up to i = 8999, so ids compare as text in the
// same order as their numbers. The tests here go no higher than 7999.
std::string PlayerId(int i) {
    return "ANDROID-" + std::to_string(1000 + i);
}

// The conversion throws if an element is not a string, so it also checks that names, ids and
// scores are sent as JSON strings.
std::vector<std::string> Strings(const nlohmann::json& array) {
    return array.get<std::vector<std::string>>();
}

TEST_P(RankingTest, OrdersByDistanceFromRankOneAndStopsAt49) {
    // 60 players arrive in shuffled order; two pairs share a distance.
    std::vector<int> order(60);
    for (int i = 0; i < 60; ++i) {
        order[static_cast<std::size_t>(i)] = i;
    }
    // The fixed seed gives the same arrival order on each run, so a failure can be repeated.
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    // Player 31 gets 3000, the same as player 30, and player 41 gets 4000, the same as player 40.
    // The others have 100 times their number.
    const auto distanceOf = [](int i) { return i == 31 ? 3000 : i == 41 ? 4000 : i * 100; };
    for (int i : order) {
        ASSERT_EQ(Upload(PlayerId(i), "Name" + std::to_string(i), distanceOf(i)), 200);
    }

    const nlohmann::json ranking = Ranking();
    ASSERT_EQ(ranking["Id"].size(), SkardenServer::RankingSize);
    ASSERT_EQ(ranking["Name"].size(), SkardenServer::RankingSize);
    ASSERT_EQ(ranking["Score"].size(), SkardenServer::RankingSize);

    // Highest first; equal distances by player id, descending, in either store.
    std::vector<int> expected;
    for (int i = 0; i < 60; ++i) {
        expected.push_back(i);
    }
    // Builds the expected order apart from the server. For the tied pairs the greater id wins, so
    // 41 comes before 40 and 31 before 30; as a result the players simply run downwards from 59.
    std::sort(expected.begin(), expected.end(), [&](int a, int b) {
        return distanceOf(a) != distanceOf(b) ? distanceOf(a) > distanceOf(b)
                                              : PlayerId(a) > PlayerId(b);
    });
    std::vector<std::string> names;
    std::vector<std::string> scores;
    // Only the first RankingSize entries are expected. With 49 places these are players 59 to 11,
    // and the lowest eleven are left out.
    for (std::size_t rank = 0; rank < SkardenServer::RankingSize; ++rank) {
        names.push_back("Name" + std::to_string(expected[rank]));
        scores.push_back(std::to_string(distanceOf(expected[rank])));
    }
    EXPECT_EQ(Strings(ranking["Name"]), names);
    EXPECT_EQ(Strings(ranking["Score"]), scores);
}

TEST_P(RankingTest, KeepsTheBestDistanceAndTheNameUntilARename) {
    ASSERT_EQ(Upload("ANDROID-a", "Player_first", 500), 200);
    // A lower distance is still answered with 200: the upload is valid and merely has no effect.
    // The new name it carries is dropped too.
    ASSERT_EQ(Upload("ANDROID-a", "Player_second", 300), 200);  // lower: ignored
    EXPECT_EQ(Strings(Ranking()["Score"]), std::vector<std::string>{"500"});
    EXPECT_EQ(Strings(Ranking()["Name"]), std::vector<std::string>{"Player_first"});

    ASSERT_EQ(Upload("ANDROID-a", "Player_first", 700), 200);
    EXPECT_EQ(Strings(Ranking()["Score"]), std::vector<std::string>{"700"});

    ASSERT_EQ(PostForm("/modifyName", {{"id", "ANDROID-a"}, {"playerName", "车手小王"}}), 200);
    // The client still sends its old name after the rename. The distance must rise to 900 while
    // the chosen name stays.
    ASSERT_EQ(Upload("ANDROID-a", "Player_first", 900), 200);
    const nlohmann::json ranking = Ranking();
    EXPECT_EQ(Strings(ranking["Name"]), std::vector<std::string>{"车手小王"});
    EXPECT_EQ(Strings(ranking["Score"]), std::vector<std::string>{"900"});
}

// Four threads upload for the same id, so a store that read the old best and wrote the new one in
// separate steps could let a smaller value overwrite a greater one.
TEST_P(RankingTest, ConcurrentUploadsOfOnePlayerKeepTheGreatest) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([this, t] {
            for (int i = 0; i < 25; ++i) {
                EXPECT_EQ(Upload("ANDROID-race", "Player_race", (i * 37 + t * 11) % 1000), 200);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Repeats the threads' formula to find the expected value. The greatest is 24 * 37 + 3 * 11 =
    // 921, from the last upload of the last thread; as that is below 1000, the remainder changes
    // nothing.
    int best = 0;
    for (int t = 0; t < 4; ++t) {
        for (int i = 0; i < 25; ++i) {
            best = std::max(best, (i * 37 + t * 11) % 1000);
        }
    }
    EXPECT_EQ(Strings(Ranking()["Score"]), std::vector<std::string>{std::to_string(best)});
}

// The steps build on each other: the refused rename must leave no record, the first upload then
// creates the player under its own name, and only after that does a rename succeed.
TEST_P(RankingTest, ARenameOfAnUnknownPlayerIsRefusedAndCreatesNobody) {
    Testing::LogCapture log;
    httplib::Result refused =
        Game().Post("/modifyName", httplib::Params{{"id", "ANDROID-b"}, {"playerName", "chosen"}});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 404);
    EXPECT_EQ(refused->body, "no player with this id\n");
    EXPECT_TRUE(log.Contains("/modifyName"));
    EXPECT_EQ(PostForm("/getDetailInfo", {{"key", "ANDROID-b"}}), 404);
    ASSERT_EQ(Upload("ANDROID-b", "Player_generated", 42), 200);
    // If the refused rename had been kept anywhere, "chosen" would appear here instead of the
    // uploaded name.
    EXPECT_EQ(Strings(Ranking()["Name"]), std::vector<std::string>{"Player_generated"});
    // Twelve letters are accepted, while HostileRequestTest has thirteen refused; together they
    // pin the limit for Latin letters from both sides.
    ASSERT_EQ(PostForm("/modifyName", {{"id", "ANDROID-b"}, {"playerName", "abcdefghijkl"}}), 200);
    EXPECT_EQ(Strings(Ranking()["Name"]), std::vector<std::string>{"abcdefghijkl"});
}

TEST_P(RankingTest, OnlyTheAskerSeesTheirOwnIdInTheClear) {
    const std::vector<std::string> ids = {"ANDROID-x", "ANDROID-y", "ANDROID-z"};
    for (std::size_t i = 0; i < ids.size(); ++i) {
        // Distances of 300, 200 and 100 rank the players in the order of ids, so the lists below
        // can be compared index by index.
        ASSERT_EQ(Upload(ids[i], "P" + std::to_string(i), static_cast<long long>(300 - i * 100)),
                  200);
    }
    // Uses the fixture's key, so the expected public ids can be computed here instead of being
    // taken from the server's answer.
    const SkardenServer::IdHasher hasher(IdKey);
    std::vector<std::string> opaque;
    for (const std::string& id : ids) {
        opaque.push_back(hasher.PublicId(id));
        // A public id is 64 lowercase hexadecimal digits, whatever the length of the player id it
        // stands for.
        EXPECT_EQ(opaque.back().size(), 64u);
        EXPECT_EQ(opaque.back().find_first_not_of("0123456789abcdef"), std::string::npos);
    }

    EXPECT_EQ(Strings(Ranking()["Id"]), opaque);
    EXPECT_EQ(Strings(Ranking("ANDROID-y")["Id"]),
              (std::vector<std::string>{opaque[0], "ANDROID-y", opaque[2]}));
    // An asker who is not on the board gets the same list as one who gives no id.
    EXPECT_EQ(Strings(Ranking("ANDROID-unranked")["Id"]), opaque);
    // The asker's own answer is never handed to another.
    EXPECT_EQ(Strings(Ranking()["Id"]), opaque);
    // An opaque id is not a key to anything.
    httplib::Result detail = Game().Post("/getDetailInfo", httplib::Params{{"key", opaque[0]}});
    // The first public id belongs to a stored player, so the 404 shows that the lookup accepts the
    // raw id only.
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->status, 404);
}

TEST_P(RankingTest, DetailInfoAnswersThePlayerRecord) {
    ASSERT_EQ(Upload("ANDROID-d", "Player_d", 1234), 200);
    httplib::Result found = Game().Post("/getDetailInfo", httplib::Params{{"key", "ANDROID-d"}});
    ASSERT_TRUE(found);
    ASSERT_EQ(found->status, 200);
    // Comparing whole objects also rejects extra fields. Distance is a number here, unlike the
    // score strings in the ranking.
    EXPECT_EQ(nlohmann::json::parse(found->body),
              (nlohmann::json{{"Id", "ANDROID-d"}, {"Name", "Player_d"}, {"Distance", 1234}}));
    httplib::Result missing = Game().Post("/getDetailInfo", httplib::Params{{"key", "ANDROID-e"}});
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
}

TEST_P(RankingTest, LogInAndOutAreAnsweredForEveryChannel) {
    // Each platform name must be accepted by both routes. HostileRequestTest covers a platform
    // value outside this list being refused.
    for (const char* platform :
         {"None", "IOS", "AndroidDomestic", "Vivo", "Oppo", "AndroidForeign", "Mi"}) {
        EXPECT_EQ(PostForm("/logIn", {{"platform", platform}, {"id", "ANDROID-l"}}), 200)
            << platform;
        EXPECT_EQ(PostForm("/logOut", {{"platform", platform}, {"id", "ANDROID-l"}}), 200)
            << platform;
    }
    // A session alone does not put anyone on the board.
    EXPECT_TRUE(Ranking()["Id"].empty());
}

// Brackets the server's reading between two local ones. All three count whole seconds, so the
// answer may equal either bound when they fall within the same second.
TEST_P(RankingTest, ServerTimeIsSecondsSince1970) {
    const auto now = [] {
        return std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
    const long long before = now();
    httplib::Result result = Game().Get("/serverTime");
    const long long after = now();
    ASSERT_TRUE(result);
    ASSERT_EQ(result->status, 200);
    ASSERT_FALSE(result->body.empty());
    // Checked before the conversion because stoll would accept leading spaces or a sign and ignore
    // trailing text.
    EXPECT_EQ(result->body.find_first_not_of("0123456789"), std::string::npos) << result->body;
    const long long seconds = std::stoll(result->body);
    EXPECT_GE(seconds, before);
    EXPECT_LE(seconds, after);
}

TEST_P(RankingTest, ARestartedServerLosesNothing) {
    ASSERT_EQ(Upload("ANDROID-r1", "Player_r1", 800), 200);
    ASSERT_EQ(Upload("ANDROID-r2", "Player_r2", 900), 200);
    ASSERT_EQ(PostForm("/modifyName", {{"id", "ANDROID-r1"}, {"playerName", "Renamed"}}), 200);
    // The first item has no file name and is a plain field; the second has one and is sent as a
    // file.
    httplib::Result upload = Feedback().Post(
        "/uploadLog", httplib::MultipartFormDataItems{{"Player", "ANDROID-r1", "", ""},
                                                      {"Log.txt", "log lines", "Log.txt", ""}});
    ASSERT_TRUE(upload);
    ASSERT_EQ(upload->status, 200);
    const std::vector<std::string> ids = {"ANDROID-r1", "ANDROID-r2"};
    const std::string before = Snapshot(ids);

    // The snapshot taken before is compared with one from the new server, so the data must have
    // come back from the store and not from the old server's memory.
    Restart();
    EXPECT_EQ(Snapshot(ids), before);
    EXPECT_EQ(Strings(Ranking()["Name"]), (std::vector<std::string>{"Player_r2", "Renamed"}));
    // Writes keep working on the new server.
    ASSERT_EQ(Upload("ANDROID-r1", "Renamed", 1000), 200);
    EXPECT_EQ(Strings(Ranking()["Score"]), (std::vector<std::string>{"1000", "900"}));
}

// An upload that got no answer may or may not have been stored, so the test makes no claim about
// it. Only answered uploads are looked up after the restart.
TEST_P(RankingTest, EveryUploadAnsweredWhileTheServerStopsIsKept) {
    // Uploads keep arriving while the server stops: each one answered OK has been stored, and
    // the stop waits for the writes under way before it lets go of anything they answer to.
    constexpr int Clients = 4;
    constexpr int PerClient = 2000;
    std::atomic<int> answered{0};
    // Each thread appends to its own inner vector, and the outer one has its full size before the
    // threads start, so no lock is needed. The main thread reads them only after joining.
    std::vector<std::vector<int>> kept(Clients);
    std::vector<std::thread> clients;
    // Read once before the threads start, so that they do not touch m_Host while it is being
    // stopped.
    const int port = m_Host->GamePort();
    for (int c = 0; c < Clients; ++c) {
        clients.emplace_back([&, c] {
            httplib::Client client("127.0.0.1", port);
            for (int i = 0; i < PerClient; ++i) {
                // Gives each upload a player of its own: client 1 starts at 2000, client 2 at
                // 4000. No later upload can then hide one that was lost.
                const int player = c * PerClient + i;
                const nlohmann::json record = {
                    {"Id", PlayerId(player)}, {"Name", "Player_stop"}, {"Distance", player + 1}};
                httplib::Result result = client.Post(
                    "/uploadData",
                    httplib::Params{{"uploadData", record.dump()}, {"versionCode", "1.0.3"}});
                // A failed request is the expected way for a client to finish, as the server goes
                // away under it.
                if (!result) {
                    return;  // the server has stopped
                }
                EXPECT_EQ(result->status, 200);
                kept[static_cast<std::size_t>(c)].push_back(player);
                ++answered;
            }
        });
    }
    // Waits for 16 answers in all, not four from each client, so that the stop falls among uploads
    // in progress and there is something to look up afterwards.
    while (answered < 4 * Clients) {
        std::this_thread::yield();
    }
    m_Host->Stop();
    for (std::thread& client : clients) {
        client.join();
    }

    Restart();
    for (const std::vector<int>& players : kept) {
        for (int player : players) {
            httplib::Result found =
                Game().Post("/getDetailInfo", httplib::Params{{"key", PlayerId(player)}});
            ASSERT_TRUE(found);
            ASSERT_EQ(found->status, 200) << PlayerId(player);
            // The distance is player + 1, so a record stored under the wrong id would show up as
            // well as a missing one.
            EXPECT_EQ(nlohmann::json::parse(found->body)["Distance"], player + 1);
        }
    }
}

// The quotes, comment marks and command words must come back unchanged as ids and names, and the
// other player must still be there afterwards.
TEST_P(RankingTest, SqlAndCommandTextIsStoredAsPlainData) {
    ASSERT_EQ(Upload("ANDROID-safe", "Player_safe", 100), 200);
    const std::string id = "x'); DROP TABLE players; --";
    const std::string name = "\" OR 1=1 -- FLUSHALL\r";  // control character: refused
    // The carriage return is what gets this name refused. The name tried next also holds a quote
    // and command text but no control character, and is accepted.
    EXPECT_EQ(Upload(id, name, 50), 400);
    const std::string plainName = "'; DEL *";
    ASSERT_EQ(Upload(id, plainName, 50), 200);
    ASSERT_EQ(PostForm("/modifyName", {{"id", "ANDROID-safe"}, {"playerName", "'--;"}}), 200);

    // Asks as the player with the odd id, so that id comes back in the clear. It ranks second,
    // with 50 against 100.
    const nlohmann::json ranking = Ranking(id);
    EXPECT_EQ(
        Strings(ranking["Id"]),
        (std::vector<std::string>{SkardenServer::IdHasher(IdKey).PublicId("ANDROID-safe"), id}));
    EXPECT_EQ(Strings(ranking["Name"]), (std::vector<std::string>{"'--;", plainName}));
}

// A store that goes away is the server's failure: answered 503 and logged as an error, never
// reported as stored.
class StoreOutageTest : public ServerFixture {};

TEST_P(StoreOutageTest, RequestsAreAnswered503AndLogged) {
    ASSERT_EQ(Upload("ANDROID-o", "Player_o", 10), 200);
    // Takes the Redis process away while the game server keeps running, so the loss happens
    // between two requests and not at start.
    m_Redis.reset();
    Testing::LogCapture log;
    // The greater distance matters: it would have to be written, so an answer of 200 would claim
    // something that was not stored.
    EXPECT_EQ(Upload("ANDROID-o", "Player_o", 20), 503);
    EXPECT_EQ(PostForm("/getRankInfo", {{"rankType", "DistanceRank"}}), 503);
    EXPECT_FALSE(log.Errors().empty());
    EXPECT_TRUE(log.Contains("redis store redis://127.0.0.1:"));
}

// A store that sends several commands and stops reading at the first error would leave replies
// waiting on the connection, and the next request would then read those. The requests after the
// key is repaired check that this does not happen.
TEST_P(StoreOutageTest, ARefusedCommandLeavesTheStoreInStep) {
    ASSERT_EQ(Upload("ANDROID-s", "Player_s", 10), 200);
    // The ranking's key holds a value of another type: Redis refuses every command on it.
    const auto raw = [&](const std::vector<std::string>& command) {
        // Opens a connection of its own for each command, so it does not disturb the order of
        // replies on the server's connection.
        redisContext* context = redisConnect("127.0.0.1", m_Redis->Port());
        std::vector<const char*> values;
        std::vector<std::size_t> lengths;
        for (const std::string& argument : command) {
            values.push_back(argument.data());
            lengths.push_back(argument.size());
        }
        // Passing the arguments with their lengths keeps a value that contains spaces as one
        // argument. A single command string would be split at them.
        freeReplyObject(redisCommandArgv(context, static_cast<int>(values.size()), values.data(),
                                         lengths.data()));
        redisFree(context);
    };
    // SET replaces the key whatever its type was, so the ranking entry of ANDROID-s is lost here.
    raw({"SET", SkardenServer::RedisStore::RankKey, "not a sorted set"});
    Testing::LogCapture log;
    EXPECT_EQ(PostForm("/getDetailInfo", {{"key", "ANDROID-s"}}), 503);
    EXPECT_EQ(Upload("ANDROID-t", "Player_t", 20), 503);
    // Removing the key lets the next upload create the ranking afresh with the right type.
    raw({"DEL", SkardenServer::RedisStore::RankKey});
    // Every later answer is its own command's, not one left over from the refused ones.
    ASSERT_EQ(Upload("ANDROID-t", "Player_t", 30), 200);
    httplib::Result found = Game().Post("/getDetailInfo", httplib::Params{{"key", "ANDROID-t"}});
    ASSERT_TRUE(found);
    ASSERT_EQ(found->status, 200);
    EXPECT_EQ(nlohmann::json::parse(found->body),
              (nlohmann::json{{"Id", "ANDROID-t"}, {"Name", "Player_t"}, {"Distance", 30}}));
    // Only the later player is listed, because the SET above discarded the earlier one's entry and
    // nothing has uploaded for that player since.
    EXPECT_EQ(Strings(Ranking()["Name"]), std::vector<std::string>{"Player_t"});
}

// Both tests reach into the Redis process directly, so the SQLite store has no part in them.
INSTANTIATE_TEST_SUITE_P(Stores, StoreOutageTest, ::testing::Values(StoreKind::Redis),
                         Testing::StoreName);

INSTANTIATE_TEST_SUITE_P(Stores, RankingTest,
                         ::testing::Values(StoreKind::Sqlite, StoreKind::Redis),
                         Testing::StoreName);

}  // namespace
