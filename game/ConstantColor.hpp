#pragma once

#include <glm/glm.hpp>

namespace Skarden::Constant::Color {

// 8-bit RGBA as the UI's 0..1 colour.
constexpr glm::vec4 Rgba(int r, int g, int b, int a) {
    return glm::vec4(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b),
                     static_cast<float>(a)) /
           255.0f;
}

// The leaderboard: name and distance of the player's own entry and of everyone else's, and
// the background of the rows made at even positions.
inline constexpr glm::vec4 LeaderBoardMeColor = Rgba(208, 0, 255, 255);
inline constexpr glm::vec4 LeaderBoardOtherColor = Rgba(68, 62, 98, 255);
inline constexpr glm::vec4 LeaderBoardEvenItemColor = Rgba(211, 217, 243, 255);

}  // namespace Skarden::Constant::Color
