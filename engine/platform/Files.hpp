#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace Engine::Files {

// A file written piece by piece with the same guarantee as WriteAtomically: the pieces go to
// "<name>.tmp-<process id>", and only Commit flushes it and renames it over the target. A file
// dropped without a commit (an error, a throw) takes its temporary file with it.
class AtomicFile {
  public:
    // Opens the temporary file; Error() says why when it cannot.
    explicit AtomicFile(std::filesystem::path file);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Append bytes; false (and Error()) once anything failed.
    bool Write(std::span<const std::uint8_t> bytes);
    bool Write(std::string_view bytes);
    // Flush, replace the target and make the rename durable; false (and Error()) on failure.
    bool Commit();

    bool Failed() const { return !m_Error.empty(); }
    const std::string& Error() const { return m_Error; }

  private:
    bool Fail(const std::string& what, const std::filesystem::path& file);
    void Discard();

    std::filesystem::path m_File;
    std::filesystem::path m_Temporary;
    int m_Descriptor = -1;
    std::string m_Error;
};

// Write a whole file so that a crash never leaves it half-written: the bytes go to a temporary
// file beside it ("<name>.tmp-<process id>"), are flushed to disk, and the temporary file is
// renamed over the target. Returns an error text, or nothing on success. A kill mid-write
// leaves the temporary file: RemoveLeftovers takes it away.
std::optional<std::string> WriteAtomically(const std::filesystem::path& file,
                                           std::string_view bytes);

// Write a file as WriteAtomically does and keep the file it replaces as `backup` (when there
// was one). The file never goes missing: the new bytes are swapped in for the old in one step,
// then the old bytes take the backup's name (where the file system cannot swap, the backup is
// a hard link made first). Writers of one folder take turns under a lock on the folder, so the
// temporary file has a fixed name ("<name>.tmp"), which a killed writer may leave and the next
// write replaces: no folder is listed. A backup that cannot be kept is said in
// `backupError`; the write goes on.
std::optional<std::string> WriteAtomicallyKeeping(const std::filesystem::path& file,
                                                  std::string_view bytes,
                                                  const std::filesystem::path& backup,
                                                  std::string& backupError);

// The names WriteAtomicallyKeeping goes by for one file: the file, its backup, the temporary
// file and the folder, worked out once for a file that is written again and again, so that
// writing it takes no heap.
struct KeptFileNames {
    KeptFileNames(std::filesystem::path written, std::filesystem::path kept);

    std::filesystem::path file;
    std::filesystem::path backup;
    std::filesystem::path temporary;
    std::filesystem::path folder;
};
std::optional<std::string> WriteAtomicallyKeeping(const KeptFileNames& names,
                                                  std::string_view bytes, std::string& backupError);

// The whole content of a regular file, or nothing (with the reason, naming the file, in
// `error`): a missing file, a folder or anything else standing in its place, and a read error
// are all reported this way, never thrown.
std::optional<std::string> ReadAll(const std::filesystem::path& file, std::string* error = nullptr);

// Remove what earlier runs left beside a file they were writing: "<name>.tmp-<id>" of a
// process that no longer runs, and "<name>.part". Savers call it before writing the file anew
// (it lists the folder, so not once per file of a large unpack).
void RemoveLeftovers(const std::filesystem::path& file);
// The same for several files of one folder, listing it once.
void RemoveLeftovers(std::initializer_list<std::filesystem::path> filesOfOneFolder);
// The same, once per process for these files: for writers whose own temporary files never
// outlive a write (WriteAtomicallyKeeping), so that only earlier runs can have left any.
void RemoveLeftoversOnce(std::initializer_list<std::filesystem::path> filesOfOneFolder);

// Move a damaged file aside as "<name>.damaged-<UTC time>" so it is kept, not overwritten.
// Returns the new path, or nothing when it could not be moved.
std::optional<std::filesystem::path> SetAside(const std::filesystem::path& file);

}  // namespace Engine::Files
