/*
 * Stages each upload under the root and publishes it with one rename. A Pending makes its staging
 * folder when constructed, the caller fills FilesFolder, and Commit adds the fields, flushes
 * everything and renames the folder. Until that rename succeeds, the destructor removes the
 * staging folder. Staging sits directly in the root, next to the final name.
 */
#include "server/core/UploadFolder.hpp"

#include <fcntl.h>
#include <openssl/rand.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace SkardenServer {

namespace {

constexpr const char* IncomingPrefix = ".incoming-";

std::string RandomHex() {
    std::array<unsigned char, 8> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        throw std::runtime_error("no random source for an upload folder name");
    }
    std::string text;
    for (unsigned char byte : bytes) {
        // Two digits and the terminating zero; eight bytes give a 16-digit name part.
        char pair[3];
        std::snprintf(pair, sizeof pair, "%02x", byte);
        text += pair;
    }
    return text;
}

std::string UtcStamp() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    // UTC with fixed-width fields, so folder names sort by time, to the second.
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

// Flushes a file or a folder (its entries) to the disk.
void Sync(const std::filesystem::path& path) {
    // Read-only is enough for fsync, and a folder cannot be opened for writing.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const bool synced = descriptor >= 0 && ::fsync(descriptor) == 0;
    if (descriptor >= 0) {
        ::close(descriptor);
    }
    if (!synced) {
        throw std::runtime_error("cannot flush " + path.string() + " to disk");
    }
}

}  // namespace

UploadFolder::UploadFolder(std::filesystem::path root) : m_Root(std::move(root)) {
    std::error_code error;
    std::filesystem::create_directories(m_Root, error);
    // Tests the result, since create_directories also returns false for a folder that already
    // exists.
    if (!std::filesystem::is_directory(m_Root)) {
        throw std::runtime_error("cannot create upload folder " + m_Root.string() + ": " +
                                 error.message());
    }
    for (const auto& entry : std::filesystem::directory_iterator(m_Root, error)) {
        // Staging folders still in use match as well, so this must run before any Pending exists
        // on the same root.
        if (entry.path().filename().string().starts_with(IncomingPrefix)) {
            std::filesystem::remove_all(entry.path(), error);
        }
    }
}

UploadFolder::Pending::Pending(const std::filesystem::path& root)
    : m_Root(root), m_Staging(root / (IncomingPrefix + RandomHex())), m_Files(m_Staging / "files") {
    std::error_code error;
    // False also when the folder already exists, so two uploads never share one staging folder.
    if (!std::filesystem::create_directories(m_Files, error)) {
        throw std::runtime_error("cannot create " + m_Files.string() + ": " + error.message());
    }
}

UploadFolder::Pending::~Pending() {
    if (!m_Committed) {
        // The overload with an error code keeps a failed removal from throwing out of the
        // destructor.
        std::error_code error;
        std::filesystem::remove_all(m_Staging, error);
    }
}

std::filesystem::path UploadFolder::Pending::Commit(const nlohmann::json& fields) {
    const std::filesystem::path fieldsPath = m_Staging / "fields.json";
    {
        std::ofstream out(fieldsPath, std::ios::binary | std::ios::trunc);
        // Invalid UTF-8 in a field is written as U+FFFD; the default handler would throw.
        out << fields.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
        out.flush();
        if (!out) {
            throw std::runtime_error("cannot write " + fieldsPath.string());
        }
    }
    // Everything is on the disk before the upload is moved into place and answered.
    for (const auto& entry : std::filesystem::directory_iterator(m_Files)) {
        Sync(entry.path());
    }
    Sync(fieldsPath);
    // Flushing a file does not cover its entry in the folder, so the folders are flushed too.
    Sync(m_Files);
    Sync(m_Staging);
    const std::filesystem::path final = m_Root / (UtcStamp() + "-" + RandomHex());
    std::error_code error;
    // A final folder that already holds files makes the rename fail, so an earlier upload is not
    // overwritten.
    std::filesystem::rename(m_Staging, final, error);
    if (error) {
        throw std::runtime_error("cannot move upload to " + final.string() + ": " +
                                 error.message());
    }
    m_Committed = true;
    // The rename changes the root's entries, so it lasts only once the root is flushed.
    Sync(m_Root);
    return final;
}

}  // namespace SkardenServer
