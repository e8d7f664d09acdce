#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/lobby/CarUnlock.hpp"

namespace Skarden {

// The player record: coins, best distance, upgrade levels, cars, video progress, identity.
//
// Stored form (the record file is a format; keep names and order): one JSON object with the
// members Coin, BestScore, N2OSystemLevel, PropellerLevel, OfflineEarnLevel, CarId,
// LastPlayTime, PlayerId, PlayerName, UnlockCars, AlreadyWatchAdCount, TutorialDone,
// GameCount, HasModifyName, in this order; numbers as JSON numbers, UnlockCars an array of
// numbers, AlreadyWatchAdCount an array of {"Id", "AdCount"}, flags true/false, texts as
// strings (a PlayerId not yet set as ""). Reading ignores members it does not know.
//
// A valid record holds every member a new record writes, each of its kind; only PlayerId may
// be missing, null or empty (the loader then gives the record an id). Anything less, such as
// "{}", is not a record: reading it fails, so it is treated as damaged and never replaces a
// good copy.
class UserData {
  public:
    // A new record: 800 coins, the name "Player_" and a new GUID, car 0 owned, the rest zero.
    UserData();
    // A record with every field zero, false or empty, for reading a stored one into.
    static UserData Blank();

    std::int64_t Coin = 0;
    std::int64_t BestScore = 0;
    std::int32_t N2OSystemLevel = 0;
    std::int32_t PropellerLevel = 0;
    std::int32_t OfflineEarnLevel = 0;
    std::int32_t CarId = 0;
    // Local wall-clock ticks (100 ns since 0001-01-01 00:00) of the player's last known
    // presence; 0 means never.
    std::int64_t LastPlayTime = 0;
    // The device identity towards the game server; empty until set at creation.
    std::string PlayerId;
    std::string PlayerName;
    // Owned cars, each id once.
    std::vector<std::int32_t> UnlockCars;
    // Video progress, at most one entry per car, never removed.
    std::vector<CarUnlock> AlreadyWatchAdCount;
    bool TutorialDone = false;
    std::int32_t GameCount = 0;
    bool HasModifyName = false;

    // How the record saves itself (AddShowAdTimesByCarId): the round-flow owner's save. Not
    // part of the stored record.
    std::function<void()> SaveAction;

    // Coins grow by the value (a negative value takes some away); the sum saturates instead
    // of overflowing.
    void AddCoin(std::int64_t value);
    // Check if the coins cover the cost (equal counts).
    bool Afford(std::int64_t cost) const;
    bool HasUnlockCar(std::int32_t id) const;
    // Own the car; nothing when it is owned already.
    void UnlockCar(std::int32_t id);
    // Give the car up; nothing when it is not owned.
    void LockCar(std::int32_t id);
    // Count one more completed video for the car (the count stops at its largest value), save
    // the whole record through SaveAction, and return the car's new count.
    std::int32_t AddShowAdTimesByCarId(std::int32_t carId);
    // Count one more finished round; the count stops at its largest value.
    void CountGame();
    // The videos completed for the car, 0 when none.
    std::int32_t CheckAdTimesByCarId(std::int32_t carId) const;

    // Equal stored fields (SaveAction is not compared).
    bool operator==(const UserData& other) const;

    // The stored form: the record's members in order as compact JSON, written into the
    // caller's string, which a record written again and again keeps for the next time.
    void WriteJson(std::string& text) const;

  private:
    struct BlankTag {};
    explicit UserData(BlankTag) {}
};

void to_json(nlohmann::ordered_json& json, const UserData& record);
void from_json(const nlohmann::json& json, UserData& record);

}  // namespace Skarden
