/*
 * Registers Loom in the global component type table under the name "Loom".
 */
#include "framework/core/CoreComponents.hpp"

#include "engine/assets/ComponentTypes.hpp"
#include "framework/core/Loom.hpp"

namespace QuorvelFramework::Runtime {

void RegisterCoreComponents() {
    Engine::ComponentTypes::Global().Register<Loom>("Loom");
}

}  // namespace QuorvelFramework::Runtime
