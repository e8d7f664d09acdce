#pragma once

#include "engine/assets/FieldCodec.hpp"
#include "engine/scene/Component.hpp"
#include "game/world/ChunkType.hpp"

namespace Skarden {

// On the root of every chunk template: the landscape the chunk belongs to, so that it goes
// back to the right pool when it leaves the road.
class ChunkData : public Engine::Component {
  public:
    static const Engine::FieldList<ChunkData>& Fields();

    Skarden::ChunkType ChunkType = Skarden::ChunkType::City;
};

}  // namespace Skarden
