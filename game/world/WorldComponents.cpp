#include "game/world/WorldComponents.hpp"

#include "engine/assets/ComponentTypes.hpp"
#include "game/world/CameraTracker.hpp"
#include "game/world/ChunkData.hpp"
#include "game/world/EffectComponent.hpp"
#include "game/world/NewChunkComponent.hpp"
#include "game/world/Road.hpp"

namespace Skarden {

void RegisterWorldComponents() {
    Engine::ComponentTypes& types = Engine::ComponentTypes::Global();
    types.Register<CameraTracker>("CameraTracker");
    types.Register<ChunkData>("ChunkData");
    types.Register<EffectComponent>("EffectComponent");
    types.Register<NewChunkComponent>("NewChunkComponent");
    types.Register<Road>("Road");
}

}  // namespace Skarden
