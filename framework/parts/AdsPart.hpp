#pragma once

#include <functional>

#include "framework/parts/StandIn.hpp"

namespace QuorvelFramework::Runtime {

// The game's calls into rewarded videos. Callers ask whether a video is ready; if it is they
// show it with a callback that grants the bonus, otherwise they tell the player and ask for a
// load so that a later attempt finds one.
class AdsPart {
  public:
    virtual ~AdsPart() = default;
    virtual bool IsRewardVideoReady() = 0;
    virtual void LoadRewardVideo() = 0;
    // `callBack(true)` runs once on the main thread when the reward is earned; never with false,
    // and not at all when the video fails, is closed early or cannot be shown.
    virtual void ShowRewardVideo(std::function<void(bool)> callBack) = 0;
};

// Without an ad network there is never a video to show.
class AdsStandIn final : public AdsPart, public StandIn {
  public:
    AdsStandIn() : StandIn("Ads") {}
    bool IsRewardVideoReady() override {
        Tell("IsRewardVideoReady");
        return false;
    }
    void LoadRewardVideo() override { Tell("LoadRewardVideo"); }
    void ShowRewardVideo(std::function<void(bool)>) override { Tell("ShowRewardVideo"); }
};

}  // namespace QuorvelFramework::Runtime
