/*
 * Turns the JSON text of one car into a CarData, or throws at the first member that is missing or
 * of the wrong kind. Small helpers look a member up, check its type and name it in the error, and
 * the parser calls them member by member. Nothing is returned for a half-read car.
 */
#include "game/lobby/CarData.hpp"

#include <stdexcept>

#include "game/lobby/JsonRead.hpp"

namespace Skarden {

namespace {

// The reference points into the caller's JSON value and is valid only as long as that value lives.
// A member that is present but null passes here and is turned down by the type checks that follow.
const nlohmann::json& Required(const nlohmann::json& object, const char* name) {
    auto it = object.find(name);
    if (it == object.end()) {
        throw std::invalid_argument(std::string("missing member \"") + name + "\"");
    }
    return *it;
}

template <class Int>
Int WholeNumber(const nlohmann::json& object, const char* name) {
    return JsonRead::WholeNumber<Int>(Required(object, name), std::string("\"") + name + "\"");
}

// Whole numbers count too, so a width written as 2 reads as 2.0. For a nested member the error
// names just the inner part, such as "x", and not the object around it.
float Number(const nlohmann::json& object, const char* name) {
    const nlohmann::json& value = Required(object, name);
    if (!value.is_number()) {
        throw std::invalid_argument(std::string("\"") + name + "\" is not a number");
    }
    return value.get<float>();
}

std::string Text(const nlohmann::json& object, const char* name) {
    const nlohmann::json& value = Required(object, name);
    if (!value.is_string()) {
        throw std::invalid_argument(std::string("\"") + name + "\" is not a text");
    }
    return value.get<std::string>();
}

const nlohmann::json& Object(const nlohmann::json& object, const char* name) {
    const nlohmann::json& value = Required(object, name);
    if (!value.is_object()) {
        throw std::invalid_argument(std::string("\"") + name + "\" is not an object");
    }
    return value;
}

}  // namespace

CarData ParseCarData(std::string_view text) {
    // Malformed text throws here, from the parser itself. Text such as [] is valid JSON and gets
    // past this line, so the object check below is still needed.
    const nlohmann::json json = nlohmann::json::parse(text);
    if (!json.is_object()) {
        throw std::invalid_argument("a car configuration is a JSON object");
    }
    CarData car;
    car.Id = WholeNumber<std::int32_t>(json, "Id");
    car.OrderId = WholeNumber<std::int32_t>(json, "OrderId");
    car.Name = Text(json, "Name");
    const nlohmann::json& bounds = Object(json, "Bounds");
    car.Bounds = {Number(bounds, "x"), Number(bounds, "y")};
    car.Desc = Text(json, "Desc");
    car.Path = Text(json, "Path");
    car.Mass = WholeNumber<std::int32_t>(json, "Mass");
    car.HorsePower = WholeNumber<std::int32_t>(json, "HorsePower");
    auto unlock = WholeNumber<std::int32_t>(json, "UnlockType");
    // The range is checked before the cast, so no value without an enumerator gets into the car: 2
    // becomes Exclusive, while 3 and -1 throw. A new unlock type placed after Exclusive needs both
    // this bound and the message changed.
    if (unlock < 0 || unlock > static_cast<std::int32_t>(UnlockType::Exclusive)) {
        throw std::invalid_argument("\"UnlockType\" " + std::to_string(unlock) +
                                    " is not 0 (Ads), 1 (Distance) or 2 (Exclusive)");
    }
    car.UnlockType = static_cast<UnlockType>(unlock);
    car.UnlockValue = WholeNumber<std::int64_t>(json, "UnlockValue");
    const nlohmann::json& color = Object(json, "BaseColor");
    car.BaseColor = {Number(color, "r"), Number(color, "g"), Number(color, "b"),
                     Number(color, "a")};
    const nlohmann::json& custom = Required(json, "UseCustomN2OEffect");
    if (!custom.is_boolean()) {
        throw std::invalid_argument("\"UseCustomN2OEffect\" is not true or false");
    }
    car.UseCustomN2OEffect = custom.get<bool>();
    return car;
}

}  // namespace Skarden
