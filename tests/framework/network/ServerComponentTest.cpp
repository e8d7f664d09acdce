/*
 * Checks ServerComponent from configured fields to the bytes it sends and the results it hands
 * back. Address tests build the component from a JSON template; wire tests record raw requests on
 * a loopback server; the others talk to the real servers from the fixture or to ports that refuse
 * or stall. Requests complete only while scene frames run, so each test sends first, then runs
 * frames, then checks. The upload tests add files, a toast hook and a clear hook on top of the
 * same fixture.
 */
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/Template.hpp"
#include "framework/core/EnumTraits.hpp"
#include "framework/network/NetworkComponents.hpp"
#include "server/core/Store.hpp"
#include "tests/engine/net/FrameLoop.hpp"
#include "tests/engine/net/LoopbackServer.hpp"
#include "tests/framework/network/ServerClientFixture.hpp"
#include "tests/support/LogCapture.hpp"

namespace {

using namespace std::chrono_literals;
using QuorvelFramework::Runtime::ServerComponent;
using Testing::LoopbackServer;

enum class Channel { None, AndroidDomestic };

}  // namespace

// A specialization has to be declared in a namespace that encloses the template, so the unnamed
// namespace is closed above and opened again below. Channel remains visible throughout this source
// file.
template <>
struct QuorvelFramework::Runtime::EnumTraits<Channel> {
    static constexpr std::array Values{Channel::None, Channel::AndroidDomestic};
    // Paired with Values by position; the LogIn row below expects "AndroidDomestic" as the
    // platform sent.
    static constexpr std::array<std::string_view, 2> Names{"None", "AndroidDomestic"};
};

namespace {

struct AddressCase {
    // A piece of JSON without its outer braces, pasted into the component's object by the test.
    const char* fields;
    std::string url;
    std::string logUrl;
};

TEST(ServerComponentAddresses, ConfiguredFieldsGiveBothServersAddresses) {
    // The template names its component only by the string "ServerComponent", so the type is
    // registered before a template is instantiated.
    QuorvelFramework::Runtime::RegisterNetworkComponents();
    const std::vector<AddressCase> cases = {
        {R"("UseLocalHost": true, "Port": "8080", "Domain": "https://game.example",
            "LogPort": "8081", "LogDomain": "https://log.example")",
         "http://127.0.0.1:8080", "http://127.0.0.1:8081"},
        {R"("UseLocalHost": false, "Port": "443", "Domain": "https://game.example",
            "LogPort": "8443", "LogDomain": "http://log.example")",
         "https://game.example:443", "http://log.example:8443"},
    };
    for (const AddressCase& test : cases) {
        Engine::Scene scene;
        Engine::Template node(
            "ServerComponentAddresses",
            nlohmann::json::parse(std::string(R"({"name": "Server", "components": [{"type":
                "ServerComponent", )") +
                                  test.fields + "}]}"));
        // Instantiate reports trouble through this count, so a misspelt or rejected field fails
        // here rather than as a puzzling address later.
        int problems = 0;
        Engine::SceneObject* object = node.Instantiate(scene, nullptr, problems);
        ASSERT_EQ(problems, 0) << test.fields;
        const auto* server = object->GetComponent<ServerComponent>();
        ASSERT_NE(server, nullptr);
        EXPECT_EQ(server->Url(), test.url);
        EXPECT_EQ(server->LogUrl(), test.logUrl);
    }
}

// One operation and the exact request expected from it; what labels the row in failure messages.
struct WireCase {
    const char* what;
    std::function<void(ServerComponent&)> send;
    std::string requestLine;
    std::string body;
};

class ServerComponentTest : public Testing::ServerClientFixture {};

