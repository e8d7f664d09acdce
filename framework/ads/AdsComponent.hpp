#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/ads/RewardVideoOverlay.hpp"
#include "engine/ads/SimulatedAdNetwork.hpp"
#include "engine/scene/Object.hpp"
#include "framework/ads/AdConfig.hpp"
#include "framework/core/QuorvelFrameworkComponent.hpp"
#include "framework/parts/AdsPart.hpp"

namespace QuorvelFramework::Runtime {

class MediationAdsManager;

// Rewarded videos, whichever network serves the channel. On a desktop the mediation service
// is the simulated ad network (settings from the program's --ads), whose videos play in an
// overlay under this component's object; the maker's own ad library (Vivo, Oppo, Mi) is
// reached through its bridge (QuorvelAdsSDK) and answers through its receiver. A request's
// handlers answer once, and an error or an early close ends it without a reward. The ads start in
// the first-run step, after the hub has handed over the channel's configuration; nothing is shown
// before the network reported ready. A channel without ad support has no video ready, so callers
// tell the player.
//   {"type": "AdsComponent"}
class AdsComponent : public QuorvelFrameworkComponent, public AdsPart {
  public:
    // How every later network behaves (the program's --ads).
    static void SetNetworkSettings(const Engine::Ads::NetworkSettings& settings);
    static const Engine::Ads::NetworkSettings& NetworkSettingsInUse();

    void UseConfiguration(std::string_view resourcePath) override;
    bool IsRewardVideoReady() override;
    void LoadRewardVideo() override;
    void ShowRewardVideo(std::function<void(bool)> callBack) override;

    bool AdInitSuccess() const { return m_AdInitSuccess; }
    AdsPlatform CurrentAdsPlatform() const { return m_CurrentAdsPlatform; }
    // The screen the videos play on; null before the ads started or without a network.
    Engine::Ads::RewardVideoOverlay* Overlay() const { return m_Screen.overlay.Get(); }

  protected:
    void OnStart() override;
    void OnDestroy() override;

  private:
    void InitAds();
    void StartMediation();
    void StartMakerLibrary();
    void ShowMakerVideo(std::function<void(bool)> callBack);
    bool UsesMakerLibrary() const;

    std::string m_ConfigurationPath;
    std::optional<AdConfig> m_AdConfig;
    AdsPlatform m_CurrentAdsPlatform = AdsPlatform::Upsdk;
    bool m_AdInitSuccess = false;
    // The network's screen, by handle: the overlay's object may go first.
    struct Screen final : Engine::Ads::VideoScreen {
        bool Play(float seconds, float leaveAfter, std::function<void(bool)> done) override;
        Engine::Ref<Engine::Ads::RewardVideoOverlay> overlay;
    };
    Screen m_Screen;
    // The network goes before the manager its thread reports to.
    std::shared_ptr<MediationAdsManager> m_Mediation;
    std::unique_ptr<Engine::Ads::SimulatedAdNetwork> m_Network;
};

}  // namespace QuorvelFramework::Runtime
