#include "game/lobby/PlayerInfo.hpp"

#include "engine/serialization/JsonWriter.hpp"

namespace Skarden {

void to_json(nlohmann::ordered_json& json, const PlayerInfo& info) {
    // The form is written in one place.
    json = nlohmann::ordered_json::parse(info.ToJson());
}

std::string PlayerInfo::ToJson() const {
    std::string text;
    WriteJson(text, Id, Name, Distance);
    return text;
}

void PlayerInfo::WriteJson(std::string& text, std::string_view id, std::string_view name,
                           std::int64_t distance) {
    // A name typed by the player may hold broken UTF-8; the writer replaces it as the JSON
    // library would, so the upload never fails on it.
    text.clear();
    Engine::JsonWriter json(text);
    json.BeginObject();
    json.Key("Id").String(id);
    json.Key("Name").String(name);
    json.Key("Distance").Integer(distance);
    json.EndObject();
}

}  // namespace Skarden
