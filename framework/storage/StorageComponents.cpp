/*
 * Registers SaveComponent in the global component table under the type name that scene content
 * uses.
 */
#include "framework/storage/StorageComponents.hpp"

#include "engine/assets/ComponentTypes.hpp"
#include "framework/storage/SaveComponent.hpp"

namespace QuorvelFramework::Runtime {

void RegisterStorageComponents() {
    Engine::ComponentTypes::Global().Register<SaveComponent>("SaveComponent");
}

}  // namespace QuorvelFramework::Runtime
