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
        ads->ShowRewardVideo([grant = std::move(grant)](bool rewarded) {
            if (rewarded && grant) {
                grant();
            }
        });
        return true;
    }
    static constexpr std::string_view kNotReady = "广告还没准备好，请稍后";
    if (QuorvelFramework::Runtime::ToastPart* toast = Game::ToastSlot().Find()) {
        QuorvelFramework::Runtime::LocalizationPart* localization = Game::LocalizationSlot().Find();
        toast->MakeText(localization != nullptr ? localization->GetScriptString(kNotReady)
                                                : std::string(kNotReady));
    }
    ads->LoadRewardVideo();
    return false;
}

}  // namespace Skarden
