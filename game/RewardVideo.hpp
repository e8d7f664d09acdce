#pragma once

#include <functional>
#include <string_view>

namespace Skarden {

// What the player is told when no video is ready (looked up in the interface language).
inline constexpr std::string_view RewardVideoNotReady = "广告还没准备好，请稍后";

// The one way the game offers a rewarded video: when one is ready it is shown, and `grant`
// runs once on the main thread if the player watches it to the end; otherwise the player is
// told "广告还没准备好，请稍后" (in the interface language) and a video is loaded for a later
// attempt. Returns whether a video was shown.
bool OfferRewardVideo(std::function<void()> grant);

}  // namespace Skarden
