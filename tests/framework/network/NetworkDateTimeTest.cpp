/*
 * Checks how the client turns the server's /serverTime answer into a date, and what it reports
 * when that fails. Each test sends its request through Ask, which runs scene frames until the
 * callback arrives. The first test uses the real server, the second a loopback server with chosen
 * bodies, and the last a closed port. Because the clock moves while a request runs, current times
 * are checked against readings taken before and after it.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/UtilityDateTime.hpp"
#include "framework/network/UtilityNetworkDateTime.hpp"
#include "tests/engine/net/FrameLoop.hpp"
#include "tests/engine/net/LoopbackServer.hpp"
#include "tests/framework/network/ServerClientFixture.hpp"
#include "tests/support/LogCapture.hpp"

namespace {

using QuorvelFramework::Runtime::Utility::DateTime;
using QuorvelFramework::Runtime::Utility::LocalDateTime;
using QuorvelFramework::Runtime::Utility::NetworkDateTime;
using Testing::LoopbackServer;

struct Answer {
    // Counted rather than flagged, so that a second callback shows up.
    int calls = 0;
    bool ok = false;
    LocalDateTime time{};
};

class NetworkDateTimeTest : public Testing::ServerClientFixture {
  protected:
    // Runs the request as a task on host until the callback has come, then three more frames in
    // which a repeated callback would raise the count above 1.
    Answer Ask() {
        Answer answer;
        host->StartTask(NetworkDateTime::Get([&answer](bool ok, LocalDateTime time) {
            ++answer.calls;
            answer.ok = ok;
            answer.time = time;
        }));
        EXPECT_TRUE(Testing::RunFramesUntil(scene, [&] { return answer.calls > 0; }));
        Testing::RunFrames(scene, 3);
        EXPECT_EQ(answer.calls, 1);
        return answer;
    }

    static std::chrono::seconds UtcNow() {
        return std::chrono::duration_cast<std::chrono::seconds>(
            std::chrono::system_clock::now().time_since_epoch());
    }
    // From the same clock the client reads: std::time() follows a coarse clock that can still
    // show the last second for a few milliseconds after the precise one has moved on.
    static std::chrono::seconds LocalNow() {
        const std::time_t now =
            std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
        std::tm local{};
        localtime_r(&now, &local);
        // tm_gmtoff is the local offset from UTC in seconds, so the sum is the local wall time
        // written as a count since 1970. At UTC+8 it adds 28800.
        return std::chrono::seconds(now + local.tm_gmtoff);
    }
    static std::chrono::seconds Seconds(LocalDateTime time) {
        // Cuts to whole seconds so that the value can be compared with the whole-second readings
        // above.
        return std::chrono::floor<std::chrono::seconds>(time.time_since_epoch());
    }
};

TEST_F(NetworkDateTimeTest, RealServerTimeIsShownAtUtcPlusEight) {
    const auto before = UtcNow();
    const Answer answer = Ask();
    const auto after = UtcNow();
    ASSERT_TRUE(answer.ok);
    // The answer is eight hours ahead of UTC, so the offset is taken off before comparing with the
    // UTC readings.
    EXPECT_GE(Seconds(answer.time) - std::chrono::hours(8), before);
    EXPECT_LE(Seconds(answer.time) - std::chrono::hours(8), after);
}

struct BodyCase {
    std::string body;
    std::optional<DateTime> expected;  // none: a failure
};

TEST_F(NetworkDateTimeTest, AnswerBodiesBecomeDatesOrFailures) {
    // Good bodies are Unix seconds shown at UTC+8: 0 becomes 08:00 on 1 January 1970, and
    // 1700000000, which is 22:13:20 UTC on 14 November, falls on the 15th. Blanks around the
    // number are accepted; words, an empty body, negative numbers and values too large for 64 bits
    // are failures.
    const std::vector<BodyCase> cases = {
        {"0", DateTime{1970, 1, 1, 8, 0, 0, 0}},
        {" 86401\r\n", DateTime{1970, 1, 2, 8, 0, 1, 0}},
        {"1700000000", DateTime{2023, 11, 15, 6, 13, 20, 0}},
        {"soon", std::nullopt},
        {"", std::nullopt},
        {"-5", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const BodyCase& test : cases) {
        // A new server for each row starts with no recorded requests, so the count below is
        // exactly one.
        LoopbackServer stand(LoopbackServer::Behaviour::Answer,
                             LoopbackServer::Response(200, test.body));
        UseGamePort(stand.Port());
        Testing::LogCapture log;
        const auto before = LocalNow();
        const Answer answer = Ask();
        ASSERT_EQ(stand.Requests().size(), 1u);
        EXPECT_EQ(stand.Requests()[0].RequestLine(), "GET /serverTime HTTP/1.1");
        EXPECT_EQ(answer.ok, test.expected.has_value()) << test.body;
        if (test.expected) {
            EXPECT_EQ(DateTime::FromDateTime(answer.time), *test.expected) << test.body;
            EXPECT_TRUE(log.Errors().empty()) << test.body;
        } else {
            // A failure still delivers a usable time: the local clock, with ok false and one
            // logged error.
            EXPECT_GE(Seconds(answer.time), before) << test.body;
            EXPECT_LE(Seconds(answer.time), LocalNow()) << test.body;
            EXPECT_EQ(log.Errors().size(), 1u) << test.body;
        }
    }
}

TEST_F(NetworkDateTimeTest, NetworkFailureGivesLocalTimeAndLogsTheError) {
    UseGamePort(Testing::ClosedLoopbackPort());
    Testing::LogCapture log;
    const auto before = LocalNow();
    const Answer answer = Ask();
    EXPECT_FALSE(answer.ok);
    EXPECT_GE(Seconds(answer.time), before);
    EXPECT_LE(Seconds(answer.time), LocalNow());
    const auto errors = log.Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("GET " + server->Url() + "/serverTime"), std::string::npos)
        << errors[0];
}

}  // namespace
