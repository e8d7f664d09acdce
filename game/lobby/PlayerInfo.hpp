#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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
    // The same for these values into `text` (emptied first), which keeps its room.
    static void WriteJson(std::string& text, std::string_view id, std::string_view name,
                          std::int64_t distance);

    bool operator==(const PlayerInfo&) const = default;
};

void to_json(nlohmann::ordered_json& json, const PlayerInfo& info);

}  // namespace Skarden
