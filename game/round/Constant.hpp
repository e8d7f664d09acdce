#pragma once

#include <string_view>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

// The car's tuning constants and the tags it recognises. Axes: +z forward along the road,
// +y up, x sideways. A range (a, b) stands for a uniform random float between a and b,
// both included.
namespace Skarden::Constant {

namespace CarParameters {
// Mass of the car body when the controller is created, before a car model is chosen.
inline constexpr float Mass = 1000.0f;
// Forward impulse per physics step before a car model is chosen.
inline constexpr float HorsePower = 450.0f;
// Base of Formula::N2OSystemPower.
inline constexpr float DefaultN2OSystemPower = 800.0f;
// Seconds of nitrous push at level 0.
inline constexpr float DefaultN2OSystemDuration = 1.0f;
// Seconds a push takes to ramp from 0 to its full strength.
inline constexpr float N2OSystemAccelerateToMaxTime = 1.0f;
// Base jump impulse.
inline constexpr glm::vec3 DefaultJumpPower{0.0f, 1000.0f, 0.0f};
// Forward and upward bases of the propeller push.
inline constexpr float DefaultPropellerXAxisPower = 1000.0f;
inline constexpr float DefaultPropellerYAxisPower = 400.0f;
// Seconds of fuel at level 0.
inline constexpr float DefaultFuelDuration = 1.0f;
// Force factors of a Good, Great and Perfect tap.
inline constexpr float GoodAdjust = 0.6f;
inline constexpr float GreatAdjust = 0.8f;
inline constexpr float PerfectAdjust = 1.0f;
// Price of an upgrade at level 0, and the growth base of the price.
inline constexpr float BasicUpgradeCost = 1000.0f;
inline constexpr float UpgradeCostAdjust = 1.1f;
// Seconds after which a round that slowed down but never came to rest is ended.
inline constexpr float TimeOutResetGame = 30.0f;
// Free-fall spin impulse about the car's sideways axis.
inline constexpr glm::vec2 TorqueForceRange{-5.0f, 0.0f};
// Climbing is damped above MinHeight, hardest at MaxHeight.
inline constexpr float MaxHeight = 300.0f;
inline constexpr float MinHeight = 200.0f;
// Per-axis ranges of the random spin impulse given on landing.
inline constexpr glm::vec2 XForceRange{0.0f, 10000.0f};
inline constexpr glm::vec2 YForceRange{0.0f, 10000.0f};
inline constexpr glm::vec2 ZForceRange{0.0f, 10000.0f};
// Seconds a tutorial hint stays up before a tap is accepted.
inline constexpr float DefaultTutorialForceShowTime = 0.5f;
}  // namespace CarParameters

namespace Tag {
// Carried by every road surface; landings and ground contacts count only against it.
inline constexpr std::string_view Road = "Road";
}  // namespace Tag

}  // namespace Skarden::Constant