TEST_F(ServerComponentTest, EachOperationPostsItsFieldsInOrderToItsPath) {
    // Answers each request with 200 and an empty body, since only what the client sends matters
    // here.
    LoopbackServer stand(LoopbackServer::Behaviour::Answer, LoopbackServer::Response(200, ""));
    UseGamePort(stand.Port());
    // Bodies are form-encoded: a space becomes + and other special or non-ASCII bytes become %XX,
    // so "新 名" is sent as %E6%96%B0+%E5%90%8D. The order of fields is part of the check, and
    // ModifyName sends the id first although it takes the name first. An empty id is left out of
    // the ranking request rather than sent as "id=".
    const std::vector<WireCase> cases = {
        {"LogIn", [](ServerComponent& s) { s.LogIn(Channel::AndroidDomestic, "p 1"); },
         "POST /logIn HTTP/1.1", "platform=AndroidDomestic&id=p+1"},
        {"LogOut", [](ServerComponent& s) { s.LogOut("Vivo", "p1"); }, "POST /logOut HTTP/1.1",
         "platform=Vivo&id=p1"},
        {"UploadData", [](ServerComponent& s) { s.UploadData(R"({"Id":"p1"})"); },
         "POST /uploadData HTTP/1.1", "uploadData=%7B%22Id%22%3A%22p1%22%7D&versionCode=1.0.3"},
        {"GetRankInfo", [](ServerComponent& s) { s.GetRankInfo("DistanceRank", "p1"); },
         "POST /getRankInfo HTTP/1.1", "rankType=DistanceRank&id=p1"},
        {"GetRankInfo, anonymous", [](ServerComponent& s) { s.GetRankInfo("DistanceRank", ""); },
         "POST /getRankInfo HTTP/1.1", "rankType=DistanceRank"},
        {"GetDetailInfo", [](ServerComponent& s) { s.GetDetailInfo("p1"); },
         "POST /getDetailInfo HTTP/1.1", "key=p1"},
        {"ModifyName", [](ServerComponent& s) { s.ModifyName("新 名", "p1"); },
         "POST /modifyName HTTP/1.1", "id=p1&playerName=%E6%96%B0+%E5%90%8D"},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        cases[i].send(*server);
        // Finishing each request before sending the next keeps the recorded order equal to the
        // table order, so seen[i] belongs to cases[i].
        RunUntilQuiet();
        const std::vector<Testing::RawRequest> seen = stand.Requests();
        ASSERT_EQ(seen.size(), i + 1) << cases[i].what;
        EXPECT_EQ(seen[i].RequestLine(), cases[i].requestLine) << cases[i].what;
        EXPECT_EQ(seen[i].body, cases[i].body) << cases[i].what;
        EXPECT_EQ(seen[i].Header("Host"), "127.0.0.1:" + std::to_string(stand.Port()));
    }
}

// The ranking as the real server answers it, through the component.
nlohmann::json Ranking(ServerComponent& server, Engine::Scene& scene, const std::string& asker) {
    int calls = 0;
    nlohmann::json ranking;
    server.GetRankInfo("DistanceRank", asker,
                       [&](const Engine::HttpRequest& request, const std::string& rankType) {
                           ++calls;
                           EXPECT_EQ(rankType, "DistanceRank");
                           EXPECT_TRUE(request.Succeeded()) << request.Error();
                           ranking = nlohmann::json::parse(request.Body());
                       });
    EXPECT_TRUE(Testing::RunFramesUntil(scene, [&] { return calls > 0; }));
    // Extra frames after the first callback give a repeated one the chance to show up in the
    // count.
    Testing::RunFrames(scene, 3);
    EXPECT_EQ(calls, 1);
    return ranking;
}

TEST_F(ServerComponentTest, UploadedBestShowsInTheRankingAndRenameChangesIt) {
    server->UploadData(R"({"Id":"me","Name":"Player_me","Distance":1200})");
    server->UploadData(R"({"Id":"rival","Name":"Rival","Distance":3400})");
    // Both uploads must be complete before the ranking is asked for, or it might lack one of them.
    RunUntilQuiet();

    nlohmann::json ranking = Ranking(*server, scene, "me");
    ASSERT_EQ(ranking["Id"].size(), 2u) << ranking.dump();
    // Id, Name and Score are parallel arrays with the best distance first: 3400 puts Rival at
    // index 0 and 1200 puts the asker at index 1. Scores arrive as strings.
    EXPECT_EQ(ranking["Name"], nlohmann::json({"Rival", "Player_me"}));
    EXPECT_EQ(ranking["Score"], nlohmann::json({"3400", "1200"}));
    EXPECT_EQ(ranking["Id"][1], "me") << "the asker's own id comes back in the clear";
    EXPECT_NE(ranking["Id"][0], "rival") << "everyone else's id is opaque";

    int renamed = 0;
    // Space, & = and + have a meaning in form encoding and the last character is not ASCII, so the
    // name returns unchanged only if it is encoded and decoded correctly.
    const std::string name = "A b&c=d+榜";
    server->ModifyName(name, "me", [&](const Engine::HttpRequest& request) {
        ++renamed;
        EXPECT_TRUE(request.Succeeded()) << request.Error();
    });
    ASSERT_TRUE(Testing::RunFramesUntil(scene, [&] { return renamed > 0; }));
    ranking = Ranking(*server, scene, "me");
    EXPECT_EQ(ranking["Name"][1], name);
    // Checked last, after the frames run by the second ranking request, so a late second callback
    // would be counted too.
    EXPECT_EQ(renamed, 1);
}

