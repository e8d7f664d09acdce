/*
 * Writes files by way of a temporary neighbour that is flushed and then renamed into place, and
 * reads, cleans up and sets aside such files. AtomicFile does this in pieces, with its open
 * descriptor as the sign of an unfinished write; WriteAtomically is a single pass through it.
 * WriteAtomicallyKeeping has its own path under a folder lock, so that the old bytes can become
 * the backup. Failures come back as text or an empty result built from errno, which is why
 * messages are worded before any clean-up.
 */
#include "engine/platform/Files.hpp"

#include "engine/platform/Persist.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/file.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <set>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace Engine::Files {

namespace {

// Reads errno, so it must be called straight after the failing call, before anything else can
// change it.
std::string SystemError(const std::string& what, const std::filesystem::path& file) {
    return what + " " + file.string() + ": " + std::strerror(errno);
}

// Whether a process of this id may still be writing its temporary file.
bool ProcessRuns(std::string_view digits) {
    // Nine digits at most keep the number within a 32-bit id, so neither conversion can overflow.
    // A suffix that is no number belongs to no process, and its file counts as stale.
    if (digits.empty() || digits.size() > 9 ||
        digits.find_first_not_of("0123456789") != std::string_view::npos) {
        return false;
    }
    const pid_t id = static_cast<pid_t>(std::stol(std::string(digits)));
    // Signal 0 delivers nothing and only tests whether the process exists; EPERM means that it
    // does but belongs to another user. This process counts as running, so its own unfinished
    // files stay.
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
    // Only the first file's folder is listed, so all the files must share it; a bare name means
    // the working directory.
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
        // For "a.dat", "a.dat.part" is always stale and "a.dat.tmp-4242" is stale once process
        // 4242 is gone. Plain "a.dat.tmp", the fixed name used under the folder lock, does not
        // match and is left alone.
        const bool stale = std::any_of(names.begin(), names.end(), [&](const std::string& file) {
            const std::string temporary = file + ".tmp-";
            return name == file + ".part" ||
                   (name.starts_with(temporary) &&
                    !ProcessRuns(std::string_view(name).substr(temporary.size())));
        });
        std::error_code ignored;
        // A folder that happens to carry such a name is not touched.
        if (stale && it->is_regular_file(ignored)) {
            std::filesystem::remove(it->path(), ignored);
        }
    }
}

