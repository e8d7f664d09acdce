/*
 * Registers ServerComponent with the engine's global component types, under the name by which
 * content can ask for it.
 */
#include "framework/network/NetworkComponents.hpp"

#include "engine/assets/ComponentTypes.hpp"
#include "framework/network/ServerComponent.hpp"

namespace QuorvelFramework::Runtime {

void RegisterNetworkComponents() {
    Engine::ComponentTypes::Global().Register<ServerComponent>("ServerComponent");
}

}  // namespace QuorvelFramework::Runtime
