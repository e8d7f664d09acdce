#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Skarden {

// The named states a screenshot can show the main scene in ("--state"): the lobby as it
// starts, or a screen opened over it as the player would open it.
std::vector<std::string> ScreenStateNames();
// Whether the scene has what the named state shows (a rewarded video for "video", the result
// panel's Double pressed); true for the others.
bool ScreenStateReady(std::string_view name);
// Put the running main scene into the named state; false when it has no such state or no lobby.
bool EnterScreenState(std::string_view name);

}  // namespace Skarden
