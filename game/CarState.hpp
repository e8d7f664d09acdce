#pragma once

#include <cstdint>
#include <string_view>

namespace Skarden {

// The car controller's state through one round.
enum class CarState : int32_t {
    // Idle: before a round, during the arrival and once the round-end step has begun.
    Wait = 0,
    // Running up, waiting for the first, the second and the jump tap.
    FirstAccelerate,
    SecondAccelerate,
    Jump,
    // Airborne after the jump; holding the button burns fuel.
    Flying,
    // Fuel gone; spinning down.
    FreeFall,
    // Landed, or a tap failed or was missed; tumbling until rest.
    Finish,
};

constexpr std::string_view CarStateName(CarState state) {
    switch (state) {
        case CarState::Wait:
            return "Wait";
        case CarState::FirstAccelerate:
            return "FirstAccelerate";
        case CarState::SecondAccelerate:
            return "SecondAccelerate";
        case CarState::Jump:
            return "Jump";
        case CarState::Flying:
            return "Flying";
        case CarState::FreeFall:
            return "FreeFall";
        case CarState::Finish:
            return "Finish";
    }
    return "Unknown";
}

}  // namespace Skarden
