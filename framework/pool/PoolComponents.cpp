/*
 * Registers ObjectPoolComponent with the global component types under the text name that content
 * uses for it.
 */
#include "framework/pool/PoolComponents.hpp"

#include "engine/assets/ComponentTypes.hpp"
#include "framework/pool/ObjectPoolComponent.hpp"

namespace QuorvelFramework::Runtime {

void RegisterPoolComponents() {
    Engine::ComponentTypes::Global().Register<ObjectPoolComponent>("ObjectPoolComponent");
}

}  // namespace QuorvelFramework::Runtime
