/*
 * Sends the game server a table of malformed, oversized or out-of-range requests and checks that
 * each is refused without changing what is stored. The first test uploads two players, takes a
 * snapshot, then sends the cases in turn and compares the snapshot after each one, so a change is
 * blamed on the case that caused it. A second test covers a body of undeclared length, which the
 * table cannot express because its bodies are plain strings. Both tests run once against each kind
 * of store.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <memory>
#include <string>
#include <vector>

#include "server/core/GameRoutes.hpp"
#include "tests/server/ServerFixture.hpp"
#include "tests/support/LogCapture.hpp"

namespace {

using Testing::ServerFixture;
using Testing::StoreKind;

// One row of the table. The member what only labels failures, and an empty contentType means that
// no Content-Type header is set at all. The path and body go out as written, so percent escapes
// must already be in the text.
struct HostileRequest {
    const char* what;
    std::string method;
    std::string path;
    std::string contentType;
    std::string body;
    int status;
};

// Splices the distance in as raw text, without quoting or checking it, so a case can send
// something that is not valid JSON. For example, NaN gives "Distance":NaN, while an argument that
// carries its own quotes gives "Distance":"100", a string instead of a number.
std::string UploadBody(const std::string& distance) {
    return R"(uploadData={"Id":"ANDROID-3","Name":"Player_3","Distance":)" + distance + "}";
}

// Builds the rows at run time because some bodies are derived from the server's own limits: one
// character past maxField, or MaxDistance + 1. Those rows follow the limits when they change,
// while the lengths written out here, such as 13 letters or an id of 129, must be changed by hand.
// For the body limit the "uploadData=" prefix is what pushes a value of maxBody characters over
// it.
std::vector<HostileRequest> HostileRequests() {
    const std::string form = "application/x-www-form-urlencoded";
    std::vector<HostileRequest> cases = {
        {"unknown path", "POST", "/dropTable", form, "id=ANDROID-1", 404},
        {"GET of a POST path", "GET", "/uploadData", "", "", 405},
        {"PUT of a POST path", "PUT", "/getRankInfo", form, "rankType=DistanceRank", 405},
        {"DELETE of a POST path", "DELETE", "/modifyName", form, "id=ANDROID-1", 405},
        {"POST of the GET path", "POST", "/serverTime", form, "", 405},
        {"JSON body", "POST", "/uploadData", "application/json",
         R"({"Id":"ANDROID-3","Name":"N","Distance":5})", 415},
        {"body over the limit", "POST", "/uploadData", form,
         "uploadData=" + std::string(SkardenServer::GameFormLimits.maxBody, 'a'), 413},
        {"field over the limit", "POST", "/modifyName", form,
         "id=ANDROID-1&playerName=" + std::string(SkardenServer::GameFormLimits.maxField + 1, 'a'),
         413},
        {"broken percent escape", "POST", "/modifyName", form, "id=%G1&playerName=x", 400},
        {"cut percent escape", "POST", "/modifyName", form, "id=ANDROID-1&playerName=x%4", 400},
        {"unexpected field", "POST", "/modifyName", form, "id=ANDROID-1&playerName=x&admin=1", 400},
        {"field given twice", "POST", "/modifyName", form, "id=ANDROID-1&id=ANDROID-2&playerName=x",
         400},
        {"missing field", "POST", "/modifyName", form, "id=ANDROID-1", 400},
        {"empty form", "POST", "/getRankInfo", form, "", 400},
        {"id not UTF-8", "POST", "/modifyName", form, "id=%FF%FE&playerName=x", 400},
        {"name overlong UTF-8", "POST", "/modifyName", form, "id=ANDROID-1&playerName=%C0%AF", 400},
        {"surrogate in uploaded name", "POST", "/uploadData", form,
         R"(uploadData={"Id":"ANDROID-3","Name":"%ED%A0%80","Distance":5})", 400},
        {"empty id", "POST", "/modifyName", form, "id=&playerName=x", 400},
        {"id too long", "POST", "/modifyName", form,
         "id=" + std::string(129, 'i') + "&playerName=x", 400},
        {"id with a line break", "POST", "/logIn", form, "platform=IOS&id=ANDROID-1%0D%0AX: y",
         400},
        {"rename of 13", "POST", "/modifyName", form, "id=ANDROID-1&playerName=abcdefghijklm", 400},
        {"rename of seven Chinese characters", "POST", "/modifyName", form,
         "id=ANDROID-1&playerName=" +
             [] {
                 // Each round adds one character as three escaped bytes, so the decoded name has 7
                 // characters and 21 bytes. RankingTest has a name of 12 Latin letters accepted,
                 // so a plain count of characters up to 12 would let this one through.
                 std::string name;
                 for (int i = 0; i < 7; ++i) {
                     name += "%E4%B8%AD";
                 }
                 return name;
             }(),
         400},
        {"empty rename", "POST", "/modifyName", form, "id=ANDROID-1&playerName=", 400},
        {"right-to-left override in a name", "POST", "/modifyName", form,
         "id=ANDROID-1&playerName=a%E2%80%AEb", 400},
        {"zero-width space in an uploaded name", "POST", "/uploadData", form,
         R"(uploadData={"Id":"ANDROID-3","Name":"Player%E2%80%8B3","Distance":5})", 400},
        {"control character in a name", "POST", "/modifyName", form,
         "id=ANDROID-1&playerName=a%0Ab", 400},
        {"negative distance", "POST", "/uploadData", form, UploadBody("-1"), 400},
        {"fractional distance", "POST", "/uploadData", form, UploadBody("1.5"), 400},
        {"distance as text", "POST", "/uploadData", form, UploadBody("\"100\""), 400},
        {"distance null", "POST", "/uploadData", form, UploadBody("null"), 400},
        {"absurd distance", "POST", "/uploadData", form,
         UploadBody(std::to_string(SkardenServer::MaxDistance + 1)), 400},
        {"distance past int64", "POST", "/uploadData", form, UploadBody("18446744073709551616"),
         400},
        {"huge float distance", "POST", "/uploadData", form, UploadBody("1e300"), 400},
        {"overflowing float distance", "POST", "/uploadData", form, UploadBody("1e400"), 400},
        {"NaN distance", "POST", "/uploadData", form, UploadBody("NaN"), 400},
        {"infinite distance", "POST", "/uploadData", form, UploadBody("Infinity"), 400},
        {"no distance", "POST", "/uploadData", form,
         R"(uploadData={"Id":"ANDROID-3","Name":"Player_3"})", 400},
        {"uploadData not JSON", "POST", "/uploadData", form, "uploadData=garbage", 400},
        {"uploadData an array", "POST", "/uploadData", form, "uploadData=[1,2]", 400},
        {"numeric Id", "POST", "/uploadData", form,
         R"(uploadData={"Id":3,"Name":"Player_3","Distance":5})", 400},
        {"empty uploaded name", "POST", "/uploadData", form,
         R"(uploadData={"Id":"ANDROID-3","Name":"","Distance":5})", 400},
        {"SQL in rankType", "POST", "/getRankInfo", form, "rankType=DistanceRank' OR '1'='1", 400},
        {"SQL in platform", "POST", "/logIn", form,
         "platform=IOS'; DROP TABLE sessions; --&id=ANDROID-1", 400},
        {"detail key not UTF-8", "POST", "/getDetailInfo", form, "key=%80", 400},
        {"multipart without boundary", "POST", "/getRankInfo", "multipart/form-data",
         "rankType=DistanceRank", 400},
        {"multipart cut short", "POST", "/getRankInfo", "multipart/form-data; boundary=XyZ",
         "--XyZ\r\nContent-Disposition: form-data; name=\"rankType\"\r\n\r\nDistance", 400},
        {"file part on the game server", "POST", "/uploadData", "multipart/form-data; boundary=XyZ",
         "--XyZ\r\nContent-Disposition: form-data; name=\"uploadData\"; filename=\"a.json\"\r\n\r\n"
         "{}\r\n--XyZ--\r\n",
         400},
    };
    return cases;
}

class HostileRequestTest : public ServerFixture {};

// The rows share one server and one snapshot. A failed EXPECT lets the remaining rows run, but a
// failed ASSERT ends the test.
TEST_P(HostileRequestTest, EachIsRefusedWithAReasonAndChangesNothing) {
    ASSERT_EQ(Upload("ANDROID-1", "Player_1", 1000), 200);
    ASSERT_EQ(Upload("ANDROID-2", "Player_2", 2000), 200);
    // ANDROID-3 is not uploaded beforehand. It is listed because many refused uploads name it, so
    // the comparison also looks at the player they would have created.
    const std::vector<std::string> ids = {"ANDROID-1", "ANDROID-2", "ANDROID-3"};
    const std::string before = Snapshot(ids);

    for (const HostileRequest& hostile : HostileRequests()) {
        SCOPED_TRACE(hostile.what);
        // A new capture for each row keeps the count of warnings below to this one request. It is
        // held by pointer so that it can be ended before the snapshot is taken.
        auto log = std::make_unique<Testing::LogCapture>();
        httplib::Request request;
        request.method = hostile.method;
        request.path = hostile.path;
        request.body = hostile.body;
        // The GET row has neither a type nor a body, so it goes out without the header instead of
        // with an empty one.
        if (!hostile.contentType.empty()) {
            request.set_header("Content-Type", hostile.contentType);
        }
        // The request is built by hand and passed to send because the method comes from the table.
        // Get and Post would each fix it.
        httplib::Client client = Game();
        httplib::Result result = client.send(request);
        // Without an answer there is no response to look at, so the test has to stop here before
        // result is dereferenced.
        ASSERT_TRUE(result) << httplib::to_string(result.error());
        EXPECT_EQ(result->status, hostile.status) << result->body;
        EXPECT_FALSE(result->body.empty());
        // A refusal is logged exactly once and as a warning. An error entry would mean that the
        // server took a bad request for a failure of its own.
        EXPECT_EQ(log->Messages(Engine::LogType::Warning).size(), 1u);
        EXPECT_TRUE(log->Errors().empty());
        log.reset();  // the snapshot's own look-ups log too
        // Compared inside the loop, after each row. A single comparison at the end could not tell
        // which request had changed the data.
        EXPECT_EQ(Snapshot(ids), before);
    }
}

// The form itself is a valid ranking request, so the missing length is the only ground for
// refusing it.
TEST_P(HostileRequestTest, ABodyWithoutADeclaredLengthIsRefused) {
    Testing::LogCapture log;
    // Post is given a content provider without a size, so httplib sends the body in chunks and no
    // Content-Length header.
    httplib::Result result = Game().Post(
        "/getRankInfo",
        [](std::size_t, httplib::DataSink& sink) {
            // One call delivers the whole body, and done marks its end. Without done the client
            // would keep asking the provider for more.
            const std::string body = "rankType=DistanceRank";
            sink.write(body.data(), body.size());
            sink.done();
            return true;
        },
        "application/x-www-form-urlencoded");
    // The server may answer and close before the client has finished sending, so the client
    // sees either the answer or a reset connection; the refusal is logged either way.
    if (result) {
        // Checked only when an answer came through. The log check below is the one that has to
        // hold in either case.
        EXPECT_EQ(result->status, 411);
    }
    // The client can return before the server has written its log entry, so this polls for up to
    // 100 × 10 ms, about one second, and stops as soon as the entry appears.
    for (int wait = 0; wait < 100 && !log.Contains("411"); ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(log.Contains("411"));
}

// Runs both tests for each store, since a refusal must look the same whichever one is behind the
// server.
INSTANTIATE_TEST_SUITE_P(Stores, HostileRequestTest,
                         ::testing::Values(StoreKind::Sqlite, StoreKind::Redis),
                         Testing::StoreName);

}  // namespace
