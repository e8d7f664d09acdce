/*
 * Drives the HTTP client against a real server on the loopback address and checks both sides: what
 * the server received and what the request object reports. Requests advance only as the scene's
 * frames run, so a test sends, runs frames until its completion counter rises, and then looks at
 * the result. HttpClientTest supplies the scene, the client and the counting; LoopbackServer
 * answers or stalls as told. Form encoding is tested without a network, and the null transport and
 * the shutdown build scenes of their own.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/net/HttpClient.hpp"
#include "engine/scene/Scene.hpp"
#include "tests/engine/net/FrameLoop.hpp"
#include "tests/engine/net/LoopbackServer.hpp"
#include "tests/support/TempDir.hpp"

namespace {

using namespace std::chrono_literals;
using Testing::LoopbackServer;

// Takes the fields by value so that their strings can be moved into the form; their order is kept.
Engine::HttpForm Form(std::vector<Engine::HttpFormField> fields) {
    Engine::HttpForm form;
    for (auto& field : fields) {
        form.AddField(std::move(field.name), std::move(field.value));
    }
    return form;
}

struct EncodingCase {
    const char* what;
    std::vector<Engine::HttpFormField> fields;
    std::string expected;
};

TEST(HttpForm, UrlEncodesFieldsInOrderAsUtf8) {
    // A space becomes "+", so a real "+" has to become %2B to be told apart. The tilde is escaped
    // as well, as HTML form encoding does, unlike plain URI escaping.
    const std::vector<EncodingCase> cases = {
        {"order kept", {{"z", "1"}, {"a", "2"}}, "z=1&a=2"},
        {"reserved characters", {{"q", "a b&c=d+e%"}}, "q=a+b%26c%3Dd%2Be%25"},
        {"safe marks stay", {{"k", "*-._~/"}}, "k=*-._%7E%2F"},
        {"UTF-8 bytes", {{"name", "榜外"}}, "name=%E6%A6%9C%E5%A4%96"},
        {"empty value", {{"a", ""}, {"b", "x"}}, "a=&b=x"},
        {"encoded names", {{"a b", "1"}}, "a+b=1"},
    };
    for (const EncodingCase& test : cases) {
        EXPECT_EQ(Form(test.fields).UrlEncoded(), test.expected) << test.what;
    }
}

TEST(HttpForm, FilePartIsNamedByTheFileNameWithoutFolder) {
    Testing::TempDir folder;
    std::filesystem::create_directories(folder / "Save");
    // The length is given because the text holds a zero byte, where a plain literal would end: 4
    // letters, CR, LF, the zero and 0xff make 8.
    const std::string bytes("line\r\n\0\xff", 8);
    std::ofstream(folder / "Save" / "Log.txt", std::ios::binary) << bytes;

    Engine::HttpForm form;
    std::string error;
    ASSERT_TRUE(form.AddFile(folder / "Save" / "Log.txt", error)) << error;
    ASSERT_EQ(form.Files().size(), 1u);
    // The field name and the file name are both the last part of the path; "Save" appears in
    // neither.
    EXPECT_EQ(form.Files()[0].name, "Log.txt");
    EXPECT_EQ(form.Files()[0].fileName, "Log.txt");
    EXPECT_EQ(form.Files()[0].contents, bytes);
    EXPECT_TRUE(form.IsMultipart());

    // A file that cannot be read is named in the error and leaves the form as it was, still with
    // one file.
    EXPECT_FALSE(form.AddFile(folder / "Save" / "Missing.txt", error));
    EXPECT_NE(error.find("Missing.txt"), std::string::npos) << error;
    EXPECT_EQ(form.Files().size(), 1u);
}

// A scene with its HTTP client, and a count of completions per request.
class HttpClientTest : public ::testing::Test {
  protected:
    Engine::Scene scene;
    // Refers to a system held by the scene, so it must stay declared after the scene, which is
    // built first.
    Engine::HttpClient& client = scene.AddSystem<Engine::HttpClient>();

    // Send and count the completions; the request and its counter.
    std::pair<std::shared_ptr<const Engine::HttpRequest>, std::shared_ptr<int>> SendCounted(
        Engine::HttpRequest request) {
        // Shared with the completion, which runs after this function has returned; a local integer
        // would be gone by then.
        auto calls = std::make_shared<int>(0);
        auto sent =
            client.Send(std::move(request), [calls](const Engine::HttpRequest&) { ++*calls; });
        return {sent, calls};
    }
};

TEST_F(HttpClientTest, AnswerIsExposedAndCompletesOnceInALaterFrame) {
    // Each extra header brings its own line end, since Response adds only the blank line that
    // closes the head.
    LoopbackServer server(LoopbackServer::Behaviour::Answer,
                          LoopbackServer::Response(200, "hello", "Player: p1\r\nX-Two: a b\r\n"));
    auto [request, calls] =
        SendCounted(Engine::HttpRequest::Post(server.Url() + "/uploadLog", Form({{"a", "1"}})));
    EXPECT_EQ(*calls, 0) << "a completion never runs inside the call that sends";
    EXPECT_FALSE(request->IsDone());
    EXPECT_EQ(client.PendingCount(), 1u);

    ASSERT_TRUE(Testing::RunFramesUntil(scene, [count = calls] { return *count > 0; }));
    // Frames beyond the completion give a second call the chance to show itself.
    Testing::RunFrames(scene, 5);
    EXPECT_EQ(*calls, 1);
    EXPECT_EQ(client.PendingCount(), 0u);
    EXPECT_TRUE(request->Succeeded());
    EXPECT_EQ(request->StatusCode(), 200);
    EXPECT_EQ(request->Body(), "hello");
    // The server sent "Player", so the lookup must ignore case.
    EXPECT_EQ(request->ResponseHeader("player"), "p1");
    EXPECT_EQ(request->ResponseHeader("X-Two"), "a b");
    // A header that did not come is an empty optional, not an empty string.
    EXPECT_FALSE(request->ResponseHeader("Missing").has_value());
    EXPECT_EQ(request->Error(), "");
}

// What one kind of request must look like to the server. Only the start of the content type is
// compared, because a multipart boundary differs from one request to the next.
struct WireCase {
    const char* what;
    bool get;
    bool withFile;
    std::string requestLine;
    std::string contentType;  // its start
};

TEST_F(HttpClientTest, EachKindOfRequestReachesTheWireAsDeclared) {
    const std::vector<WireCase> cases = {
        {"GET", true, false, "GET /serverTime HTTP/1.1", ""},
        {"form", false, false, "POST /serverTime HTTP/1.1", "application/x-www-form-urlencoded"},
        {"multipart", false, true, "POST /serverTime HTTP/1.1", "multipart/form-data; boundary="},
    };
    for (const WireCase& test : cases) {
        // A new server for each case, so its list of requests holds this case alone.
        LoopbackServer server(LoopbackServer::Behaviour::Answer,
                              LoopbackServer::Response(200, "0"));
        Engine::HttpForm form = Form({{"Player", "p1"}, {"Feedback", "short & sweet"}});
        if (test.withFile) {
            // The contents carry a zero byte, hence the explicit length of 3.
            form.AddFileData("Message.txt", "Message.txt", std::string("a\0b", 3));
        }
        // Only a POST takes the form; for a GET it is built and dropped.
        auto request =
            test.get ? Engine::HttpRequest::Get(server.Url() + "/serverTime")
                     : Engine::HttpRequest::Post(server.Url() + "/serverTime", std::move(form));
        auto [sent, calls] = SendCounted(std::move(request));
        ASSERT_TRUE(Testing::RunFramesUntil(scene, [count = calls] { return *count > 0; }))
            << test.what;
        EXPECT_TRUE(sent->Succeeded()) << test.what << ": " << sent->Error();

        const std::vector<Testing::RawRequest> seen = server.Requests();
        ASSERT_EQ(seen.size(), 1u) << test.what;
        const Testing::RawRequest& raw = seen[0];
        EXPECT_EQ(raw.RequestLine(), test.requestLine) << test.what;
        // The server refuses bodies of unknown length, and a wait for "100 Continue" stalls.
        EXPECT_FALSE(raw.Header("Transfer-Encoding").has_value()) << test.what;
        EXPECT_FALSE(raw.Header("Expect").has_value()) << test.what;
        if (test.get) {
            // A GET ends here, as the checks below concern a body.
            EXPECT_EQ(raw.body, "") << test.what;
            continue;
        }
        ASSERT_TRUE(raw.Header("Content-Type").has_value()) << test.what;
        EXPECT_TRUE(raw.Header("Content-Type")->starts_with(test.contentType))
            << test.what << ": " << *raw.Header("Content-Type");
        // The server reads as many body bytes as this header says and takes a missing one as 0, so
        // a POST without it would arrive with an empty body.
        EXPECT_EQ(raw.Header("Content-Length"), std::to_string(raw.body.size())) << test.what;
        if (!test.withFile) {
            EXPECT_EQ(raw.body, "Player=p1&Feedback=short+%26+sweet") << test.what;
            continue;
        }
        // Looks for a whole part from its header to the line end after the value; multipart values
        // stay unescaped, unlike in the URL-encoded form.
        const std::size_t player =
            raw.body.find("Content-Disposition: form-data; name=\"Player\"\r\n\r\np1\r\n");
        const std::size_t feedback = raw.body.find("name=\"Feedback\"\r\n\r\nshort & sweet\r\n");
        const std::size_t file =
            raw.body.find("name=\"Message.txt\"; filename=\"Message.txt\"\r\n");
        ASSERT_NE(player, std::string::npos) << raw.body;
        ASSERT_NE(feedback, std::string::npos) << raw.body;
        ASSERT_NE(file, std::string::npos) << raw.body;
        // The parts keep the order in which the fields were added, with the file last.
        EXPECT_LT(player, feedback);
        EXPECT_LT(feedback, file);
        // The search begins at the file's own header, so it finds that part's contents. The 9
        // characters are the blank line (4), the three bytes with the zero in the middle, and the
        // closing CR LF.
        EXPECT_NE(raw.body.find(std::string("\r\n\r\na\0b\r\n", 9), file), std::string::npos);
    }
}

// One client sends one request after another, so each goes over the transfer the one before
// left: none carries over the method, body, answer or headers of an earlier one.
TEST_F(HttpClientTest, ARequestTakesNothingFromTheOneBeforeIt) {
    // One request in the chain with the answer it gets. Neighbouring steps differ in method, kind
    // of body, answer length or headers, so a leftover from the step before would be seen.
    struct Step {
        const char* what;
        bool get;
        bool withFile;
        std::string answer;
        std::string extraHeaders;
        std::string wireBody;  // the start of what the server must see
    };
    // Far longer than the "ok" that follows, so remains of it in the next body could not go
    // unnoticed.
    const std::string longAnswer(3000, 'x');
    const std::vector<Step> steps = {
        {"multipart", false, true, longAnswer, "Player: p1\r\nX-Two: a b\r\nX-Three: c\r\n", "--"},
        {"form", false, false, "ok", "", "Player=p1&Feedback=short+%26+sweet"},
        {"GET", true, false, "", "X-Two: again\r\n", ""},
        {"form after GET", false, false, "done", "", "Player=p1&Feedback=short+%26+sweet"},
    };
    for (const Step& step : steps) {
        // The server is replaced at each step while the client lives on, so whatever carried over
        // would come from the client.
        LoopbackServer server(LoopbackServer::Behaviour::Answer,
                              LoopbackServer::Response(200, step.answer, step.extraHeaders));
        Engine::HttpForm form = Form({{"Player", "p1"}, {"Feedback", "short & sweet"}});
        if (step.withFile) {
            form.AddFileData("Message.txt", "Message.txt", "hello");
        }
        auto [sent, calls] = SendCounted(
            step.get ? Engine::HttpRequest::Get(server.Url() + "/serverTime")
                     : Engine::HttpRequest::Post(server.Url() + "/serverTime", std::move(form)));
        ASSERT_TRUE(Testing::RunFramesUntil(scene, [count = calls] { return *count > 0; }))
            << step.what;
        EXPECT_TRUE(sent->Succeeded()) << step.what << ": " << sent->Error();
        EXPECT_EQ(sent->Body(), step.answer) << step.what;
        // Compares pointers, not text: it holds only for the first step, the one whose answer has
        // the Player and X-Three headers.
        EXPECT_EQ(sent->ResponseHeader("Player").has_value(), step.what == steps[0].what)
            << step.what;
        EXPECT_EQ(sent->ResponseHeader("X-Three").has_value(), step.what == steps[0].what)
            << step.what;
        // X-Two comes in two of the answers: "a b" in the first and "again" in that of the GET.
        // The two steps without extra headers must see none.
        EXPECT_EQ(sent->ResponseHeader("X-Two").value_or(""),
                  step.extraHeaders.empty() ? "" : (step.get ? "again" : "a b"))
            << step.what;

        const std::vector<Testing::RawRequest> seen = server.Requests();
        ASSERT_EQ(seen.size(), 1u) << step.what;
        EXPECT_EQ(seen[0].RequestLine(),
                  std::string(step.get ? "GET" : "POST") + " /serverTime HTTP/1.1")
            << step.what;
        // The multipart body begins with the dashes of its boundary and is checked only that far.
        // The others must match in full, which for the GET means an empty body.
        EXPECT_TRUE(seen[0].body.starts_with(step.wireBody)) << step.what << ": " << seen[0].body;
        if (!step.withFile) {
            EXPECT_EQ(seen[0].body, step.wireBody) << step.what;
        }
    }
}

// A way to fail and the traces it must leave on the request. The URL comes from a function because
// a server's port is known only once it has started; the function also puts that server into the
// caller's pointer, which keeps it alive until the case is over.
struct FailureCase {
    const char* what;
    std::function<std::string(std::unique_ptr<LoopbackServer>&)> url;
    bool networkError;
    int status;
    // Sought anywhere in the message; "onnect" fits both "Connect" and "connect".
    std::string errorPart;
};

TEST_F(HttpClientTest, FailuresCompleteOnceWithAnErrorNamingTheRequest) {
    const std::vector<FailureCase> cases = {
        {"refused",
         [](auto&) { return "http://127.0.0.1:" + std::to_string(Testing::ClosedLoopbackPort()); },
         true, 0, "onnect"},
        {"HTTP error",
         [](auto& server) {
             server = std::make_unique<LoopbackServer>(
                 LoopbackServer::Behaviour::Answer,
                 LoopbackServer::Response(404, "no such path\nmore"));
             return server->Url();
         },
         false, 404, "answered 404: no such path"},
        {"accepted, never answered",
         [](auto& server) {
             server = std::make_unique<LoopbackServer>(LoopbackServer::Behaviour::Stall);
             return server->Url();
         },
         true, 0, "timed out"},
        {"not HTTP", [](auto&) { return std::string("file:///etc"); }, true, 0, "file:///etc"},
    };
    // Short limits let the stalled case end long before RunFramesUntil gives up after 10 seconds.
    client.SetSettings({300ms, 300ms});
    for (const FailureCase& test : cases) {
        std::unique_ptr<LoopbackServer> server;
        const std::string url = test.url(server) + "/getRankInfo";
        auto [request, calls] =
            SendCounted(Engine::HttpRequest::Post(url, Form({{"rankType", "DistanceRank"}})));
        // Even a URL that can be refused on sight must not complete inside the sending call.
        EXPECT_EQ(*calls, 0) << test.what;
        ASSERT_TRUE(Testing::RunFramesUntil(scene, [count = calls] { return *count > 0; }))
            << test.what;
        Testing::RunFrames(scene, 3);
        EXPECT_EQ(*calls, 1) << test.what;
        EXPECT_TRUE(request->IsDone()) << test.what;
        EXPECT_FALSE(request->Succeeded()) << test.what;
        // A 404 is a failure of another sort: the server did answer, so there is a status and no
        // network error. The other three have the status 0.
        EXPECT_EQ(request->IsNetworkError(), test.networkError) << test.what;
        EXPECT_EQ(request->StatusCode(), test.status) << test.what;
        EXPECT_NE(request->Error().find("POST " + url), std::string::npos) << request->Error();
        EXPECT_NE(request->Error().find(test.errorPart), std::string::npos) << request->Error();
    }
}

TEST(HttpTransport, TheNullOneAnswersEveryRequestInTheNextFrameWithNoNetwork) {
    // Both names must lead to the same behaviour: an answer of "no network" from the transport
    // itself.
    for (const char* name : {"null", "wifi"}) {
        SCOPED_TRACE(name);
        Engine::Scene scene;
        auto& client = scene.AddSystem<Engine::HttpClient>(Engine::CreateHttpTransport(name));
        int calls = 0;
        // No server is started for this address; the error text checked below tells the
        // transport's own answer from a refused connection.
        auto request = client.Post("http://127.0.0.1:9/uploadData", Form({{"a", "1"}}),
                                   [&calls](const Engine::HttpRequest&) { ++calls; });
        EXPECT_EQ(calls, 0);
        // Three frames where one is enough, so a repeated completion would raise the count above
        // 1.
        Testing::RunFrames(scene, 3);
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(request->IsNetworkError());
        EXPECT_NE(request->Error().find("no network"), std::string::npos) << request->Error();
    }
    EXPECT_EQ(Engine::CreateHttpTransport("curl")->Name(), "curl");
}

TEST_F(HttpClientTest, RequestTimeOutOverridesTheClientDefault) {
    // The client's settings are left alone here, so the 200 ms come from the request only.
    LoopbackServer server(LoopbackServer::Behaviour::Stall);
    Engine::HttpRequest request = Engine::HttpRequest::Get(server.Url() + "/serverTime");
    request.SetTimeout(200ms);
    auto [sent, calls] = SendCounted(std::move(request));
    ASSERT_TRUE(Testing::RunFramesUntil(scene, [count = calls] { return *count > 0; }));
    EXPECT_NE(sent->Error().find("timed out"), std::string::npos) << sent->Error();
}

// Destroys a scene while its request is still waiting: the request must end as a failure, yet its
// completion must not run, as what it refers to may be going away too.
TEST(HttpClientShutdown, RequestsInFlightEndAsFailuresWithoutTheirCompletions) {
    LoopbackServer server(LoopbackServer::Behaviour::Stall);
    // Held outside the scene's block, so the request can still be read once the scene and its
    // client are gone.
    std::shared_ptr<const Engine::HttpRequest> request;
    bool called = false;
    {
        Engine::Scene scene;
        // No AddSystem comes before this: Of itself brings the client into the scene, and the next
        // check shows that later calls find the same one.
        request = Engine::HttpClient::Of(scene).Get(
            server.Url() + "/serverTime", [&](const Engine::HttpRequest&) { called = true; });
        EXPECT_EQ(&Engine::HttpClient::Of(scene), scene.GetSystem<Engine::HttpClient>());
        // Waits until the server has read the whole request, so it is truly under way when the
        // scene ends.
        ASSERT_TRUE(Testing::RunFramesUntil(scene, [&] { return !server.Requests().empty(); }));
    }
    EXPECT_FALSE(called);
    EXPECT_TRUE(request->IsDone());
    EXPECT_FALSE(request->Succeeded());
    EXPECT_NE(request->Error().find("cancelled"), std::string::npos) << request->Error();
}

}  // namespace
