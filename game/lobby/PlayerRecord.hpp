#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "framework/storage/LoadResult.hpp"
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
    // The stored record, or its backup written back when the record is damaged or missing;
    // when no readable copy exists, a new one for this device (see
    // SaveComponent::JsonLoadRecovering). The stored PlayerId and PlayerName stay as they were;
    // a stored record without an id gets the device's. The device id is asked for only when
    // one of those needs it (asking may create it in the data folder). Blocked, with the reason,
    // when the save key is unusable or opens no copy: the files were not touched and the record
    // must not be saved.
    static QuorvelFramework::Runtime::LoadResult<UserData> Load(
        QuorvelFramework::Runtime::SaveComponent& save,
        const std::function<std::string()>& deviceId);
    // Store the record; false after an error line naming the file.
    static bool Save(QuorvelFramework::Runtime::SaveComponent& save, const UserData& record);
};

}  // namespace Skarden
