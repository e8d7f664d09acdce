/*
 * Loads the car configurations into one list when the component is created, then answers lookups
 * and steps through the garage from that list. The list keeps the folder's listing order until
 * SortCarData arranges it for a player, and the next and previous steps follow whatever order it
 * has at that moment.
 */
#include "game/lobby/DataComponent.hpp"

#include <algorithm>
#include <exception>

#include "game/lobby/UserData.hpp"

namespace Skarden {

const Engine::FieldList<DataComponent>& DataComponent::Fields() {
    static const auto fields =
        Engine::FieldList<DataComponent>()
            .Field("DisableButtonMaterial", &DataComponent::DisableButtonMaterial)
            .Field("DisableCostFontMaterial", &DataComponent::DisableCostFontMaterial)
            .Field("EnableCostFontMaterial", &DataComponent::EnableCostFontMaterial);
    return fields;
}

void DataComponent::OnCreate() {
    QuorvelFrameworkComponent::OnCreate();
    m_ScriptableObjectDatabase.clear();
    // Cars are gathered in a local list that replaces the old one at the end, so running this
    // again does not add the same cars twice.
    std::vector<CarData> loaded;
    for (const std::string& path : Engine::Assets::ListFolder(CarDataFolder)) {
        auto text = Engine::Assets::LoadText(path);
        if (!text) {
            continue;
        }
        try {
            loaded.push_back(ParseCarData(*text));
        } catch (const std::exception& error) {
            // Content is expected to be well-formed; one broken car must not hide the rest.
            QuorvelFramework::Log::Error("Car configuration {0} is broken: {1}", path,
                                         error.what());
        }
    }
    CarDataList = std::move(loaded);
}

// The pointer leads into the list itself. Sorting can put another car behind it and reloading can
// leave it dangling, so look the car up again after either. An unknown id gives null.
const CarData* DataComponent::GetCarData(std::int32_t id) const {
    auto it = std::find_if(CarDataList.begin(), CarDataList.end(),
                           [id](const CarData& car) { return car.Id == id; });
    return it != CarDataList.end() ? &*it : nullptr;
}

// Owned cars come first, whatever their order numbers: an owned car with OrderId 9 stands before a
// locked one with OrderId 1. OrderId decides only between cars of equal ownership. Comparing
// instead of subtracting avoids overflow at extreme values.
std::int32_t DataComponent::Comparison(const CarData& a, const CarData& b, const UserData& player) {
    const bool ownsA = player.HasUnlockCar(a.Id);
    const bool ownsB = player.HasUnlockCar(b.Id);
    if (ownsA != ownsB) {
        return ownsA ? -1 : 1;
    }
    return a.OrderId < b.OrderId ? -1 : (a.OrderId > b.OrderId ? 1 : 0);
}

// Ownership is read at the time of sorting, so a newly unlocked car moves only at the next call.
// Cars that compare equal may end up in either order.
void DataComponent::SortCarData(const UserData& player) {
    std::sort(
        CarDataList.begin(), CarDataList.end(),
        [&player](const CarData& a, const CarData& b) { return Comparison(a, b, player) < 0; });
}

// Steps by list position, not by id, and does not skip locked cars. With ids 3, 1, 2 in the list,
// 3 leads to 1, 2 wraps round to 3, and an unknown 7 also gives 3. An empty list hands the id
// back.
std::int32_t DataComponent::GetNextCar(std::int32_t id) const {
    if (CarDataList.empty()) {
        return id;
    }
    auto it = std::find_if(CarDataList.begin(), CarDataList.end(),
                           [id](const CarData& car) { return car.Id == id; });
    if (it == CarDataList.end() || std::next(it) == CarDataList.end()) {
        return CarDataList.front().Id;
    }
    return std::next(it)->Id;
}

std::int32_t DataComponent::GetPreviousCar(std::int32_t id) const {
    if (CarDataList.empty()) {
        return id;
    }
    auto it = std::find_if(CarDataList.begin(), CarDataList.end(),
                           [id](const CarData& car) { return car.Id == id; });
    // An unknown id goes to the first car, as in GetNextCar; only the first car itself wraps to
    // the last.
    if (it == CarDataList.end()) {
        return CarDataList.front().Id;
    }
    if (it == CarDataList.begin()) {
        return CarDataList.back().Id;
    }
    return std::prev(it)->Id;
}

}  // namespace Skarden
