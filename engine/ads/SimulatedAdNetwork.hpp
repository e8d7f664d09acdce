#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>

#include "engine/core/Background.hpp"

namespace Engine::Ads {

// How the simulated network behaves, so that a player or a test can try an empty inventory, a
// slow load or a failure. Written "fill=0.8,latency=1.5,fail=0.1" (any of the keys below, in
// any order).
struct NetworkSettings {
    // Share of loads that find a video; the others report that nothing was to be had.
    float fill = 1.0f;
    // Real seconds a load (and the start) takes before the network answers.
    float latency = 0.5f;
    // Share of loads that fail with a network error.
    float fail = 0.0f;
    // Share of videos the (simulated) viewer closes half-way, before the reward.
    float close = 0.0f;
    // Real seconds a video plays.
    float length = 5.0f;
    // Reward replies sent for a video watched to the end; more than one is a faulty network.
    int rewards = 1;
    // The seed of the network's draws; 0 takes a new one each run.
    std::uint32_t seed = 0;

    // On a bad key or value, nothing, and `error` is a one-line reason.
    static std::optional<NetworkSettings> Parse(std::string_view text, std::string& error);
};

// The start's answer. Called off the caller's stack: on the network's own thread (on a desktop)
// or from the browser's event loop.
class InitListener {
  public:
    virtual ~InitListener() = default;
    virtual void OnInitSuccess() = 0;
    virtual void OnInitFailed(const std::string& message) = 0;
};

// The rewarded-video events. Called as the start's answer is, one at a time, in order.
class RewardedVideoListener {
  public:
    virtual ~RewardedVideoListener() = default;
    virtual void OnLoaded(const std::string& placeId) = 0;
    virtual void OnLoadFailed(const std::string& placeId, const std::string& message) = 0;
    virtual void OnPlayStarted(const std::string& placeId) = 0;
    virtual void OnPlayFailed(const std::string& placeId, int code, const std::string& message) = 0;
    virtual void OnPlayEnded(const std::string& placeId) = 0;
    virtual void OnRewarded(const std::string& placeId) = 0;
    virtual void OnClosed(const std::string& placeId) = 0;
};

// Where the network plays its videos (the window's overlay). Main thread.
class VideoScreen {
  public:
    virtual ~VideoScreen() = default;
    // Play a video of `seconds`; `done(true)` once it has played to the end, `done(false)` when
    // it is closed before. A `leaveAfter` of 0 or more closes it after that many seconds, as a
    // viewer who leaves would. False (and no `done`) when a video is already playing.
    virtual bool Play(float seconds, float leaveAfter, std::function<void(bool watched)> done) = 0;
};

// A stand-in for an ad mediation service: it starts, loads rewarded videos for placements,
// plays them on a screen and reports every event later, off the caller's stack (from its own
// thread where there are threads), as such a service does.
// Its draws come from one seeded generator in the order of the calls, so a seeded run repeats.
// Ids are taken as they come and never logged. Thread-safe, except that showing a video and
// setting the screen belong to the main thread.
class SimulatedAdNetwork {
  public:
    explicit SimulatedAdNetwork(NetworkSettings settings);
    // Events not yet sent are dropped.
    ~SimulatedAdNetwork();
    SimulatedAdNetwork(const SimulatedAdNetwork&) = delete;
    SimulatedAdNetwork& operator=(const SimulatedAdNetwork&) = delete;

    const NetworkSettings& Settings() const { return m_Settings; }

    // Starts after the latency: success, or failure for an empty app id or an app key that is
    // not 32 lowercase hexadecimal digits.
    void Initialize(std::string appId, std::string appKey, std::shared_ptr<InitListener> listener);
    void SetRewardedVideoListener(std::shared_ptr<RewardedVideoListener> listener);
    // Answered after the latency: loaded, or failed (network error, or no fill). A load while a
    // video is ready keeps it and answers loaded again.
    void LoadRewardedVideo(const std::string& placeId);
    bool IsRewardedVideoReady(const std::string& placeId) const;
    // Plays the loaded video on the screen and uses it up; without a video or a screen the play
    // fails. Main thread.
    void ShowRewardedVideo(const std::string& placeId);
    // Main thread; null takes the screen away.
    void SetScreen(VideoScreen* screen) { m_Screen = screen; }

  private:
    void Post(float delaySeconds, std::function<void()> event);
    float Draw();
    std::shared_ptr<RewardedVideoListener> Listener() const;
    void Played(const std::string& placeId, bool watched);

    NetworkSettings m_Settings;
    VideoScreen* m_Screen = nullptr;
    // Held by a playing video's completion, which may come after the network is gone.
    std::shared_ptr<SimulatedAdNetwork*> m_Self;

    mutable std::mutex m_Lock;
    std::mt19937 m_Random;
    std::set<std::string> m_Ready;
    std::shared_ptr<RewardedVideoListener> m_Listener;
    // Last, so that it goes first: no event runs once the rest is being taken down.
    Engine::DelayedCalls m_Calls;
};

}  // namespace Engine::Ads
