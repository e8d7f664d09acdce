#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/assets/FieldCodec.hpp"
#include "game/world/ChunkType.hpp"

namespace Skarden {

// The data asset "Database/ChunkDatabase": the chunk templates of each landscape and the
// order in which landscapes follow one another along the road (walked round and round). A
// path listed twice yields two instances. In content, landscapes are written by name:
//   {"ChunkPath": {"City": ["Prefabs/World/Chunks/City0", ...], ...},
//    "ChunkTypesOrder": ["City", "Forest", "Town", ...]}
struct ChunkDatabase {
    std::map<ChunkType, std::vector<std::string>> ChunkPath;
    std::vector<ChunkType> ChunkTypesOrder;

    static const Engine::FieldList<ChunkDatabase>& Fields();
};

}  // namespace Skarden

namespace Engine {

// A landscape by its name ("City") or its number.
template <>
struct FieldCodec<Skarden::ChunkType> {
    static bool Read(const nlohmann::json& value, Skarden::ChunkType& out, const FieldContext&,
                     std::string& error);
};

template <>
struct FieldCodec<std::map<Skarden::ChunkType, std::vector<std::string>>> {
    static bool Read(const nlohmann::json& value,
                     std::map<Skarden::ChunkType, std::vector<std::string>>& out,
                     const FieldContext& context, std::string& error);
};

}  // namespace Engine
