#pragma once

#include <vector>
#include "engine/assets/FieldCodec.hpp"

#include "engine/scene/Component.hpp"
#include "engine/scene/Object.hpp"
#include "game/world/ChunkType.hpp"

namespace Skarden {

class DynamicObjectGenerator;

// On the root of every chunk template: the landscape the chunk belongs to, so that it goes
// back to the right pool when it leaves the road, and the generators that send people walking
// while it is on the road (found on the chunk and below it, inactive ones included, when the
// instance is made).
class ChunkData : public Engine::Component {
  public:
    static const Engine::FieldList<ChunkData>& Fields();

    Skarden::ChunkType ChunkType = Skarden::ChunkType::City;
    std::vector<Engine::Ref<DynamicObjectGenerator>> DynamicObjectGenerators;
};

}  // namespace Skarden
