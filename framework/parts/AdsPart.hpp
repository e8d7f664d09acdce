#pragma once

#include <functional>
#include <string_view>

namespace QuorvelFramework::Runtime {

// The game's calls into rewarded videos. Callers ask whether a video is ready; if it is they
// show it with a callback that grants the bonus, otherwise they tell the player and ask for a
// load so that a later attempt finds one (Skarden::OfferRewardVideo does all of that).
class AdsPart {
  public:
    virtual ~AdsPart() = default;
    // The channel's ad configuration resource, from the hub's start sequence before the ads
    // start; empty for a channel without one.
    virtual void UseConfiguration(std::string_view resourcePath) = 0;
    virtual bool IsRewardVideoReady() = 0;
    virtual void LoadRewardVideo() = 0;
    // `callBack(true)` runs once on the main thread when the reward is earned; never with false,
    // and not at all when the video fails, is closed early or cannot be shown.
    virtual void ShowRewardVideo(std::function<void(bool)> callBack) = 0;
};

}  // namespace QuorvelFramework::Runtime
