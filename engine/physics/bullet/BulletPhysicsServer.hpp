#pragma once

#include <memory>

#include "engine/physics/PhysicsServer.hpp"

namespace Engine {

// The rigid-body simulation on Bullet (single precision), stepped once per fixed step.
std::unique_ptr<PhysicsServer> CreateBulletPhysicsServer();

}  // namespace Engine
