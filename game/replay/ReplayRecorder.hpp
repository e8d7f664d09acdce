#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "engine/scene/Object.hpp"
#include "engine/scene/Scene.hpp"
#include "game/replay/GhostTrack.hpp"
#include "game/replay/Replay.hpp"
#include "game/round/CentralControlComponent.hpp"

namespace Skarden {

// Keeps every round of the scene as a replay: from the frame the round starts (its start
// state and seed) each frame's step and whether the tap key or the pointer is held, to the
// frame it ends. The ended round is written to "Save/Last.replay" in the data folder, and to
// "Save/Best.replay" when it set a new best; beside that best, "Save/Best.ghost" keeps the
// path its car took (GhostTrack), which the ghost of later rounds drives.
class ReplayRecorder : public Engine::SceneSystem {
  public:
    Engine::SystemOrder Order() const override { return Engine::SystemOrder::Overlay; }
    void Animate(Engine::Scene& scene) override;

    static std::filesystem::path LastFile();
    static std::filesystem::path BestFile();
    static std::filesystem::path GhostFile();

  private:
    void RoundEnded(const CentralControlComponent::RoundResult& result);
    // The ended round with its last frame and distance (once per round), or nothing.
    const Replay* Finish(const CentralControlComponent::RoundResult& result);
    void AddFrame();
    // Beside a new best.
    void KeepGhost() const;
    // This frame's pose of the car's model, kept when a sample is due.
    void AddPose(const CentralControlComponent& central);

    Engine::Ref<CentralControlComponent> m_Central;
    bool m_Looked = false;
    std::optional<Replay> m_Round;
    GhostTrack m_Track;
    // The fixed steps run when the round started.
    std::uint64_t m_RoundStart = 0;
    // The latest frame's pose, which ends the track when the round ends between samples.
    std::optional<GhostTrack::Pose> m_LatestPose;
    // The round is done with: ended, or too long to keep.
    bool m_Finished = false;
};

}  // namespace Skarden
