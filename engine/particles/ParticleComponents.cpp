/*
 * Registers ParticleSystem with the global component types under the name that content uses.
 */
#include "engine/particles/ParticleComponents.hpp"

#include "engine/assets/ComponentTypes.hpp"
#include "engine/particles/ParticleSystem.hpp"

namespace Engine {

void RegisterParticleComponents() {
    ComponentTypes::Global().Register<ParticleSystem>("ParticleSystem");
}

}  // namespace Engine
