#include "engine/platform/Files.hpp"

#include "engine/platform/Persist.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <string_view>
#include <system_error>
#include <vector>

namespace Engine::Files {

namespace {

std::string SystemError(const std::string& what, const std::filesystem::path& file) {
    return what + " " + file.string() + ": " + std::strerror(errno);
}

// Whether a process of this id may still be writing its temporary file.
bool ProcessRuns(std::string_view digits) {
    if (digits.empty() || digits.size() > 9 ||
        digits.find_first_not_of("0123456789") != std::string_view::npos) {
        return false;
    }
    const pid_t id = static_cast<pid_t>(std::stol(std::string(digits)));
    return id == ::getpid() || ::kill(id, 0) == 0 || errno == EPERM;
}

}  // namespace

void RemoveLeftovers(const std::filesystem::path& file) {
    RemoveLeftovers({file});
}

void RemoveLeftovers(std::initializer_list<std::filesystem::path> filesOfOneFolder) {
    if (filesOfOneFolder.size() == 0) {
        return;
    }
    const std::filesystem::path& first = *filesOfOneFolder.begin();
    const std::filesystem::path folder = first.has_parent_path() ? first.parent_path() : ".";
    std::vector<std::string> names;
    for (const std::filesystem::path& file : filesOfOneFolder) {
        names.push_back(file.filename().string());
    }
    // Best effort, and never a throw: a save goes on whatever the listing meets.
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        const bool stale = std::any_of(names.begin(), names.end(), [&](const std::string& file) {
            const std::string temporary = file + ".tmp-";
            return name == file + ".part" ||
                   (name.starts_with(temporary) &&
                    !ProcessRuns(std::string_view(name).substr(temporary.size())));
        });
        std::error_code ignored;
        if (stale && it->is_regular_file(ignored)) {
            std::filesystem::remove(it->path(), ignored);
        }
    }
}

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
    Persist();
    return std::nullopt;
}

std::optional<std::string> ReadAll(const std::filesystem::path& file, std::string* error) {
    auto fail = [&](const std::string& problem) -> std::optional<std::string> {
        if (error != nullptr) {
            *error = problem;
        }
        return std::nullopt;
    };
    int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        return fail(SystemError("cannot open", file));
    }
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) {
        std::string problem = SystemError("cannot read", file);
        ::close(descriptor);
        return fail(problem);
    }
    if (!S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return fail("cannot read " + file.string() + ": " +
                    (S_ISDIR(status.st_mode) ? "a folder stands where the file belongs"
                                             : "not a regular file"));
    }
    std::string content;
    content.reserve(static_cast<std::size_t>(status.st_size));
    char buffer[64 * 1024];
    for (;;) {
        ssize_t got = ::read(descriptor, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            std::string problem = SystemError("cannot read", file);
            ::close(descriptor);
            return fail(problem);
        }
        if (got == 0) {
            break;
        }
        content.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(descriptor);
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
    Persist();
    return aside;
}

}  // namespace Engine::Files
