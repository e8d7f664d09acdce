#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace QuorvelFramework::Runtime {

// Where the cipher key of the encrypted JSON form comes from. The key is a setting, never
// built into the code and never written to a log.
//
// Its form, wherever it is read: the key text itself, whose UTF-8 bytes (16, 24 or 32 of
// them) are the AES key; one line break at the end of a key file is not part of the key.
// The environment variable SKARDEN_SAVE_KEY, when set, overrides the key file that ships in
// the content folder as the resource "Config/SaveKey".
class SaveKey {
  public:
    static constexpr std::string_view EnvironmentVariable = "SKARDEN_SAVE_KEY";
    static constexpr std::string_view Resource = "Config/SaveKey";

    // A key and where it came from, or what is wrong (naming the source, never the key).
    struct Found {
        std::string Key;
        std::string Source;
        std::string Error;
        bool Ok() const { return Error.empty(); }
    };

    // The environment's key when set, else the shipped key file's.
    static Found Resolve();
    // The key held in a file (as the savetool's --key-file names it).
    static Found FromFile(const std::filesystem::path& file);
    // What is wrong with a key text, or empty when it can serve as a key.
    static std::string Check(std::string_view key);

  private:
    static Found FromText(std::string text, std::string source);
};

}  // namespace QuorvelFramework::Runtime