AtomicFile::AtomicFile(std::filesystem::path file) : m_File(std::move(file)) {
    std::error_code ignored;
    if (m_File.has_parent_path()) {
        // An error here needs no report: opening the temporary file then fails and gives the
        // reason.
        std::filesystem::create_directories(m_File.parent_path(), ignored);
    }
    // Standing beside the target keeps both names in one folder, as a rename cannot cross file
    // systems.
    m_Temporary = m_File;
    m_Temporary += ".tmp-" + std::to_string(::getpid());
    m_Descriptor = ::open(m_Temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (m_Descriptor < 0) {
        m_Error = SystemError("cannot create", m_Temporary);
    }
}

AtomicFile::~AtomicFile() {
    Discard();
}

// Does nothing once the descriptor is -1, so the destructor may call it after a commit or a
// failure without removing anything.
void AtomicFile::Discard() {
    if (m_Descriptor >= 0) {
        ::close(m_Descriptor);
        m_Descriptor = -1;
        std::error_code ignored;
        std::filesystem::remove(m_Temporary, ignored);
    }
}

bool AtomicFile::Fail(const std::string& what, const std::filesystem::path& file) {
    // Worded before the clean-up, which may change errno.
    m_Error = SystemError(what, file);
    Discard();
    return false;
}

bool AtomicFile::Write(std::string_view bytes) {
    return Write(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

bool AtomicFile::Write(std::span<const std::uint8_t> bytes) {
    // No descriptor means that the file could not be opened, that an earlier write failed, or that
    // it is already committed.
    if (m_Descriptor < 0) {
        return false;
    }
    const std::uint8_t* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        // The system may take fewer bytes than offered: if 4096 of 10000 are taken, the loop goes
        // on with the other 5904.
        ssize_t written = ::write(m_Descriptor, data, left);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Fail("cannot write", m_Temporary);
        }
        data += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

bool AtomicFile::Commit() {
    if (m_Descriptor < 0) {
        return false;
    }
    // The bytes must reach the disk before the rename, or a crash could leave the target's name on
    // content that was never stored.
    if (::fsync(m_Descriptor) != 0) {
        return Fail("cannot flush", m_Temporary);
    }
    ::close(m_Descriptor);
    // Cleared before the rename so that the destructor cannot close the number again. Discard
    // would now do nothing, which is why a failed rename removes the temporary file itself.
    m_Descriptor = -1;
    if (::rename(m_Temporary.c_str(), m_File.c_str()) != 0) {
        m_Error = SystemError("cannot replace", m_File);
        std::error_code ignored;
        std::filesystem::remove(m_Temporary, ignored);
        return false;
    }
    // Make the rename itself durable.
    std::filesystem::path folder = m_File.has_parent_path() ? m_File.parent_path() : ".";
    // The target is already replaced by now, so a failure to open or flush the folder does not
    // turn the commit into an error.
    int folderDescriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderDescriptor >= 0) {
        ::fsync(folderDescriptor);
        ::close(folderDescriptor);
    }
    Persist();
    return true;
}

void RemoveLeftoversOnce(std::initializer_list<std::filesystem::path> filesOfOneFolder) {
    static std::mutex mutex;
    static std::set<std::string> done;
    std::string key;
    // The names in the order given form the key, so the same files in another order count as a new
    // set.
    for (const std::filesystem::path& file : filesOfOneFolder) {
        key += file.string() + '\n';
    }
    {
        // The lock covers only the set, not the slow listing. A second caller may therefore return
        // while the first is still removing files.
        std::lock_guard lock(mutex);
        if (!done.insert(key).second) {
            return;
        }
    }
    RemoveLeftovers(filesOfOneFolder);
}

namespace {

// Swap two names in one step; false where the system or the file system cannot.
bool Exchange(const std::filesystem::path& first, const std::filesystem::path& second) {
#if defined(__linux__) && defined(RENAME_EXCHANGE)
    // The swap needs both names to exist, so the first write of a new file fails here and takes
    // the other path.
    return ::renameat2(AT_FDCWD, first.c_str(), AT_FDCWD, second.c_str(), RENAME_EXCHANGE) == 0;
#else
    (void)first;
    (void)second;
    errno = ENOSYS;
    return false;
#endif
}

// The backup as a hard link to the file about to be replaced (or a copy where there are no
// links): the way to keep it where names cannot be swapped.
std::optional<std::string> LinkBackup(const std::filesystem::path& file,
                                      const std::filesystem::path& backup) {
    // A link cannot replace an existing name, so it is made under a temporary one and renamed over
    // the backup, which keeps the older backup in place until then.
    std::filesystem::path linked = backup;
    linked += ".tmp";
    std::error_code error;
    std::filesystem::remove(linked, error);
    if (::link(file.c_str(), linked.c_str()) != 0) {
        // There is no old file to keep, which is not a problem to report.
        if (errno == ENOENT) {
            return std::nullopt;
        }
        auto content = ReadAll(file);
        return content ? WriteAtomically(backup, *content)
                       : std::optional<std::string>(SystemError("cannot read", file));
    }
    if (::rename(linked.c_str(), backup.c_str()) != 0) {
        std::string problem = SystemError("cannot replace", backup);
        std::filesystem::remove(linked, error);
        return problem;
    }
    return std::nullopt;
}

}  // namespace

KeptFileNames::KeptFileNames(std::filesystem::path written, std::filesystem::path kept)
    : file(std::move(written)), backup(std::move(kept)) {
    // "a.dat" gives "a.dat.tmp"; without a parent path the folder is ".".
    temporary = file;
    temporary += ".tmp";
    folder = file.has_parent_path() ? file.parent_path() : ".";
}

std::optional<std::string> WriteAtomicallyKeeping(const std::filesystem::path& file,
                                                  std::string_view bytes,
                                                  const std::filesystem::path& backup,
                                                  std::string& backupError) {
    return WriteAtomicallyKeeping(KeptFileNames(file, backup), bytes, backupError);
}

// The returned error concerns the new content only. A lost backup is told through backupError,
// which is left untouched when nothing went wrong with it.
std::optional<std::string> WriteAtomicallyKeeping(const KeptFileNames& names,
                                                  std::string_view bytes,
                                                  std::string& backupError) {
    const std::filesystem::path& file = names.file;
    const std::filesystem::path& backup = names.backup;
    const std::filesystem::path& folder = names.folder;
    const std::filesystem::path& temporary = names.temporary;
    std::error_code ignored;
    int folderDescriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The folder is created only after opening it has failed, which spares a repeated write that
    // work. The descriptor serves both the lock and the final flush.
    if (folderDescriptor < 0 && errno == ENOENT) {
        std::filesystem::create_directories(folder, ignored);
        folderDescriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    if (folderDescriptor < 0) {
        return SystemError("cannot open the folder", folder);
    }
    // Set up before the lock is taken, so that each return below closes the descriptor.
    struct Unlock {
        int descriptor;
        ~Unlock() { ::close(descriptor); }  // closing releases the lock
    } unlock{folderDescriptor};
    // The lock belongs to this opening of the folder, so threads of one process take turns as
    // well. An interrupted wait starts again.
    while (::flock(folderDescriptor, LOCK_EX) != 0) {
        if (errno != EINTR) {
            return SystemError("cannot lock the folder", folder);
        }
    }
    // Truncating empties whatever a killed writer left; the lock keeps a running writer from using
    // the same name.
    const int descriptor =
        ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (descriptor < 0) {
        return SystemError("cannot create", temporary);
    }
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    const char* failed = nullptr;
    while (left > 0 && failed == nullptr) {
        const ssize_t written = ::write(descriptor, data, left);
        // An interrupted write matches neither branch and is simply tried again.
        if (written < 0 && errno != EINTR) {
            failed = "cannot write";
        } else if (written > 0) {
            data += written;
            left -= static_cast<std::size_t>(written);
        }
    }
    if (failed == nullptr && ::fsync(descriptor) != 0) {
        failed = "cannot flush";
    }
    if (failed != nullptr) {
        // Worded first, since closing and removing may change errno.
        std::string error = SystemError(failed, temporary);
        ::close(descriptor);
        std::filesystem::remove(temporary, ignored);
        return error;
    }
    ::close(descriptor);
    if (Exchange(temporary, file)) {
        // The temporary name now holds the old bytes: they become the backup.
        if (::rename(temporary.c_str(), backup.c_str()) != 0) {
            // The new content already stands under the file's name, so only the backup is lost and
            // the call still succeeds.
            backupError = SystemError("cannot replace", backup);
            std::filesystem::remove(temporary, ignored);
        }
    } else {
        // Must come before the rename, which takes the name away from the old bytes.
        if (auto problem = LinkBackup(file, backup)) {
            backupError = *problem;
        }
        if (::rename(temporary.c_str(), file.c_str()) != 0) {
            std::string error = SystemError("cannot replace", file);
            std::filesystem::remove(temporary, ignored);
            return error;
        }
    }
    ::fsync(folderDescriptor);
    Persist();
    return std::nullopt;
}

std::optional<std::string> WriteAtomically(const std::filesystem::path& file,
                                           std::string_view bytes) {
    AtomicFile out(file);
    // On failure the temporary file is already gone, and the error text is copied before the
    // object is destroyed.
    if (!out.Write(bytes) || !out.Commit()) {
        return out.Error();
    }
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
    // Asks about the opened descriptor rather than the path, so the answer holds for the very file
    // that is read below.
    if (::fstat(descriptor, &status) != 0) {
        std::string problem = SystemError("cannot read", file);
        ::close(descriptor);
        return fail(problem);
    }
    // A folder can be opened for reading, so it has to be told apart here to get a clear message.
    if (!S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return fail("cannot read " + file.string() + ": " +
                    (S_ISDIR(status.st_mode) ? "a folder stands where the file belongs"
                                             : "not a regular file"));
    }
    std::string content;
    // The size only reserves memory. Reading runs until the end of the file, so one that has grown
    // since is still read to its end.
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
    // A rename would replace an existing file, so a free name is sought first: the plain stamp,
    // then "-1", "-2" and so on for files set aside in the same second. If the check itself fails,
    // the loop ends and the rename decides.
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
