#pragma once

#include <memory>

#include "engine/physics/PhysicsServer.hpp"

namespace Engine {

// A server that simulates nothing: bodies keep every value they are given (pose, velocity,
// mass, locks, sleep) and never move or touch, so logic that only sets and reads them runs
// headless with no physics cost.
std::unique_ptr<PhysicsServer> CreateNullPhysicsServer();

}  // namespace Engine
