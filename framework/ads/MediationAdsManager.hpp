#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "engine/ads/SimulatedAdNetwork.hpp"

namespace QuorvelFramework::Runtime {

// The rewarded-video events of the mediation service, heard on its thread. Each callback is
// set from the main thread and answers once: a load callback the next load, a reward callback
// the next reward of the video being shown (a repeated reward reply, or one after the video
// closed, grants nothing). The reward is moved to the main thread through Loom.
class MediationRewardListener final : public Engine::Ads::RewardedVideoListener {
  public:
    void SetLoadSuccessCallback(std::function<void(const std::string&)> callback);
    void SetRewardCallback(std::function<void()> callback);
    void SetOnRewardVideoAdPlayClosed(std::function<void()> callback);

    void OnLoaded(const std::string& placeId) override;
    void OnLoadFailed(const std::string&, const std::string&) override {}
    void OnPlayStarted(const std::string&) override {}
    void OnPlayFailed(const std::string& placeId, int code, const std::string& message) override;
    void OnPlayEnded(const std::string&) override {}
    void OnRewarded(const std::string& placeId) override;
    void OnClosed(const std::string& placeId) override;

  private:
    std::mutex m_Lock;
    std::function<void(const std::string&)> m_LoadSuccessCallback;
    std::function<void()> m_RewardCallback;
    std::function<void()> m_OnRewardVideoAdPlayClosed;
};

// The game's wrapper over the mediation service, for one placement at a time: loads, answers
// whether a video is ready, shows it (loading one first and showing it when it has loaded, if
// asked to try again), and loads the next one 3 seconds of game time after a video closes.
// Every call is made on the main thread; whatever the service's thread starts comes back to
// the main thread through Loom. Made shared, since queued work holds it weakly.
class MediationAdsManager final : public std::enable_shared_from_this<MediationAdsManager> {
  public:
    static constexpr float kReloadDelay = 3.0f;

    explicit MediationAdsManager(Engine::Ads::SimulatedAdNetwork& sdk) : m_Sdk(sdk) {}

    void LoadVideo(const std::string& placeId,
                   std::function<void(const std::string&)> loadCallback = nullptr);
    bool IsReady(const std::string& placeId);
    void ShowVideo(const std::string& placeId, std::function<void()> rewardCallback,
                   bool needTryAgain);

  private:
    // Made and registered with the service on first use.
    MediationRewardListener& Listener();

    Engine::Ads::SimulatedAdNetwork& m_Sdk;
    std::shared_ptr<MediationRewardListener> m_Listener;
};

}  // namespace QuorvelFramework::Runtime
