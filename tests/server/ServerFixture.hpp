#pragma once

#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/core/ServerHost.hpp"
#include "tests/server/RedisProcess.hpp"
#include "tests/support/TempDir.hpp"

namespace Testing {

enum class StoreKind { Sqlite, Redis };

std::string StoreName(const ::testing::TestParamInfo<StoreKind>& info);
void PrintTo(StoreKind kind, std::ostream* out);

// The real server in this process on free loopback ports, over SQLite in a temporary folder
// or over a private Redis, with uploads in the same temporary folder.
class ServerFixture : public ::testing::TestWithParam<StoreKind> {
  protected:
    static constexpr const char* IdKey = "fixture-id-key-0123456789abcdef";

    void SetUp() override;
    void TearDown() override;

    // Stop the server and start a new one, with a new store object, on the same data.
    void Restart();

    httplib::Client Game() const;
    httplib::Client Feedback() const;

    // POST a URL-encoded form to the game server; the status, or -1 without an answer.
    int PostForm(const std::string& path, const httplib::Params& fields);
    // Upload one PlayerInfo record; the status.
    int Upload(const std::string& id, const std::string& name, long long distance);
    // The ranking as the asker (empty: anonymous) gets it.
    nlohmann::json Ranking(const std::string& asker = "");

    // Everything a client can see or the feedback server keeps: the ranking, the details of
    // the given ids and the upload folder's listing with file sizes.
    std::string Snapshot(const std::vector<std::string>& ids);

    std::string StoreLocation() const;
    const std::filesystem::path& UploadDir() const { return m_UploadDir; }

    TempDir m_Folder;
    std::filesystem::path m_UploadDir;
    std::unique_ptr<RedisProcess> m_Redis;
    std::unique_ptr<SkardenServer::ServerHost> m_Host;
};

}  // namespace Testing
