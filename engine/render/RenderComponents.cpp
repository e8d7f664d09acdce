/*
 * Enters the drawing components in the global type table under the names content uses, so it has
 * to run before content naming them is read.
 */
#include "engine/render/RenderComponents.hpp"

#include "engine/assets/ComponentTypes.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Light.hpp"
#include "engine/render/MeshRenderer.hpp"
#include "engine/render/RenderSettings.hpp"

namespace Engine {

void RegisterRenderComponents() {
    ComponentTypes& types = ComponentTypes::Global();
    types.Register<Camera>("Camera");
    types.Register<Light>("Light");
    types.Register<MeshRenderer>("MeshRenderer");
    types.Register<RenderSettings>("RenderSettings");
}

}  // namespace Engine
