#include "framework/services/ServiceComponents.hpp"

#include "engine/assets/ComponentTypes.hpp"
#include "framework/services/SettingComponent.hpp"

namespace QuorvelFramework::Runtime {

void RegisterServiceComponents() {
    Engine::ComponentTypes::Global().Register<SettingComponent>("SettingComponent");
}

}  // namespace QuorvelFramework::Runtime
