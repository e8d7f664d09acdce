#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace Engine::Files {

// Write a whole file so that a crash never leaves it half-written: the bytes go to a temporary
// file beside it, are flushed to disk, and the temporary file is renamed over the target.
// Returns an error text, or nothing on success.
std::optional<std::string> WriteAtomically(const std::filesystem::path& file,
                                           std::string_view bytes);

// The whole content of a file, or nothing (with the reason in `error`).
std::optional<std::string> ReadAll(const std::filesystem::path& file, std::string* error = nullptr);

// Move a damaged file aside as "<name>.damaged-<UTC time>" so it is kept, not overwritten.
// Returns the new path, or nothing when it could not be moved.
std::optional<std::filesystem::path> SetAside(const std::filesystem::path& file);

}  // namespace Engine::Files
