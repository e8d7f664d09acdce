/*
 * Registers the camera shake in the global component type table under the name "CameraShake".
 */
#include "framework/camera/CameraComponents.hpp"

#include "engine/assets/ComponentTypes.hpp"
#include "framework/camera/CameraShake.hpp"

namespace QuorvelFramework::Runtime {

void RegisterCameraComponents() {
    Engine::ComponentTypes::Global().Register<CameraShake>("CameraShake");
}

}  // namespace QuorvelFramework::Runtime
