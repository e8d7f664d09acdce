/*
 * Sends multipart forms to the feedback server and checks both the answer and what ends up on
 * disk. A good upload must get a folder of its own with the attachments and a JSON file of the
 * fields, and a bad one must get the right status and leave nothing in the upload folder. The bad
 * forms come from a table whose size cases are computed from the server's own limits, so they
 * follow when those limits change.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "server/core/FeedbackRoutes.hpp"
#include "tests/server/ServerFixture.hpp"
#include "tests/support/LogCapture.hpp"

namespace {

using Testing::ServerFixture;
using Testing::StoreKind;

// Binary mode keeps the bytes as they are. A file that cannot be opened reads as an empty string,
// so a missing attachment shows up as a failed comparison.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// The feedback server does not touch the ranking store, so SQLite stands for both.
class FeedbackTest : public ServerFixture {
  protected:
    // The order of the entries is unspecified, so tests use the count, or the single entry when
    // there is just one. The iterator throws if the folder does not exist, so it must be there
    // even before the first upload.
    std::vector<std::filesystem::path> Uploads() const {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(UploadDir())) {
            found.push_back(entry.path());
        }
        return found;
    }
};

TEST_P(FeedbackTest, KeepsTheFieldsAndEveryAttachmentAndAnswersWithThePlayer) {
    const std::string log = "2024-01-01 Log started\r\n";
    const std::string message = "车坏了 the car broke, it just stopped after the jump";
    // The zero byte is appended as a single character, because a string built from a literal would
    // stop at it. With the bytes FF and FE, which never occur in UTF-8, this shows that
    // attachments are stored without being treated as text.
    std::string save = "binary";
    save += '\0';
    save += "\xFF\xFE save";
    // Each item is name, content, file name and content type. Those with an empty file name are
    // plain fields, the others are attachments.
    httplib::Result result = Feedback().Post(
        "/uploadLog",
        httplib::MultipartFormDataItems{
            {"Player", "ANDROID-abc", "", ""},
            {"VersionCode", "1.0.3", "", ""},
            {"Feedback", "车坏了 the car broke", "", ""},
            {"Log.txt", log, "Log.txt", "application/octet-stream"},
            {"Message.txt", message, "Message.txt", "application/octet-stream"},
            {"SerializableSaveData", save, "SerializableSaveData", "application/octet-stream"}});
    ASSERT_TRUE(result);
    ASSERT_EQ(result->status, 200) << result->body;
    EXPECT_EQ(result->get_header_value("Player"), "ANDROID-abc");

    const std::vector<std::filesystem::path> uploads = Uploads();
    ASSERT_EQ(uploads.size(), 1u);
    // Kept for the end of the test, where the first upload is read again after the second one has
    // been stored.
    const std::filesystem::path folder = uploads.front();
    EXPECT_EQ(ReadFile(folder / "files" / "Log.txt"), log);
    EXPECT_EQ(ReadFile(folder / "files" / "Message.txt"), message);
    EXPECT_EQ(ReadFile(folder / "files" / "SerializableSaveData"), save);
    const nlohmann::json fields = nlohmann::json::parse(ReadFile(folder / "fields.json"));
    EXPECT_EQ(fields["Player"], "ANDROID-abc");
    EXPECT_EQ(fields["VersionCode"], "1.0.3");
    EXPECT_EQ(fields["Feedback"], "车坏了 the car broke");
    EXPECT_EQ(fields["Files"].size(), 3u);

    // A second upload of the same player is kept beside the first.
    httplib::Result again = Feedback().Post(
        "/uploadLog", httplib::MultipartFormDataItems{{"Player", "ANDROID-abc", "", ""},
                                                      {"Log.txt", "more", "Log.txt", ""}});
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 200);
    EXPECT_EQ(Uploads().size(), 2u);
    // The second upload also carries a Log.txt, with the content "more"; the first one must not be
    // overwritten by it.
    EXPECT_EQ(ReadFile(folder / "files" / "Log.txt"), log);
}

struct HostileUpload {
    const char* what;
    // Most cases include a valid player, so that the refusal comes from the one thing that is
    // wrong and not from a missing player.
    httplib::MultipartFormDataItems items;
    int status;
};

std::vector<HostileUpload> HostileUploads() {
    const httplib::MultipartFormData player{"Player", "ANDROID-abc", "", ""};
    // Builds an attachment whose form name stays the same, so only the file name and the content
    // vary between cases.
    const auto file = [](const std::string& name, std::string content = "data") {
        return httplib::MultipartFormData{"file", std::move(content), name, "text/plain"};
    };
    // Each row breaks one rule. In "Log\xC3.txt" the byte C3 opens a two-byte UTF-8 sequence that
    // the dot cannot complete. The file over the limit is one byte too large, which tests the
    // exact edge and expects 413, while bad names and fields expect 400.
    std::vector<HostileUpload> cases = {
        {"parent folder in the name", {player, file("../escape.txt")}, 400},
        {"absolute path", {player, file("/tmp/owned.txt")}, 400},
        {"folder in the name", {player, file("logs/Log.txt")}, 400},
        {"back-slash folder", {player, file("..\\escape.txt")}, 400},
        {"parent folder itself", {player, file("..")}, 400},
        {"this folder", {player, file(".")}, 400},
        {"hidden name", {player, file(".bashrc")}, 400},
        {"name not UTF-8", {player, file("Log\xC3.txt")}, 400},
        {"name too long", {player, file(std::string(129, 'n'))}, 400},
        {"same name twice", {player, file("Log.txt"), file("Log.txt")}, 400},
        {"file over the limit",
         {player, file("Log.txt", std::string(SkardenServer::FeedbackFormLimits.maxFile + 1, 'x'))},
         413},
        {"no player", {file("Log.txt")}, 400},
        {"player not UTF-8", {{"Player", "ANDROID-\xFF", "", ""}, file("Log.txt")}, 400},
        {"unexpected field", {player, {"Admin", "1", "", ""}}, 400},
        {"empty file name as a field", {player, {"file", "data", "", ""}}, 400},
    };
    HostileUpload tooMany{"too many files", {player}, 413};
    // The loop runs up to and including maxFiles, which makes one file too many. The names differ,
    // so the rule against duplicates is not what refuses them.
    for (std::size_t i = 0; i <= SkardenServer::FeedbackFormLimits.maxFiles; ++i) {
        tooMany.items.push_back(file("File" + std::to_string(i) + ".txt"));
    }
    cases.push_back(tooMany);
    // Each file within its limit, together over the body limit.
    HostileUpload tooLarge{"body over the limit", {player}, 413};
    // One byte below the limit for a single file, so no part can be refused for its own size.
    const std::size_t share = SkardenServer::FeedbackFormLimits.maxFile - 1;
    // Parts are added until their sum passes maxBody. With a share of 9 and a body limit of 20,
    // the totals 0, 9 and 18 each add a part, which gives three parts and 27 bytes.
    for (std::size_t total = 0; total <= SkardenServer::FeedbackFormLimits.maxBody;
         total += share) {
        tooLarge.items.push_back(
            file("Part" + std::to_string(tooLarge.items.size()) + ".bin", std::string(share, 'b')));
    }
    cases.push_back(tooLarge);
    return cases;
}

TEST_P(FeedbackTest, HostileUploadsAreRefusedAndLeaveNothingBehind) {
    for (const HostileUpload& hostile : HostileUploads()) {
        SCOPED_TRACE(hostile.what);
        Testing::LogCapture log;
        httplib::Result result = Feedback().Post("/uploadLog", hostile.items);
        // Even a body that is refused for its size must get a readable answer; a connection
        // dropped in the middle of the upload would fail here.
        ASSERT_TRUE(result) << httplib::to_string(result.error());
        EXPECT_EQ(result->status, hostile.status) << result->body;
        EXPECT_TRUE(log.Contains("feedback server: POST \"/uploadLog\""));
        // Checked after every case, so a leftover is reported under the case that caused it.
        EXPECT_TRUE(Uploads().empty());
    }
    // Uploads() lists only the upload folder, so the fixture's own folder is searched separately
    // for two of the file names used above.
    EXPECT_FALSE(std::filesystem::exists(m_Folder / "owned.txt"));
    EXPECT_FALSE(std::filesystem::exists(m_Folder / "escape.txt"));
}

TEST_P(FeedbackTest, BrokenMultipartBodiesAreRefused) {
    // The first body uses another boundary than its header declares, the second stops before the
    // closing boundary, and the third has a part without valid headers.
    const std::vector<std::pair<std::string, std::string>> bodies = {
        {"multipart/form-data; boundary=Expected",
         "--Other\r\nContent-Disposition: form-data; name=\"Player\"\r\n\r\nANDROID-1\r\n"
         "--Other--\r\n"},
        {"multipart/form-data; boundary=XyZ",
         "--XyZ\r\nContent-Disposition: form-data; name=\"Player\"\r\n\r\nANDROID-1\r\n"
         "--XyZ\r\nContent-Disposition: form-data; name=\"f\"; filename=\"Log.txt\"\r\n\r\n"
         "cut off in the middle"},
        {"multipart/form-data; boundary=XyZ", "--XyZ\r\nno headers here\r\n--XyZ--\r\n"},
    };
    for (const auto& [type, body] : bodies) {
        SCOPED_TRACE(body);
        httplib::Result result = Feedback().Post("/uploadLog", body, type.c_str());
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 400) << result->body;
        EXPECT_TRUE(Uploads().empty());
    }
    httplib::Result get = Feedback().Get("/uploadLog");
    ASSERT_TRUE(get);
    // The path exists but takes no GET, so the answer is 405 and not 404.
    EXPECT_EQ(get->status, 405);
}

// Tests written with TEST_P run only once they are instantiated, so this line is needed even for a
// single store.
INSTANTIATE_TEST_SUITE_P(Stores, FeedbackTest, ::testing::Values(StoreKind::Sqlite),
                         Testing::StoreName);

}  // namespace
