/*
 * Checks which rounds report their distance to the game server, by playing three seeded rounds
 * against a loopback server and reading the requests it received. The session's server component
 * is pointed at that server's port before the first frame. When the player is done, the HTTP
 * client is drained, and only then are the uploads counted and matched with the best distance in
 * the player's lines. FormValue unpacks the posted form so that its JSON can be parsed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/play/AutoPlayer.hpp"
#include "app/play/GameSession.hpp"
#include "engine/core/Random.hpp"
#include "engine/net/HttpClient.hpp"
#include "engine/platform/DataFolder.hpp"
#include "engine/platform/Preferences.hpp"
#include "framework/core/UtilityRandom.hpp"
#include "framework/network/ServerComponent.hpp"
#include "framework/services/SettingComponent.hpp"
#include "tests/engine/net/LoopbackServer.hpp"
#include "tests/support/TempDir.hpp"

namespace {

// Returns the decoded value of a form field. A missing field and an empty one both give an empty
// string.
std::string FormValue(const std::string& body, const std::string& name) {
    const std::string key = name + "=";
    std::size_t start = body.find(key);
    if (start == std::string::npos) {
        return {};
    }
    start += key.size();
    // For the last field find returns npos, and substr cuts the oversized count down to the end of
    // the body.
    std::string encoded = body.substr(start, body.find('&', start) - start);
    std::string value;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        // "%7B" becomes the character 0x7B, "{". The loop's own increment passes the percent sign
        // and the extra 2 its digits. A percent sign without two characters after it is copied as
        // it is.
        if (encoded[i] == '%' && i + 2 < encoded.size()) {
            value += static_cast<char>(std::stoi(encoded.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            value += encoded[i] == '+' ? ' ' : encoded[i];
        }
    }
    return value;
}

// Rounds played through the real program path against a stand-in game server: only a round
// that beats the best distance uploads, once, with the record's id, name and the new best.
TEST(BestDistanceUpload, OnlyANewBestIsUploadedAndOnlyOnce) {
    Testing::LoopbackServer server(Testing::LoopbackServer::Behaviour::Answer,
                                   Testing::LoopbackServer::Response(200, "OK"));
    Testing::TempDir data;
    Skarden::RegisterAllComponents();
    Engine::DataFolder::Use(data.Path());
    QuorvelFramework::Runtime::Utility::Random::SetSeed(5);
    Engine::Random::Shared().SetSeed(5);
    Engine::Preferences store(data / "preferences.json");
    Skarden::GameSession session;
    std::string error;
    ASSERT_TRUE(session.Load("Scenes/Main", error)) << error;
    for (auto* settings :
         session.Scene().FindComponents<QuorvelFramework::Runtime::SettingComponent>()) {
        settings->UseStore(store);
    }
    auto servers = session.Scene().FindComponents<QuorvelFramework::Runtime::ServerComponent>();
    // Exactly one component is expected, so redirecting the first one redirects them all.
    ASSERT_EQ(servers.size(), 1u);
    servers.front()->UseLocalHost = true;
    servers.front()->Port = std::to_string(server.Port());

    // The first round is the tutorial's (graded Perfect); without upgrades the next ones,
    // tapped at random, fall short of it.
    Skarden::AutoPlayOptions options;
    options.rounds = 3;
    options.seed = 5;
    options.buy = Skarden::BuyChoice::None;
    Skarden::AutoPlayer player(options, [](const std::string&) {});
    ASSERT_TRUE(player.Watch(session.Scene()));
    session.Input().SetDriver([&player](Engine::InputState& state, const Engine::Time& time) {
        player.Drive(state, time);
    });
    for (int frame = 0; frame < options.rounds * 3000 && !player.Done(); ++frame) {
        session.App().Step(1.0f / 30.0f);
    }
    ASSERT_TRUE(player.Done());
    auto* client = session.Scene().GetSystem<Engine::HttpClient>();
    ASSERT_NE(client, nullptr);
    // A request may still be under way when the last round ends. Waiting up to five seconds for it
    // makes the count below final.
    ASSERT_TRUE(client->FinishPending(session.Scene(), 5.0f));

    std::vector<nlohmann::json> lines;
    for (const std::string& line : player.Lines()) {
        lines.push_back(nlohmann::json::parse(line));
    }
    ASSERT_EQ(lines.size(), 3u);
    const auto best = lines[0]["best"].get<std::int64_t>();
    // This guards the test's premise: had a later round set a new best, a second upload would be
    // right and the count of one wrong.
    ASSERT_EQ(lines[2]["best"].get<std::int64_t>(), best) << "a later round beat the first";

    std::vector<Testing::RawRequest> uploads;
    for (const Testing::RawRequest& request : server.Requests()) {
        // The space after the path ends the match, so a longer path with the same beginning is not
        // counted. Other requests are ignored.
        if (request.RequestLine().starts_with("POST /uploadData ")) {
            uploads.push_back(request);
        }
    }
    ASSERT_EQ(uploads.size(), 1u);
    // The field holds JSON text inside the form, so it is decoded first and parsed second.
    const auto info = nlohmann::json::parse(FormValue(uploads[0].body, "uploadData"));
    EXPECT_FALSE(info["Id"].get<std::string>().empty());
    EXPECT_TRUE(info.contains("Name"));
    EXPECT_EQ(info["Distance"].get<std::int64_t>(), best);
    EXPECT_EQ(FormValue(uploads[0].body, "versionCode"), "1.0.0");
}

}  // namespace