// The client keeps its connection to the server and its transfers between requests: an upload
// after the server went down and came back on the same port still arrives.
TEST_F(ServerComponentTest, AnUploadAfterTheServerRestartedStillArrives) {
    Testing::LogCapture log;
    server->UploadData(R"({"Id":"me","Name":"Player_me","Distance":1200})");
    RunUntilQuiet();
    // Read before the reset, because the server object that knows the port is destroyed there.
    const int port = servers->GamePort();
    // The old server has to go first: it holds the port that the new one is about to take.
    servers.reset();
    // Opens the same database and upload folder with the same key, so the new server carries on
    // from the data of the old one.
    servers = std::make_unique<SkardenServer::ServerHost>(
        SkardenServer::OpenStore("sqlite:" + (folder / "server.sqlite").string()),
        "network-test-id-key-0123456789abcdef", folder / "uploads");
    servers->Start({"127.0.0.1", port}, {"127.0.0.1", 0});
    server->UploadData(R"({"Id":"me","Name":"Player_me","Distance":3400})");
    RunUntilQuiet();
    // A failed upload is logged as a warning, so an empty list means that neither upload failed on
    // the client's side. The front() call runs only when the check fails, when the list has an
    // entry.
    EXPECT_TRUE(log.Messages(Engine::LogType::Warning).empty())
        << log.Messages(Engine::LogType::Warning).front();
    const nlohmann::json ranking = Ranking(*server, scene, "me");
    // One score, not two: the longer distance replaced the player's earlier 1200.
    EXPECT_EQ(ranking["Score"], nlohmann::json({"3400"})) << ranking.dump();
}

TEST_F(ServerComponentTest, AgainstAClosedPortRankingStillCompletesOnceAndUploadsAreLogged) {
    UseGamePort(Testing::ClosedLoopbackPort());
    Testing::LogCapture log;
    int calls = 0;
    server->GetRankInfo("WeeklyRank", "me",
                        [&](const Engine::HttpRequest& request, const std::string& rankType) {
                            ++calls;
                            EXPECT_EQ(rankType, "WeeklyRank");
                            EXPECT_TRUE(request.IsNetworkError());
                            EXPECT_FALSE(request.Succeeded());
                        });
    server->GetRankInfo("DistanceRank", "me");  // no callback: allowed
    server->UploadData(R"({"Id":"me","Name":"Player_me","Distance":1})");
    RunUntilQuiet();
    Testing::RunFrames(scene, 3);
    EXPECT_EQ(calls, 1);
    // Three requests failed but only the upload leaves a warning; the ranking requests add none,
    // with or without a callback.
    const auto warnings = log.Messages(Engine::LogType::Warning);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("/uploadData"), std::string::npos) << warnings[0];
}

TEST_F(ServerComponentTest, RenameOnAServerThatNeverAnswersFailsAfterTheTimeOut) {
    LoopbackServer stalled(LoopbackServer::Behaviour::Stall);
    UseGamePort(stalled.Port());
    // Replaces the fixture's five-second limits so that the test waits only a fraction of a second
    // for the time-out.
    client->SetSettings({300ms, 300ms});
    int calls = 0;
    server->ModifyName("Name", "me", [&](const Engine::HttpRequest& request) {
        ++calls;
        EXPECT_FALSE(request.Succeeded());
        EXPECT_NE(request.Error().find("timed out"), std::string::npos) << request.Error();
    });
    ASSERT_TRUE(Testing::RunFramesUntil(scene, [&] { return calls > 0; }));
    // The stalled server saw a single request, so the rename was not sent again after timing out.
    EXPECT_EQ(stalled.Requests().size(), 1u);
    EXPECT_EQ(calls, 1);
}

