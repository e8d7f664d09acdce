/*
 * Copies a folder tree one level at a time: files of the current folder first, then a recursive
 * call for each sub-folder found. File system calls report through an error code, which ends the
 * loop and is logged once after it. Nothing is rolled back, so a failed copy leaves the files
 * already written.
 */
#include "framework/core/UtilityFile.hpp"

#include <algorithm>
#include <system_error>

#include "framework/core/Log.hpp"

namespace QuorvelFramework::Runtime::Utility {

namespace fs = std::filesystem;

bool File::CopyFileOrDirectory(const fs::path& srcPath, const fs::path& dstPath,
                               const std::optional<std::vector<std::string>>& excludeExtensions,
                               bool overwrite) {
    std::error_code error;
    if (!fs::is_directory(srcPath, error)) {
        QuorvelFramework::Log::Error("CopyFileOrDirectory: source '{0}' is not a folder",
                                     srcPath.string());
        return false;
    }
    // The call also returns false when the folder already exists, so only a set error code counts
    // as failure.
    if (!fs::create_directories(dstPath, error) && error) {
        QuorvelFramework::Log::Error("CopyFileOrDirectory: cannot create '{0}': {1}",
                                     dstPath.string(), error.message());
        return false;
    }
    // The comparison is exact and case-sensitive: a list holding ".meta" does not exclude
    // "a.META".
    auto excluded = [&](const fs::path& file) {
        return excludeExtensions &&
               std::find(excludeExtensions->begin(), excludeExtensions->end(),
                         file.extension().string()) != excludeExtensions->end();
    };
    std::vector<fs::path> folders;
    // Names the source folder in the log unless copying a particular file fails.
    fs::path failed = srcPath;
    for (fs::directory_iterator it(srcPath, error), end; !error && it != end; it.increment(error)) {
        const fs::path& source = it->path();
        if (it->is_directory(error)) {
            folders.push_back(source);
            continue;
        }
        if (excluded(source)) {
            continue;
        }
        fs::copy_options options =
            overwrite ? fs::copy_options::overwrite_existing : fs::copy_options::skip_existing;
        fs::copy_file(source, dstPath / source.filename(), options, error);
        if (error) {
            failed = source;
            break;
        }
    }
    if (error) {
        QuorvelFramework::Log::Error("CopyFileOrDirectory: copying '{0}' into '{1}' failed: {2}",
                                     failed.string(), dstPath.string(), error.message());
        return false;
    }
    // Stops at the first sub-folder that fails, whose own call has logged the reason; with no
    // sub-folders the result is true.
    return std::all_of(folders.begin(), folders.end(), [&](const fs::path& folder) {
        return CopyFileOrDirectory(folder, dstPath / folder.filename(), excludeExtensions,
                                   overwrite);
    });
}

}  // namespace QuorvelFramework::Runtime::Utility
