#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace Engine {

// A small key-value store (whole numbers, floats, texts) kept in one JSON file in the data
// folder. Changes live in memory until Save(); the game saves on pause and on quit. A damaged
// file is set aside (never overwritten) and the store starts empty with an error logged.
class Preferences {
  public:
    // The store of this process, in "preferences.json" of the data folder, opened on first use.
    static Preferences& Default();

    explicit Preferences(std::filesystem::path file);

    int32_t GetInt(std::string_view key, int32_t fallback = 0) const;
    float GetFloat(std::string_view key, float fallback = 0.0f) const;
    std::string GetString(std::string_view key, std::string_view fallback = {}) const;
    void SetInt(std::string_view key, int32_t value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);
    bool HasKey(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();
    // Write the store to its file; false (with an error logged) when it cannot be written.
    bool Save();

    const std::filesystem::path& File() const { return m_File; }

  private:
    using Value = std::variant<int32_t, float, std::string>;
    void Load();

    std::filesystem::path m_File;
    std::map<std::string, Value, std::less<>> m_Values;
};

}  // namespace Engine
