/*
 * Lists ChunkType as the one field read from content; DynamicObjectGenerators is filled by
 * ChunkPool::AddInstance instead.
 */
#include "game/world/ChunkData.hpp"

#include "game/world/ChunkDatabase.hpp"

namespace Skarden {

const Engine::FieldList<ChunkData>& ChunkData::Fields() {
    static const auto fields =
        Engine::FieldList<ChunkData>().Field("ChunkType", &ChunkData::ChunkType);
    return fields;
}

}  // namespace Skarden
