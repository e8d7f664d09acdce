#pragma once

#include <cstdint>

#include "game/lobby/UserData.hpp"

namespace Skarden {

// The three upgrades the lobby sells, each one level of the player record.
enum class UpgradeKind : std::int32_t { N2OSystem = 0, Propeller = 1, OfflineEarn = 2 };

// The lobby's purchase rule: the price of the next level is Formula::UpgradeCost of the
// current one; with enough coins (an equal amount will do) the coins go and the level rises,
// otherwise nothing changes. The record is saved later, with the round's or the pause's save.
class Upgrade {
  public:
    static std::int32_t& Level(UserData& record, UpgradeKind kind);
    static std::int64_t Cost(const UserData& record, UpgradeKind kind);
    static bool Buy(UserData& record, UpgradeKind kind);
};

}  // namespace Skarden
