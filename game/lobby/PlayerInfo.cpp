#include "game/lobby/PlayerInfo.hpp"

namespace Skarden {

void to_json(nlohmann::ordered_json& json, const PlayerInfo& info) {
    json = {{"Id", info.Id}, {"Name", info.Name}, {"Distance", info.Distance}};
}

std::string PlayerInfo::ToJson() const {
    // A name typed by the player may hold broken UTF-8; the upload must not fail on it.
    return nlohmann::ordered_json(*this).dump(-1, ' ', false,
                                              nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace Skarden
