/*
 * Carries rewarded videos between the main thread and the mediation service's thread. The manager
 * loads, shows and reloads; its listener keeps the waiting callbacks under one lock and picks them
 * up when an event arrives. ShowVideo plays at once if a video is ready, and otherwise may wait
 * for a load and try again. Work meant for the main thread goes through Loom and holds the manager
 * weakly, so it lapses when the manager is gone.
 */
#include "framework/ads/MediationAdsManager.hpp"

#include <utility>

#include "framework/core/Log.hpp"
#include "framework/core/Loom.hpp"

namespace QuorvelFramework::Runtime {

void MediationRewardListener::SetLoadSuccessCallback(
    std::function<void(const std::string&)> callback) {
    std::lock_guard lock(m_Lock);
    m_LoadSuccessCallback = std::move(callback);
}

void MediationRewardListener::SetRewardCallback(std::function<void()> callback) {
    std::lock_guard lock(m_Lock);
    m_RewardCallback = std::move(callback);
}

void MediationRewardListener::SetOnRewardVideoAdPlayClosed(std::function<void()> callback) {
    std::lock_guard lock(m_Lock);
    m_OnRewardVideoAdPlayClosed = std::move(callback);
}

void MediationRewardListener::OnLoaded(const std::string& placeId) {
    std::function<void(const std::string&)> callback;
    {
        // The callback is taken out under the lock but run after it is released: std::mutex is not
        // recursive, so a callback that set a new one would otherwise lock it twice.
        std::lock_guard lock(m_Lock);
        callback = std::exchange(m_LoadSuccessCallback, nullptr);
    }
    if (callback) {
        callback(placeId);
    }
}

void MediationRewardListener::OnPlayFailed(const std::string&, int, const std::string&) {
    Log::Debug("onRewardedVideoAdPlayFail");
}

void MediationRewardListener::OnRewarded(const std::string&) {
    Log::Debug("onReward");
    std::function<void()> callback;
    {
        std::lock_guard lock(m_Lock);
        // Taking and emptying in one locked step means that two reward replies cannot both get the
        // callback.
        callback = std::exchange(m_RewardCallback, nullptr);
    }
    if (!callback) {
        return;
    }
    Loom::QueueOnMainThread([callback = std::move(callback)] {
        Log::Debug("onReward");
        callback();
    });
}

void MediationRewardListener::OnClosed(const std::string&) {
    std::function<void()> closed;
    {
        std::lock_guard lock(m_Lock);
        // A reward comes before the close or not at all.
        m_RewardCallback = nullptr;
        // Copied and not taken, so the handler stays for later closes until the next show replaces
        // it.
        closed = m_OnRewardVideoAdPlayClosed;
    }
    if (closed) {
        closed();
    }
}

// The same listener serves every later request, so the setters always reach the one the service
// reports to.
MediationRewardListener& MediationAdsManager::Listener() {
    if (m_Listener == nullptr) {
        m_Listener = std::make_shared<MediationRewardListener>();
        m_Sdk.SetRewardedVideoListener(m_Listener);
        // The placement id is configuration and stays out of the log.
        Log::Debug("Developer init video....");
    }
    return *m_Listener;
}

void MediationAdsManager::LoadVideo(const std::string& placeId,
                                    std::function<void(const std::string&)> loadCallback) {
    // Set before the load starts, since the answer comes on another thread and could otherwise
    // arrive first. A call without a callback also replaces one that is still waiting.
    Listener().SetLoadSuccessCallback(std::move(loadCallback));
    m_Sdk.LoadRewardedVideo(placeId);
}

bool MediationAdsManager::IsReady(const std::string& placeId) {
    const bool ready = m_Sdk.IsRewardedVideoReady(placeId);
    Log::Debug(std::string("Developer isReady video....") + (ready ? "True" : "False"));
    return ready;
}

void MediationAdsManager::ShowVideo(const std::string& placeId,
                                    std::function<void()> rewardCallback, bool needTryAgain) {
    Log::Debug("Developer show video....");
    const std::weak_ptr<MediationAdsManager> self = weak_from_this();
    if (IsReady(placeId)) {
        // Both handlers are in place before the video starts, so its reward and its close find the
        // ones of this request.
        Listener().SetRewardCallback(std::move(rewardCallback));
        Listener().SetOnRewardVideoAdPlayClosed([self, placeId] {
            Loom::QueueOnMainThread(
                [self, placeId] {
                    // The lock fails if the manager was destroyed during the delay, and the reload
                    // is then skipped.
                    if (auto manager = self.lock()) {
                        manager->LoadVideo(placeId);
                    }
                },
                kReloadDelay);
        });
        m_Sdk.ShowRewardedVideo(placeId);
    } else if (needTryAgain) {
        // The load is answered on the service's thread; the show belongs to the main thread.
        LoadVideo(placeId,
                  [self, rewardCallback = std::move(rewardCallback)](const std::string& loaded) {
                      Loom::QueueOnMainThread([self, loaded, rewardCallback] {
                          if (auto manager = self.lock()) {
                              // Passing false limits the request to one retry: if the video is not
                              // ready even now, nothing is shown and no further load is started.
                              manager->ShowVideo(loaded, rewardCallback, false);
                          }
                      });
                  });
    }
}

}  // namespace QuorvelFramework::Runtime
