#include "game/lobby/PlayerRecord.hpp"

#include "framework/core/Log.hpp"
#include "framework/storage/SaveComponent.hpp"

namespace Skarden {

UserData PlayerRecord::Create(std::string_view deviceId) {
    UserData record;
    record.PlayerId = std::string(deviceId);
    return record;
}

UserData PlayerRecord::Load(QuorvelFramework::Runtime::SaveComponent& save,
                            std::string_view deviceId) {
    if (auto stored = save.JsonLoadRecovering<UserData>(FileName)) {
        return std::move(*stored);
    }
    return Create(deviceId);
}

bool PlayerRecord::Save(QuorvelFramework::Runtime::SaveComponent& save, const UserData& record) {
    if (auto error = save.JsonSave(FileName, record)) {
        QuorvelFramework::Log::Error("Cannot save the player record: {0}", *error);
        return false;
    }
    return true;
}

}  // namespace Skarden
