#include "game/lobby/PlayerInfo.hpp"

#include "engine/serialization/JsonWriter.hpp"

namespace Skarden {

void to_json(nlohmann::ordered_json& json, const PlayerInfo& info) {
    // The form is written in one place.
    json = nlohmann::ordered_json::parse(info.ToJson());
}

std::string PlayerInfo::ToJson() const {
    // A name typed by the player may hold broken UTF-8; the writer replaces it as the JSON
    // library would, so the upload never fails on it.
    std::string text;
    Engine::JsonWriter json(text);
    json.BeginObject();
    json.Key("Id").String(Id);
    json.Key("Name").String(Name);
    json.Key("Distance").Integer(Distance);
    json.EndObject();
    return text;
}

}  // namespace Skarden
