/*
 * Prices and sells upgrade levels directly on the player record it is given, keeping no state of
 * its own. Cost and Buy both find the counter through Level, so a new kind needs its case there.
 */
#include "game/round/Upgrade.hpp"

#include "framework/core/Log.hpp"
#include "game/round/Formula.hpp"

namespace Skarden {

std::int32_t& Upgrade::Level(UserData& record, UpgradeKind kind) {
    switch (kind) {
        case UpgradeKind::N2OSystem:
            return record.N2OSystemLevel;
        case UpgradeKind::Propeller:
            return record.PropellerLevel;
        case UpgradeKind::OfflineEarn:
            return record.OfflineEarnLevel;
    }
    // Reached only by a value outside the enum, which then counts as N2OSystem.
    return record.N2OSystemLevel;
}

std::int64_t Upgrade::Cost(const UserData& record, UpgradeKind kind) {
    // The cast only satisfies Level's signature; the record is not changed.
    return Formula::UpgradeCost(Level(const_cast<UserData&>(record), kind));
}

bool Upgrade::Buy(UserData& record, UpgradeKind kind) {
    const std::int64_t cost = Cost(record, kind);
    std::int32_t& level = Level(record, kind);
    // Both refusals come before any change, and the INT32_MAX test keeps ++level from overflowing.
    if (!record.Afford(cost) || level == INT32_MAX) {
        return false;
    }
    record.AddCoin(-cost);
    ++level;
    QuorvelFramework::Log::Info("Bought upgrade {0} level {1} for {2} coins.",
                                static_cast<int>(kind), level, cost);
    return true;
}

}  // namespace Skarden
