#pragma once

namespace Engine {

// Make RigidBody and BoxCollider available to content.
void RegisterPhysicsComponents();

}  // namespace Engine
