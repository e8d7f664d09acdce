#include "game/round/Upgrade.hpp"

#include "framework/core/Log.hpp"
#include "game/round/Formula.hpp"

namespace Skarden {

namespace {
constexpr UpgradeKind kKinds[] = {UpgradeKind::N2OSystem, UpgradeKind::Propeller,
                                  UpgradeKind::OfflineEarn};
}

std::int32_t& Upgrade::Level(UserData& record, UpgradeKind kind) {
    switch (kind) {
        case UpgradeKind::N2OSystem:
            return record.N2OSystemLevel;
        case UpgradeKind::Propeller:
            return record.PropellerLevel;
        case UpgradeKind::OfflineEarn:
            return record.OfflineEarnLevel;
    }
    return record.N2OSystemLevel;
}

std::int64_t Upgrade::Cost(const UserData& record, UpgradeKind kind) {
    return Formula::UpgradeCost(Level(const_cast<UserData&>(record), kind));
}

bool Upgrade::Buy(UserData& record, UpgradeKind kind) {
    const std::int64_t cost = Cost(record, kind);
    std::int32_t& level = Level(record, kind);
    if (!record.Afford(cost) || level == INT32_MAX) {
        return false;
    }
    record.AddCoin(-cost);
    ++level;
    QuorvelFramework::Log::Info("Bought upgrade {0} level {1} for {2} coins.",
                                static_cast<int>(kind), level, cost);
    return true;
}

Engine::Key Upgrade::KeyOf(UpgradeKind kind) {
    switch (kind) {
        case UpgradeKind::N2OSystem:
            return Engine::Key::N;
        case UpgradeKind::Propeller:
            return Engine::Key::P;
        case UpgradeKind::OfflineEarn:
            return Engine::Key::O;
    }
    return Engine::Key::N;
}

std::optional<UpgradeKind> Upgrade::PressedThisFrame() {
    for (UpgradeKind kind : kKinds) {
        if (Engine::Input::GetKeyDown(KeyOf(kind))) {
            return kind;
        }
    }
    return std::nullopt;
}

}  // namespace Skarden
