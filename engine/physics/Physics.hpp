#pragma once

// The physics module: start here.
//   PhysicsWorld       the scene system that steps the simulation and reports contacts
//   RigidBody          a body moved by gravity, forces and contacts
//   BoxCollider        a box shape; static on its own, part of a RigidBody above it
//   PhysicsServer      the backend interface ("bullet", "null") the components forward to
//   RegisterPhysicsComponents   make the components available to content

#include "engine/physics/BoxCollider.hpp"
#include "engine/physics/PhysicsComponents.hpp"
#include "engine/physics/PhysicsServer.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/physics/RigidBody.hpp"
