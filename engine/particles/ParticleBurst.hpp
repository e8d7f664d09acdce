#pragma once

#include "engine/assets/FieldCodec.hpp"

namespace Engine {

// A number of particles emitted at once at a point of the system's cycle, repeated `m_Cycles`
// times `m_Interval` seconds apart (every loop of a looping system repeats the bursts).
struct ParticleBurst {
    float m_Time = 0.0f;
    int m_Count = 30;
    int m_Cycles = 1;
    float m_Interval = 0.01f;

    static const FieldList<ParticleBurst>& Fields();
};

}  // namespace Engine
