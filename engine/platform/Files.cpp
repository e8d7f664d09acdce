#include "engine/platform/Files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>

namespace Engine::Files {

namespace {

std::string SystemError(const std::string& what, const std::filesystem::path& file) {
    return what + " " + file.string() + ": " + std::strerror(errno);
}

}  // namespace

std::optional<std::string> WriteAtomically(const std::filesystem::path& file,
                                           std::string_view bytes) {
    std::error_code ignored;
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path(), ignored);
    }
    std::filesystem::path temporary = file;
    temporary += ".tmp-" + std::to_string(::getpid());
    int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor < 0) {
        return SystemError("cannot create", temporary);
    }
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t written = ::write(descriptor, data, left);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            std::string error = SystemError("cannot write", temporary);
            ::close(descriptor);
            std::filesystem::remove(temporary, ignored);
            return error;
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    if (::fsync(descriptor) != 0) {
        std::string error = SystemError("cannot flush", temporary);
        ::close(descriptor);
        std::filesystem::remove(temporary, ignored);
        return error;
    }
    ::close(descriptor);
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        std::string error = SystemError("cannot replace", file);
        std::filesystem::remove(temporary, ignored);
        return error;
    }
    // Make the rename itself durable.
    std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    int folderDescriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderDescriptor >= 0) {
        ::fsync(folderDescriptor);
        ::close(folderDescriptor);
    }
    return std::nullopt;
}

std::optional<std::string> ReadAll(const std::filesystem::path& file, std::string* error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        if (error != nullptr) {
            *error = SystemError("cannot open", file);
        }
        return std::nullopt;
    }
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        if (error != nullptr) {
            *error = SystemError("cannot read", file);
        }
        return std::nullopt;
    }
    return content;
}

std::optional<std::filesystem::path> SetAside(const std::filesystem::path& file) {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &utc);
    std::filesystem::path aside = file;
    aside += std::string(".damaged-") + stamp;
    std::error_code error;
    for (int suffix = 1; std::filesystem::exists(aside, error); ++suffix) {
        aside = file;
        aside += std::string(".damaged-") + stamp + "-" + std::to_string(suffix);
    }
    std::filesystem::rename(file, aside, error);
    if (error) {
        return std::nullopt;
    }
    return aside;
}

}  // namespace Engine::Files
