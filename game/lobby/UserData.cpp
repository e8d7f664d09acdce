/*
 * Changes the player record in memory and turns it into JSON and back. Writing has a single
 * implementation, which the JSON library's conversion reuses. Reading checks each member it uses
 * and fills a separate record, so a throw leaves the caller's record as it was. Counters and coins
 * stop at their limits instead of wrapping. Only the video counter saves by itself, through
 * SaveAction; after other changes the caller has to store the record.
 */
#include "game/lobby/UserData.hpp"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <tuple>

#include "engine/crypto/Crypto.hpp"
#include "engine/serialization/JsonWriter.hpp"
#include "framework/core/Log.hpp"
#include "game/lobby/JsonRead.hpp"

namespace Skarden {

namespace {

// A member every valid record holds; null counts as missing.
template <class Json>
const Json& Member(const Json& json, const char* name) {
    // The returned reference points into json, so it is valid only while that document lives.
    auto it = json.find(name);
    if (it == json.end() || it->is_null()) {
        throw std::invalid_argument(std::string("UserData.") + name + " is missing");
    }
    return *it;
}

// A 32-bit count at 2147483647 stays there, which avoids signed overflow.
template <class Int>
void SaturatingIncrement(Int& count) {
    if (count < std::numeric_limits<Int>::max()) {
        ++count;
    }
}

// Int is deduced from the field passed as out, so the field's own type sets the accepted range:
// 3000000000 fits the 64-bit Coin but throws for the 32-bit GameCount.
template <class Int, class Json>
void ReadInteger(const Json& json, const char* name, Int& out) {
    out = JsonRead::WholeNumber<Int>(Member(json, name), std::string("UserData.") + name);
}

// Takes the value itself rather than its parent, so that PlayerId can be looked up without Member
// throwing when it is missing or null.
template <class Json>
void ReadText(const Json& value, const char* name, std::string& out) {
    if (!value.is_string()) {
        throw std::invalid_argument(std::string("UserData.") + name + " is not a text");
    }
    out = value.template get<std::string>();
}

template <class Json>
void ReadFlag(const Json& json, const char* name, bool& out) {
    const Json& value = Member(json, name);
    // The numbers 0 and 1 are refused as well, since JSON keeps them apart from booleans.
    if (!value.is_boolean()) {
        throw std::invalid_argument(std::string("UserData.") + name + " is not true or false");
    }
    out = value.template get<bool>();
}

// Checks only that the member is an array; an empty one passes, and the caller checks the
// elements.
template <class Json>
const Json& ReadList(const Json& json, const char* name) {
    const Json& value = Member(json, name);
    if (!value.is_array()) {
        throw std::invalid_argument(std::string("UserData.") + name + " is not a list");
    }
    return value;
}

}  // namespace

// The braces make a list holding the id 0, where parentheses would make an empty list. Each call
// generates a new GUID, so two new records do not compare equal.
UserData::UserData()
    : Coin(800), PlayerName("Player_" + Engine::Crypto::NewGuid()), UnlockCars{0} {}

// The tag selects the private constructor, which generates no GUID and leaves the class's own
// initialisers in place.
UserData UserData::Blank() {
    return UserData(BlankTag{});
}

void UserData::AddCoin(std::int64_t value) {
    std::int64_t sum = 0;
    // The builtin reports overflow instead of running into undefined signed arithmetic. A sum can
    // overflow only in the direction of value's sign, so that sign picks the limit. The balance
    // may go below zero: 100 with -150 gives -50, so a caller that must not overspend has to ask
    // Afford first.
    if (__builtin_add_overflow(Coin, value, &sum)) {
        sum = value > 0 ? std::numeric_limits<std::int64_t>::max()
                        : std::numeric_limits<std::int64_t>::min();
    }
    Coin = sum;
}

bool UserData::Afford(std::int64_t cost) const {
    return Coin >= cost;
}

bool UserData::HasUnlockCar(std::int32_t id) const {
    return std::find(UnlockCars.begin(), UnlockCars.end(), id) != UnlockCars.end();
}

void UserData::UnlockCar(std::int32_t id) {
    // Keeps an id from being added twice; LockCar erases only the first match it finds.
    if (!HasUnlockCar(id)) {
        UnlockCars.push_back(id);
    }
}

void UserData::LockCar(std::int32_t id) {
    auto it = std::find(UnlockCars.begin(), UnlockCars.end(), id);
    if (it != UnlockCars.end()) {
        UnlockCars.erase(it);
    }
}

// The first video for a car adds an entry, later ones raise it, so successive calls return 1, 2,
// 3. The list is updated before SaveAction runs, so that the saved record includes the new count.
std::int32_t UserData::AddShowAdTimesByCarId(std::int32_t carId) {
    auto entry = std::find_if(AlreadyWatchAdCount.begin(), AlreadyWatchAdCount.end(),
                              [carId](const CarUnlock& unlock) { return unlock.Id == carId; });
    std::int32_t count = 1;
    if (entry != AlreadyWatchAdCount.end()) {
        SaturatingIncrement(entry->AdCount);
        count = entry->AdCount;
    } else {
        AlreadyWatchAdCount.push_back({carId, 1});
    }
    // Calling an empty std::function throws, hence the test. Without an action the new count still
    // stands and is still returned.
    if (SaveAction) {
        SaveAction();
    } else {
        QuorvelFramework::Log::Error(
            "UserData.AddShowAdTimesByCarId({0}): the record has no save action; the progress "
            "is kept in memory only",
            carId);
    }
    return count;
}

void UserData::CountGame() {
    SaturatingIncrement(GameCount);
}

std::int32_t UserData::CheckAdTimesByCarId(std::int32_t carId) const {
    auto entry = std::find_if(AlreadyWatchAdCount.begin(), AlreadyWatchAdCount.end(),
                              [carId](const CarUnlock& unlock) { return unlock.Id == carId; });
    return entry != AlreadyWatchAdCount.end() ? entry->AdCount : 0;
}

bool UserData::operator==(const UserData& other) const {
    // The tuple holds references, so comparing copies no strings or lists. A new stored field has
    // to be added here as well as in WriteJson and from_json.
    auto fields = [](const UserData& record) {
        return std::tie(record.Coin, record.BestScore, record.N2OSystemLevel, record.PropellerLevel,
                        record.OfflineEarnLevel, record.CarId, record.LastPlayTime, record.PlayerId,
                        record.PlayerName, record.UnlockCars, record.AlreadyWatchAdCount,
                        record.TutorialDone, record.GameCount, record.HasModifyName);
    };
    return fields(*this) == fields(other);
}

void UserData::WriteJson(std::string& text) const {
    Engine::JsonWriter json(text);
    json.BeginObject();
    json.Key("Coin").Integer(Coin);
    json.Key("BestScore").Integer(BestScore);
    json.Key("N2OSystemLevel").Integer(N2OSystemLevel);
    json.Key("PropellerLevel").Integer(PropellerLevel);
    json.Key("OfflineEarnLevel").Integer(OfflineEarnLevel);
    json.Key("CarId").Integer(CarId);
    json.Key("LastPlayTime").Integer(LastPlayTime);
    json.Key("PlayerId").String(PlayerId);
    json.Key("PlayerName").String(PlayerName);
    json.Key("UnlockCars").BeginArray();
    for (const std::int32_t car : UnlockCars) {
        json.Integer(car);
    }
    json.EndArray();
    json.Key("AlreadyWatchAdCount").BeginArray();
    for (const CarUnlock& unlock : AlreadyWatchAdCount) {
        json.BeginObject();
        json.Key("Id").Integer(unlock.Id);
        json.Key("AdCount").Integer(unlock.AdCount);
        json.EndObject();
    }
    json.EndArray();
    json.Key("TutorialDone").Boolean(TutorialDone);
    json.Key("GameCount").Integer(GameCount);
    json.Key("HasModifyName").Boolean(HasModifyName);
    json.EndObject();
}

void to_json(nlohmann::ordered_json& json, const UserData& record) {
    // The stored form is written in one place.
    std::string text;
    record.WriteJson(text);
    // An ordered_json keeps the members in the order of the text, where a plain json object would
    // sort them by key.
    json = nlohmann::ordered_json::parse(text);
}

void from_json(const nlohmann::json& json, UserData& record) {
    if (!json.is_object()) {
        throw std::invalid_argument("a UserData record is a JSON object");
    }
    // Starts blank because the lists are appended to below: with a default record, stored cars [3,
    // 5] would be read as [0, 3, 5].
    UserData read = UserData::Blank();
    ReadInteger(json, "Coin", read.Coin);
    ReadInteger(json, "BestScore", read.BestScore);
    ReadInteger(json, "N2OSystemLevel", read.N2OSystemLevel);
    ReadInteger(json, "PropellerLevel", read.PropellerLevel);
    ReadInteger(json, "OfflineEarnLevel", read.OfflineEarnLevel);
    ReadInteger(json, "CarId", read.CarId);
    ReadInteger(json, "LastPlayTime", read.LastPlayTime);
    // The one member a record may lack: older records stored a missing id as null.
    if (auto id = json.find("PlayerId"); id != json.end() && !id->is_null()) {
        // A present id of another kind, such as a number, still throws. A missing or null one
        // leaves the field empty for PlayerRecord::Load to fill.
        ReadText(*id, "PlayerId", read.PlayerId);
    }
    ReadText(Member(json, "PlayerName"), "PlayerName", read.PlayerName);
    for (const nlohmann::json& car : ReadList(json, "UnlockCars")) {
        read.UnlockCars.push_back(JsonRead::WholeNumber<std::int32_t>(car, "UserData.UnlockCars"));
    }
    for (const nlohmann::json& entry : ReadList(json, "AlreadyWatchAdCount")) {
        if (!entry.is_object()) {
            throw std::invalid_argument("UserData.AlreadyWatchAdCount holds a non-object");
        }
        CarUnlock unlock;
        ReadInteger(entry, "Id", unlock.Id);
        ReadInteger(entry, "AdCount", unlock.AdCount);
        read.AlreadyWatchAdCount.push_back(unlock);
    }
    ReadFlag(json, "TutorialDone", read.TutorialDone);
    ReadInteger(json, "GameCount", read.GameCount);
    ReadFlag(json, "HasModifyName", read.HasModifyName);
    // The action is not in the JSON, so it is carried over from the old record; otherwise the
    // assignment below would clear it. It is moved only after the last read that can throw, so a
    // failed read does not cost the caller its action.
    read.SaveAction = std::move(record.SaveAction);
    record = std::move(read);
}

}  // namespace Skarden
