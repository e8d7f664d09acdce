#include "game/world/WorldComponents.hpp"

#include "engine/assets/ComponentTypes.hpp"
#include "game/world/CameraTracker.hpp"

namespace Skarden {

void RegisterWorldComponents() {
    Engine::ComponentTypes::Global().Register<CameraTracker>("CameraTracker");
}

}  // namespace Skarden
