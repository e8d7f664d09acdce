/*
 * Shows a rewarded video when one is ready, or else tells the player and asks for a load, so that
 * a later attempt can succeed.
 */
#include "game/RewardVideo.hpp"

#include <string>

#include "game/Game.hpp"

namespace Skarden {

bool OfferRewardVideo(std::function<void()> grant) {
    QuorvelFramework::Runtime::AdsPart* ads = Game::Ads();
    if (ads == nullptr) {
        return false;
    }
    if (ads->IsRewardVideoReady()) {
        // The callback owns the grant, since it may run after this function has returned. An
        // unfinished video or an empty grant gives nothing, so true means only that a video was
        // shown.
        ads->ShowRewardVideo([grant = std::move(grant)](bool rewarded) {
            if (rewarded && grant) {
                grant();
            }
        });
        return true;
    }
    if (QuorvelFramework::Runtime::ToastPart* toast = Game::ToastSlot().Find()) {
        QuorvelFramework::Runtime::LocalizationPart* localization = Game::LocalizationSlot().Find();
        toast->MakeText(localization != nullptr ? localization->GetScriptString(RewardVideoNotReady)
                                                : std::string(RewardVideoNotReady));
    }
    ads->LoadRewardVideo();
    return false;
}

}  // namespace Skarden
