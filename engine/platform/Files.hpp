#pragma once

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

namespace Engine::Files {

// Write a whole file so that a crash never leaves it half-written: the bytes go to a temporary
// file beside it ("<name>.tmp-<process id>"), are flushed to disk, and the temporary file is
// renamed over the target. Returns an error text, or nothing on success. A kill mid-write
// leaves the temporary file: RemoveLeftovers takes it away.
std::optional<std::string> WriteAtomically(const std::filesystem::path& file,
                                           std::string_view bytes);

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

// Move a damaged file aside as "<name>.damaged-<UTC time>" so it is kept, not overwritten.
// Returns the new path, or nothing when it could not be moved.
std::optional<std::filesystem::path> SetAside(const std::filesystem::path& file);

}  // namespace Engine::Files
