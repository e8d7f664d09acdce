/*
 * Enters Animator and CameraPath in the global component table, each under the name written beside
 * it.
 */
#include "engine/animation/AnimationComponents.hpp"

#include "engine/animation/Animator.hpp"
#include "engine/animation/CameraPath.hpp"
#include "engine/assets/ComponentTypes.hpp"

namespace Engine {

void RegisterAnimationComponents() {
    ComponentTypes& types = ComponentTypes::Global();
    types.Register<Animator>("Animator");
    types.Register<CameraPath>("CameraPath");
}

}  // namespace Engine
