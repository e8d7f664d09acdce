#pragma once

#include <string>

#include "engine/assets/FieldCodec.hpp"
#include "engine/scene/Component.hpp"

namespace Engine {

// Logs each step the engine runs on it, with the frame number and its object's position, so a
// content author can watch what a scene does frame by frame in a headless run.
class FrameLogger : public Component {
  public:
    static const FieldList<FrameLogger>& Fields();

  protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnStart() override;
    void OnFixedStep() override;
    void OnFrame() override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    void Say(const std::string& what) const;

    // Log per-frame steps only every this many frames (1: every frame).
    int m_EveryFrames = 1;
    bool m_LogFixedSteps = false;
};

}  // namespace Engine
