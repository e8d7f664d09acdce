#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Sounds {

// One generated clip: its file name under Sounds/ (without ".wav") and its samples.
struct Clip {
    std::string name;
    std::vector<std::int16_t> samples;
};

// Every synthesised sound of the game, in a fixed order: the four engine loops, the music
// loop and the effects the game plays by name.
std::vector<Clip> All();

}  // namespace Sounds
