/*
 * Reads the chunk database from JSON. Fields names the two members, and the codecs below turn
 * landscape names into ChunkType values. A single landscape may be a name or a number, while the
 * keys of the path map must be names; both look names up through ChunkTypeByName.
 */
#include "game/world/ChunkDatabase.hpp"

namespace Skarden {

const Engine::FieldList<ChunkDatabase>& ChunkDatabase::Fields() {
    static const auto fields = Engine::FieldList<ChunkDatabase>()
                                   .Field("ChunkPath", &ChunkDatabase::ChunkPath)
                                   .Field("ChunkTypesOrder", &ChunkDatabase::ChunkTypesOrder);
    return fields;
}

}  // namespace Skarden

namespace Engine {

namespace {

// The match is exact, including case, and `out` is left alone when no name fits.
bool ChunkTypeByName(std::string_view name, Skarden::ChunkType& out) {
    using Traits = QuorvelFramework::Runtime::EnumTraits<Skarden::ChunkType>;
    for (std::size_t i = 0; i < Traits::Names.size(); ++i) {
        if (Traits::Names[i] == name) {
            out = Traits::Values[i];
            return true;
        }
    }
    return false;
}

}  // namespace

bool FieldCodec<Skarden::ChunkType>::Read(const nlohmann::json& value, Skarden::ChunkType& out,
                                          const FieldContext& context, std::string& error) {
    if (value.is_string()) {
        if (!ChunkTypeByName(value.get<std::string>(), out)) {
            error = "no landscape is called '" + value.get<std::string>() + "'";
            return false;
        }
        return true;
    }
    std::int32_t number = 0;
    if (!FieldCodec<std::int32_t>::Read(value, number, context, error)) {
        return false;
    }
    // Relies on the landscapes being numbered from 0 without gaps and on SciFiCity being the last;
    // one added after it is refused until this bound moves. The check must come before the cast,
    // which would accept a number that names no landscape.
    if (number < 0 || number > static_cast<std::int32_t>(Skarden::ChunkType::SciFiCity)) {
        error = "no landscape has the number " + std::to_string(number);
        return false;
    }
    out = static_cast<Skarden::ChunkType>(number);
    return true;
}

bool FieldCodec<std::map<Skarden::ChunkType, std::vector<std::string>>>::Read(
    const nlohmann::json& value, std::map<Skarden::ChunkType, std::vector<std::string>>& out,
    const FieldContext& context, std::string& error) {
    if (!value.is_object()) {
        error = "expected an object of landscapes";
        return false;
    }
    // Filled aside and moved to `out` only at the end, so a bad entry halfway leaves the caller's
    // map as it was.
    std::map<Skarden::ChunkType, std::vector<std::string>> read;
    for (auto it = value.begin(); it != value.end(); ++it) {
        Skarden::ChunkType type{};
        if (!ChunkTypeByName(it.key(), type)) {
            error = "no landscape is called '" + it.key() + "'";
            return false;
        }
        if (!FieldCodec<std::vector<std::string>>::Read(it.value(), read[type], context, error)) {
            // Puts the landscape's name in front, so the message tells which list of paths is
            // wrong.
            error = it.key() + ": " + error;
            return false;
        }
    }
    out = std::move(read);
    return true;
}

}  // namespace Engine
