/*
 * Creates, loads and stores the player record through the save component, reporting a failed save
 * by a log line and the return value.
 */
#include "game/lobby/PlayerRecord.hpp"

#include "framework/core/Log.hpp"
#include "framework/storage/SaveComponent.hpp"

namespace Skarden {

UserData PlayerRecord::Create(std::string_view deviceId) {
    UserData record;
    record.PlayerId = std::string(deviceId);
    return record;
}

QuorvelFramework::Runtime::LoadResult<UserData> PlayerRecord::Load(
    QuorvelFramework::Runtime::SaveComponent& save, const std::function<std::string()>& deviceId) {
    using Result = QuorvelFramework::Runtime::LoadResult<UserData>;
    Result stored = save.JsonLoadRecovering<UserData>(FileName);
    // Tested before IsLoaded, because a blocked result that fell through to the next branch would
    // come back as a new record, which a later Save could write over the untouched files.
    if (stored.IsBlocked()) {
        return stored;
    }
    if (!stored.IsLoaded()) {
        return Result::Loaded(Create(deviceId()));
    }
    UserData record = stored.Take();
    // So that the game server is never sent an empty id.
    if (record.PlayerId.empty()) {
        // The id is set in memory only and reaches the file with the next Save.
        record.PlayerId = deviceId();
        QuorvelFramework::Log::Info("The player record had no player id; it was given one.");
    }
    return Result::Loaded(std::move(record));
}

bool PlayerRecord::Save(QuorvelFramework::Runtime::SaveComponent& save, const UserData& record) {
    if (auto error = save.JsonSave(FileName, record)) {
        QuorvelFramework::Log::Error("Cannot save the player record: {0}", *error);
        return false;
    }
    return true;
}

}  // namespace Skarden
