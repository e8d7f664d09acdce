/*
 * Plays one round with the real game, then uploads it to a running server in six variants, five
 * that must be refused and one genuine. The replay file is one line of JSON, its header, followed
 * by the rest, and each table row says how to build the uploaded replay and the claimed distance
 * from it. Each upload uses its own player id, so the store shows afterwards which ones got
 * through. The server is given the same game program that made the replay.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/crypto/Crypto.hpp"
#include "server/core/ServerHost.hpp"
#include "server/core/Store.hpp"
#include "tests/support/Command.hpp"
#include "tests/support/TempDir.hpp"

// A server that checks bests, with the real game playing each uploaded replay.
namespace {

// A file that cannot be opened gives an empty string, and parsing the header out of that throws,
// which fails the test.
std::string Slurp(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Base64(const std::string& text) {
    return Engine::Crypto::Base64Encode(
        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// Captureless lambdas convert to these plain function pointers, so the header, known only once the
// game has run, has to reach them as an argument.
struct Upload {
    const char* name;
    // The replay as uploaded (empty: no replay field) and the Distance claimed with it.
    std::string (*replay)(const std::string& real, const nlohmann::json& header);
    std::int64_t (*distance)(const nlohmann::json& header);
    int status;
    const char* reason;  // part of the refusal's text
};

// Claims are whole numbers: a header distance of 1234.9 is claimed as 1234.
std::int64_t Scored(const nlohmann::json& header) {
    return static_cast<std::int64_t>(std::trunc(header["distance"].get<double>()));
}

// The real replay with its header changed.
std::string WithHeader(const std::string& real, const nlohmann::json& header) {
    // The tail starts at the newline itself, so the new header line stays ended and the rest is
    // untouched; text without a newline would make substr throw.
    return header.dump() + real.substr(real.find('\n'));
}

TEST(ReplayVerify, OnlyABestItsReplayPlaysIsRanked) {
    Testing::TempDir folder;
    // A real round, played and kept by the game.
    const Testing::CommandOutcome played = Testing::RunCommand(
        Testing::ShellQuoted(SKARDEN_GAME_PROGRAM) + " --headless --autoplay 1 --seed 5 " +
        "--data-dir " + Testing::ShellQuoted(folder / "game") + " 2>/dev/null");
    ASSERT_EQ(played.code, 0) << played.out;
    const std::string real = Slurp(folder / "game" / "Save" / "Best.replay");
    const nlohmann::json header = nlohmann::json::parse(real.substr(0, real.find('\n')));

    SkardenServer::ServerHost host(
        SkardenServer::OpenStore("sqlite:" + (folder / "server.sqlite").string()),
        "verify-test-id-key-0123456789ab", folder / "uploads", {},
        std::make_unique<SkardenServer::ReplayVerifier>(SKARDEN_GAME_PROGRAM));
    host.Start({"127.0.0.1", 0}, {"127.0.0.1", 0});
    httplib::Client client("127.0.0.1", host.GamePort());
    // An answer may take as long as the game needs to play the replay, so the client waits far
    // beyond httplib's default.
    client.set_read_timeout(std::chrono::seconds(300));

    const Upload uploads[] = {
        {"without a replay",
         [](const std::string&, const nlohmann::json&) { return std::string(); }, Scored, 422,
         "without its replay"},
        {"a forged distance",
         [](const std::string& replay, const nlohmann::json& head) {
             nlohmann::json forged = head;
             // Header and claim both rise by 500 (1234.9 becomes 1734.9, claimed as 1734), so
             // comparing the two finds nothing and the replay has to be played.
             forged["distance"] = head["distance"].get<double>() + 500.0;
             return WithHeader(replay, forged);
         },
         [](const nlohmann::json& head) { return Scored(head) + 500; }, 422, "replays to"},
        {"a distance the replay does not claim",
         [](const std::string& replay, const nlohmann::json&) { return replay; },
         [](const nlohmann::json& head) { return Scored(head) + 1; }, 422, "not the uploaded"},
        {"another game version",
         [](const std::string& replay, const nlohmann::json& head) {
             nlohmann::json other = head;
             other["game"] = "0.9.0";
             return WithHeader(replay, other);
         },
         Scored, 422, "version 0.9.0"},
        {"a truncated replay",
         [](const std::string& replay, const nlohmann::json&) {
             return replay.substr(0, replay.size() / 2);
         },
         Scored, 422, "not readable"},
        {"the true round", [](const std::string& replay, const nlohmann::json&) { return replay; },
         Scored, 200, ""},
    };
    int player = 0;
    for (const Upload& upload : uploads) {
        SCOPED_TRACE(upload.name);
        const std::string id = "player-" + std::to_string(++player);
        const nlohmann::json record = {{"Id", id},
                                       {"Name", "Name" + std::to_string(player)},
                                       {"Distance", upload.distance(header)}};
        httplib::Params form{{"uploadData", record.dump()}, {"versionCode", "1"}};
        if (const std::string replay = upload.replay(real, header); !replay.empty()) {
            form.emplace("replay", Base64(replay));
        }
        const httplib::Result answer = client.Post("/uploadData", form);
        // Ends the test when no answer came, since the checks below dereference it.
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, upload.status) << answer->body;
        EXPECT_NE(answer->body.find(upload.reason), std::string::npos) << answer->body;
        // Only what was accepted is ranked.
        EXPECT_EQ(host.GetStore().Find(id).has_value(), upload.status == 200);
    }
    // One entry from six uploads; the assertion also guards the index below.
    ASSERT_EQ(host.GetStore().Top(49).size(), 1u);
    EXPECT_EQ(host.GetStore().Top(49)[0].distance, Scored(header));
    host.Stop();
}

}  // namespace
