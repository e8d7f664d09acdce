/*
 * Runs each test against a fresh server over one of two stores, chosen by the test parameter.
 * SetUp starts the private Redis if it is wanted and then goes through Restart, which opens the
 * store and binds the ports; a test can call Restart again to see what survives. The request
 * helpers make a new client for each request from the host's current port, so they keep working
 * after a restart. Snapshot combines server answers with the upload folder's listing into one text
 * that can be compared before and after.
 */
#include "tests/server/ServerFixture.hpp"

#include <algorithm>

#include "server/core/Store.hpp"

namespace Testing {

std::string StoreName(const ::testing::TestParamInfo<StoreKind>& info) {
    return info.param == StoreKind::Sqlite ? "Sqlite" : "Redis";
}

void PrintTo(StoreKind kind, std::ostream* out) {
    *out << (kind == StoreKind::Sqlite ? "Sqlite" : "Redis");
}

void ServerFixture::SetUp() {
    m_UploadDir = m_Folder / "uploads";
    if (GetParam() == StoreKind::Redis) {
        try {
            m_Redis = std::make_unique<RedisProcess>();
        } catch (const std::exception& error) {
            // FAIL returns from SetUp, so Restart is skipped; googletest then skips the test body
            // but still calls TearDown, which copes with the null pointers.
            FAIL() << error.what();
        }
    }
    Restart();
}

void ServerFixture::TearDown() {
    // The host goes first because its store may be using the Redis that the next line shuts down.
    m_Host.reset();
    m_Redis.reset();
}

void ServerFixture::Restart() {
    // Without this reset, make_unique would open the second store while the first host still ran,
    // as assignment destroys the old one last.
    m_Host.reset();
    m_Host = std::make_unique<SkardenServer::ServerHost>(SkardenServer::OpenStore(StoreLocation()),
                                                         IdKey, m_UploadDir);
    m_Host->Start({"127.0.0.1", 0}, {"127.0.0.1", 0});
}

std::string ServerFixture::StoreLocation() const {
    return m_Redis ? m_Redis->Address() : "sqlite:" + (m_Folder / "server.sqlite").string();
}

httplib::Client ServerFixture::Game() const {
    httplib::Client client("127.0.0.1", m_Host->GamePort());
    client.set_tcp_nodelay(true);
    return client;
}

httplib::Client ServerFixture::Feedback() const {
    httplib::Client client("127.0.0.1", m_Host->FeedbackPort());
    client.set_tcp_nodelay(true);
    return client;
}

int ServerFixture::PostForm(const std::string& path, const httplib::Params& fields) {
    httplib::Result result = Game().Post(path, fields);
    return result ? result->status : -1;
}

int ServerFixture::Upload(const std::string& id, const std::string& name, long long distance) {
    const nlohmann::json record = {{"Id", id}, {"Name", name}, {"Distance", distance}};
    return PostForm("/uploadData", {{"uploadData", record.dump()}, {"versionCode", "1.0.3"}});
}

nlohmann::json ServerFixture::Ranking(const std::string& asker) {
    httplib::Params fields{{"rankType", "DistanceRank"}};
    if (!asker.empty()) {
        fields.emplace("id", asker);
    }
    httplib::Result result = Game().Post("/getRankInfo", fields);
    if (!result || result->status != 200) {
        ADD_FAILURE() << "ranking request failed";
        return nlohmann::json();
    }
    return nlohmann::json::parse(result->body);
}

std::string ServerFixture::Snapshot(const std::vector<std::string>& ids) {
    std::string snapshot = Ranking().dump() + "\n";
    for (const std::string& id : ids) {
        httplib::Result result = Game().Post("/getDetailInfo", httplib::Params{{"key", id}});
        snapshot += (result ? std::to_string(result->status) + " " + result->body : "none") + "\n";
    }
    std::vector<std::string> listing;
    // The recursive iterator throws on a missing folder.
    if (std::filesystem::exists(m_UploadDir)) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_UploadDir)) {
            listing.push_back(entry.path().lexically_relative(m_UploadDir).string() +
                              (entry.is_regular_file() ? " " + std::to_string(entry.file_size())
                                                       : std::string("/")));
        }
    }
    // Directory iteration has no fixed order, so equal folders need sorting to give equal text.
    std::sort(listing.begin(), listing.end());
    for (const std::string& line : listing) {
        snapshot += line + "\n";
    }
    return snapshot;
}

}  // namespace Testing
