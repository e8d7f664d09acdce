/*
 * Ties the world's component classes to the text names they are registered under, all in the one
 * global ComponentTypes table. Each name is spelled like its class, but the string and the
 * template argument are independent: renaming a class does not change the string, and content that
 * uses the old spelling depends on it staying. A new world component needs both its include and
 * its own Register line here before content can name it.
 */
#include "game/world/WorldComponents.hpp"

#include "engine/assets/ComponentTypes.hpp"
#include "game/world/AutoCar.hpp"
#include "game/world/AutoRotation.hpp"
#include "game/world/CameraTracker.hpp"
#include "game/world/ChunkData.hpp"
#include "game/world/ControlEulerAngle.hpp"
#include "game/world/ControlPosition.hpp"
#include "game/world/DynamicObjectGenerator.hpp"
#include "game/world/DynamicObjectSpawnComponent.hpp"
#include "game/world/EffectComponent.hpp"
#include "game/world/EnvironmentComponent.hpp"
#include "game/world/LightComponent.hpp"
#include "game/world/NewChunkComponent.hpp"
#include "game/world/Road.hpp"
#include "game/world/SkyComponent.hpp"

namespace Skarden {

void RegisterWorldComponents() {
    Engine::ComponentTypes& types = Engine::ComponentTypes::Global();
    types.Register<AutoCar>("AutoCar");
    types.Register<AutoRotation>("AutoRotation");
    types.Register<CameraTracker>("CameraTracker");
    types.Register<ControlEulerAngle>("ControlEulerAngle");
    types.Register<ControlPosition>("ControlPosition");
    types.Register<ChunkData>("ChunkData");
    types.Register<DynamicObjectGenerator>("DynamicObjectGenerator");
    types.Register<DynamicObjectSpawnComponent>("DynamicObjectSpawnComponent");
    types.Register<EffectComponent>("EffectComponent");
    types.Register<EnvironmentComponent>("EnvironmentComponent");
    types.Register<LightComponent>("LightComponent");
    types.Register<SkyComponent>("SkyComponent");
    types.Register<NewChunkComponent>("NewChunkComponent");
    types.Register<Road>("Road");
}

}  // namespace Skarden
