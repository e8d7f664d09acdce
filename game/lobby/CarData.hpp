#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "game/lobby/UnlockType.hpp"

namespace Skarden {

// The configuration of one car, one JSON text resource per car in "Config/CarData": an object
// with every member below by name; Bounds as {"x", "y"}, BaseColor as {"r", "g", "b", "a"},
// UnlockType as its number.
struct CarData {
    std::int32_t Id = 0;
    // Garage position among cars of the same ownership state, ascending.
    std::int32_t OrderId = 0;
    // The designer's name and description; the game shows localized texts instead.
    std::string Name;
    // Footprint: x the width, y the length, in metres.
    glm::vec2 Bounds{0.0f};
    std::string Desc;
    // Resource path of the car's object template.
    std::string Path;
    std::int32_t Mass = 0;
    std::int32_t HorsePower = 0;
    Skarden::UnlockType UnlockType = Skarden::UnlockType::Ads;
    // Videos needed (Ads) or metres of best distance needed (Distance).
    std::int64_t UnlockValue = 0;
    // Colour of the show stand when the car is presented as newly unlocked.
    glm::vec4 BaseColor{1.0f};
    // True: the car keeps its own nitrous colours; false: they follow the nitrous level.
    bool UseCustomN2OEffect = false;

    bool operator==(const CarData&) const = default;
};

// Read a car configuration; throws std::exception (a JSON parse or type error, or
// std::invalid_argument naming the member) for a text that is not one.
CarData ParseCarData(std::string_view text);

}  // namespace Skarden
