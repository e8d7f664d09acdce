/*
 * Chooses the physics backend by exact, case-sensitive name. "Bullet" with a capital, for example,
 * is unknown: it logs an error and falls through to the null server.
 */
#include "engine/physics/PhysicsServer.hpp"

#include <string>

#include "engine/core/Log.hpp"
#include "engine/physics/bullet/BulletPhysicsServer.hpp"
#include "engine/physics/null/NullPhysicsServer.hpp"

namespace Engine {

std::unique_ptr<PhysicsServer> CreatePhysicsServer(std::string_view name) {
    if (name == "bullet") {
        return CreateBulletPhysicsServer();
    }
    if (name != "null") {
        Log::Error("Unknown physics backend '" + std::string(name) +
                   "' (known: bullet, null); using null");
    }
    return CreateNullPhysicsServer();
}

}  // namespace Engine
