#pragma once

namespace Engine {

// Make the particle components nameable by content ("ParticleSystem"). Call once at start-up.
void RegisterParticleComponents();

}  // namespace Engine
