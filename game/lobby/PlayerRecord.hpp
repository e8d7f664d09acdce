#pragma once

#include <string_view>

#include "game/lobby/UserData.hpp"

namespace QuorvelFramework::Runtime {
class SaveComponent;
}

namespace Skarden {

// The player record's life on disk, for the round-flow owner: created or loaded once at
// start-up, saved after every change that must last. The record is the encrypted JSON file
// "UserData.json" in the save folder.
class PlayerRecord {
  public:
    static constexpr std::string_view FileName = "UserData";

    // A new record (the defaults of UserData) for this device.
    static UserData Create(std::string_view deviceId);
    // The stored record; when there is none, a new one for this device. A stored record that
    // cannot be read is kept aside and its backup used, else a new one is started (each with
    // an error line naming the file). The stored PlayerId and PlayerName stay as they were.
    static UserData Load(QuorvelFramework::Runtime::SaveComponent& save, std::string_view deviceId);
    // Store the record; false after an error line naming the file.
    static bool Save(QuorvelFramework::Runtime::SaveComponent& save, const UserData& record);
};

}  // namespace Skarden
