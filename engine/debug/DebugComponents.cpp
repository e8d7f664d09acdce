/*
 * Enters FrameLogger and Mover in the global ComponentTypes, each under its own class name as a
 * string.
 */
#include "engine/debug/DebugComponents.hpp"

#include "engine/assets/ComponentTypes.hpp"
#include "engine/debug/FrameLogger.hpp"
#include "engine/debug/Mover.hpp"

namespace Engine {

void RegisterDebugComponents() {
    ComponentTypes& types = ComponentTypes::Global();
    types.Register<FrameLogger>("FrameLogger");
    types.Register<Mover>("Mover");
}

}  // namespace Engine
