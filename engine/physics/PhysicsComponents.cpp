/*
 * Enters the two physics component types in the global ComponentTypes registry, under the names by
 * which content asks for them.
 */
#include "engine/physics/PhysicsComponents.hpp"

#include "engine/assets/ComponentTypes.hpp"
#include "engine/physics/BoxCollider.hpp"
#include "engine/physics/RigidBody.hpp"

namespace Engine {

void RegisterPhysicsComponents() {
    ComponentTypes& types = ComponentTypes::Global();
    types.Register<RigidBody>("RigidBody");
    types.Register<BoxCollider>("BoxCollider");
}

}  // namespace Engine
