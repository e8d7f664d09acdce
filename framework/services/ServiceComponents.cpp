/*
 * Enters the service component classes into the engine's global type table, each under a text
 * name. The function keeps no state and works only through that table, so it has to run before
 * content that uses these names is loaded.
 */
#include "framework/services/ServiceComponents.hpp"

#include "engine/assets/ComponentTypes.hpp"
#include "framework/services/AudioComponent.hpp"
#include "framework/services/ClickHandler.hpp"
#include "framework/services/Console.hpp"
#include "framework/services/DebugComponent.hpp"
#include "framework/services/DeviceComponent.hpp"
#include "framework/services/DialogComponent.hpp"
#include "framework/services/LocalizationComponent.hpp"
#include "framework/services/NotificationComponent.hpp"
#include "framework/services/SettingComponent.hpp"
#include "framework/services/SoundAgentHelper.hpp"
#include "framework/services/SoundGroupHelper.hpp"
#include "framework/services/StaticLocalizer.hpp"
#include "framework/services/Tab.hpp"
#include "framework/services/ToastComponent.hpp"

namespace QuorvelFramework::Runtime {

void RegisterServiceComponents() {
    Engine::ComponentTypes& types = Engine::ComponentTypes::Global();
    // The text is what content refers to, as in {"type": "NotificationComponent"}, while the
    // template argument is the class it stands for. Renaming a class therefore means leaving its
    // text alone or changing the content with it. A new service component needs a line here too.
    types.Register<SettingComponent>("SettingComponent");
    types.Register<AudioComponent>("AudioComponent");
    types.Register<SoundGroupHelper>("SoundGroupHelper");
    types.Register<SoundAgentHelper>("SoundAgentHelper");
    types.Register<ClickHandler>("ClickHandler");
    types.Register<LocalizationComponent>("LocalizationComponent");
    types.Register<StaticLocalizer>("StaticLocalizer");
    types.Register<ToastComponent>("ToastComponent");
    types.Register<DialogComponent>("DialogComponent");
    types.Register<DeviceComponent>("DeviceComponent");
    types.Register<NotificationComponent>("NotificationComponent");
    types.Register<Tab>("Tab");
    types.Register<DebugComponent>("DebugComponent");
    types.Register<Console>("Console");
}

}  // namespace QuorvelFramework::Runtime
