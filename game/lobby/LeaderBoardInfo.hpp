#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Skarden {

// A distance ranking from the game server: element i of each list belongs to the player
// ranked i + 1; Score holds metres as decimal digits.
struct LeaderBoardInfo {
    std::vector<std::string> Id;
    std::vector<std::string> Name;
    std::vector<std::string> Score;

    // Read the ranking response's body, {"Id": [...], "Name": [...], "Score": [...]} of texts.
    // None, with the reason, for a body of another shape. Lists of unequal length are cut to
    // the shortest: the entries all three hold are whole, and readers walk them in step.
    static std::optional<LeaderBoardInfo> FromJson(std::string_view body, std::string& error);

    bool operator==(const LeaderBoardInfo&) const = default;
};

}  // namespace Skarden
