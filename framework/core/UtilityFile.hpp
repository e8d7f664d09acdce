#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace QuorvelFramework::Runtime::Utility {

class File {
  public:
    // Copy the folder tree srcPath into dstPath (created when missing): every file whose
    // extension (".meta", with the dot) is not listed in excludeExtensions (all files when
    // there is no list), then each sub-folder under the same name. Without `overwrite`, a
    // file already at the destination is kept. Returns false, after logging an error that
    // names the paths, when the source is not a folder or a copy fails.
    static bool CopyFileOrDirectory(
        const std::filesystem::path& srcPath, const std::filesystem::path& dstPath,
        const std::optional<std::vector<std::string>>& excludeExtensions, bool overwrite);
};

}  // namespace QuorvelFramework::Runtime::Utility
