#pragma once

#include <functional>

#include "engine/ads/SimulatedAdNetwork.hpp"
#include "engine/scene/Component.hpp"

namespace Engine {
class SceneObject;
class Scene;
}  // namespace Engine

namespace Engine::Ads {

// The window's screen for the simulated network's videos: a canvas over everything else (it
// takes every press while a video plays) with a moving picture, a countdown to the reward and
// a close button. The countdown runs on real time, so a paused game still plays its video.
// Watching to the end reports the video watched; the close button (or a simulated viewer
// leaving) reports it closed early.
class RewardVideoOverlay : public Component, public VideoScreen {
  public:
    // The overlay's canvas and its tree under `parent`, hidden until a video plays.
    static RewardVideoOverlay* Create(Scene& scene, SceneObject* parent = nullptr);

    bool Play(float seconds, float leaveAfter, std::function<void(bool watched)> done) override;
    bool Playing() const { return static_cast<bool>(m_Done); }
    // Whole seconds left to the reward, as the countdown shows them.
    int SecondsLeft() const;
    // As the close button does.
    void Close();

  protected:
    void OnFrame() override;

  private:
    void Finish(bool watched);
    void Show();

    float m_Seconds = 0.0f;
    float m_LeaveAfter = -1.0f;
    float m_Elapsed = 0.0f;
    int m_Shown = -1;
    std::function<void(bool)> m_Done;
};

}  // namespace Engine::Ads
