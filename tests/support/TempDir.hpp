#pragma once

#include <filesystem>

namespace Testing {

// A fresh folder under the system's temporary folder, removed with everything in it on
// destruction, so no test ever touches the player's real data folder.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return m_Path; }
    std::filesystem::path operator/(const std::filesystem::path& relative) const {
        return m_Path / relative;
    }

  private:
    std::filesystem::path m_Path;
};

// Folders the build passes to every test through the environment.
std::filesystem::path ContentDir();
std::filesystem::path SourceDir();
std::filesystem::path BuildDir();

}  // namespace Testing
