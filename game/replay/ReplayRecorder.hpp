#pragma once

#include <filesystem>
#include <optional>

#include "engine/scene/Object.hpp"
#include "engine/scene/Scene.hpp"
#include "game/replay/Replay.hpp"
#include "game/round/CentralControlComponent.hpp"

namespace Skarden {

// Keeps every round of the scene as a replay: from the frame the round starts (its start
// state and seed) each frame's step and whether the tap key or the pointer is held, to the
// frame it ends. The ended round is written to "Save/Last.replay" in the data folder, and to
// "Save/Best.replay" when it set a new best.
class ReplayRecorder : public Engine::SceneSystem {
  public:
    Engine::SystemOrder Order() const override { return Engine::SystemOrder::Overlay; }
    void Animate(Engine::Scene& scene) override;

    static std::filesystem::path LastFile();
    static std::filesystem::path BestFile();

  private:
    void RoundEnded(const CentralControlComponent::RoundResult& result);
    // The ended round with its last frame and distance (once per round), or nothing.
    const Replay* Finish(const CentralControlComponent::RoundResult& result);
    void AddFrame();

    Engine::Ref<CentralControlComponent> m_Central;
    bool m_Looked = false;
    std::optional<Replay> m_Round;
    bool m_Finished = false;
};

}  // namespace Skarden
