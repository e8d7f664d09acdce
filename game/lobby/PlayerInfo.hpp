#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace Skarden {

// One player's best distance as uploaded to the game server: {"Id", "Name", "Distance"}.
struct PlayerInfo {
    std::string Id;
    std::string Name;
    // Metres.
    std::int64_t Distance = 0;

    // The upload's JSON text, members in this order.
    std::string ToJson() const;

    bool operator==(const PlayerInfo&) const = default;
};

void to_json(nlohmann::ordered_json& json, const PlayerInfo& info);

}  // namespace Skarden
