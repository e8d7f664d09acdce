#pragma once

#include <vector>

#include "engine/assets/FieldCodec.hpp"
#include "engine/particles/MinMaxGradient.hpp"

namespace Skarden {

// The colours of the nitrous flame at one upgrade tier: the inner flame ("N20System_IN"), the
// outer flame ("N20System_OUT") and the sparks ("Particles").
struct N2OSystemColor {
    Engine::MinMaxGradient In;
    Engine::MinMaxGradient Out;
    Engine::MinMaxGradient Particles;

    static const Engine::FieldList<N2OSystemColor>& Fields();
};

// The data asset "Database/N2OSystemEffectDatabase": one colour set per nitrous tier (0 to 9).
struct N2OSystemEffectDatabase {
    std::vector<N2OSystemColor> N2OSystemColors;

    static const Engine::FieldList<N2OSystemEffectDatabase>& Fields();
};

}  // namespace Skarden