// The feedback form as the debug component builds it, from files in a temporary save folder.
class UploadLogTest : public ServerComponentTest {
  protected:
    void SetUp() override {
        // Has to run first: it creates the server component on which the hooks are set below.
        ServerComponentTest::SetUp();
        std::filesystem::create_directories(folder / "Save");
        for (const auto& [name, contents] : Files) {
            // The temporary stream is closed at the end of the statement, so the file is complete
            // before a form reads it. Binary mode keeps line ends as they are.
            std::ofstream(folder / "Save" / name, std::ios::binary) << contents;
        }
        // The view is copied into a string, so the stored toast doesn't depend on the caller's
        // text staying alive.
        server->SetToastHook([this](std::string_view text) { toasts.emplace_back(text); });
        server->SetClearLogHook([this] { ++clears; });
    }

    // Builds a new form for each upload, with the text fields first and then the saved files. A
    // file that can't be added fails the test with the reported error.
    Engine::HttpForm FeedbackForm() {
        Engine::HttpForm form;
        form.AddField("Player", "p1");
        form.AddField("VersionCode", server->VersionCode());
        form.AddField("Feedback", "车太慢了");
        for (const auto& [name, contents] : Files) {
            std::string error;
            EXPECT_TRUE(form.AddFile(folder / "Save" / name, error)) << error;
        }
        return form;
    }

    void RunUpload() {
        // Waits for the whole task rather than just the request, so the work UploadLog does after
        // the answer is finished when this returns.
        const Engine::TaskHandle task = host->StartTask(server->UploadLog(FeedbackForm()));
        ASSERT_TRUE(Testing::RunFramesUntil(scene, [&] { return !task.IsRunning(); }));
    }

    // The contents are ones that careless handling would change: mixed line ends, non-ASCII text
    // and a zero byte. The explicit length of 5 is needed because a string built from the literal
    // alone would stop at that zero byte, after two bytes.
    const std::vector<std::pair<std::string, std::string>> Files = {
        {"Log.txt", "2024-01-01 Log started\r\n\n"},
        {"Message.txt", "车太慢了, much too slow"},
        {"SerializableSaveData", std::string("\x1f\x8b\0\x01\xff", 5)},
    };
    std::vector<std::string> toasts;
    int clears = 0;
};

TEST_F(UploadLogTest, ArrivesWithItsThreeAttachmentsAndThanksThePlayer) {
    Testing::LogCapture log;
    RunUpload();

    // The server gives each upload a folder of its own, with the attachments under files and the
    // text fields in fields.json.
    std::vector<std::filesystem::path> uploads;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "uploads")) {
        uploads.push_back(entry.path());
    }
    ASSERT_EQ(uploads.size(), 1u);
    for (const auto& [name, contents] : Files) {
        // Read in binary so that the comparison covers the exact bytes, line ends included.
        std::ifstream in(uploads[0] / "files" / name, std::ios::binary);
        const std::string arrived{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(arrived, contents) << name;
    }
    const nlohmann::json fields = nlohmann::json::parse(std::ifstream(uploads[0] / "fields.json"));
    EXPECT_EQ(fields["Player"], "p1");
    EXPECT_EQ(fields["VersionCode"], "1.0.3");
    EXPECT_EQ(fields["Feedback"], "车太慢了");

    EXPECT_TRUE(log.Contains("上传成功 p1"));
    // One successful upload leads to exactly one toast and one clearing of the log.
    EXPECT_EQ(toasts, std::vector<std::string>{"感谢您的反馈"});
    EXPECT_EQ(clears, 1);

    // Before the toast and the debug component exist, the request is only logged.
    server->SetToastHook({});
    server->SetClearLogHook({});
    RunUpload();
    EXPECT_TRUE(log.Contains("No toast component yet to show \"感谢您的反馈\""));
    EXPECT_TRUE(log.Contains("No debug component yet to clear the collected log"));
    // Still 1 from the first upload: the second one ran without the hook and only logged.
    EXPECT_EQ(clears, 1);
}

TEST_F(UploadLogTest, FailureIsLoggedAndKeepsTheLog) {
    // Moves only the feedback address; the game server's port stays as it was. LogUrl() below then
    // gives the closed address that the error has to name.
    UseFeedbackPort(Testing::ClosedLoopbackPort());
    Testing::LogCapture log;
    RunUpload();
    const auto errors = log.Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("POST " + server->LogUrl() + "/uploadLog"), std::string::npos)
        << errors[0];
    EXPECT_TRUE(toasts.empty());
    // The collected log is cleared only after a successful upload, so after a failure it is still
    // there to be sent again.
    EXPECT_EQ(clears, 0);
}

}  // namespace
