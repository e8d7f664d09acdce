#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include <glm/glm.hpp>

#include "engine/scene/Object.hpp"
#include "engine/scene/Scene.hpp"
#include "game/replay/GhostTrack.hpp"

namespace Engine {
class SceneObject;
}

namespace Skarden {

struct CarData;

// The best round's car, driving beside the player's in every round: a translucent copy of
// its model (no colliders, body, sounds, particles or shadows, so it touches nothing) posed
// from the track beside the best replay ("Save/Best.ghost", read at each round's start) at
// the time the physics world has run since the round started, offset sideways and placed against
// the world's current origin. It draws no random numbers and changes nothing a round reads, so
// rounds replay alike with or without it. Hidden outside rounds, after its track ends, and while
// the setting "Setting.Ghost" is off. A damaged track is one error naming the file, and no
// ghost until the file changes.
class GhostCar : public Engine::SceneSystem {
  public:
    // Where the ghost drives from the recorded pose: beside the car, on the road's left.
    static constexpr glm::vec3 kBeside{-3.0f, 0.0f, 0.0f};
    // How much of the car's colour covers what lies behind it.
    static constexpr float kAlpha = 0.45f;
    // A pale blue light of its own, so that it reads as a ghost on the dark road.
    static constexpr glm::vec4 kGlow{0.25f, 0.45f, 0.65f, 1.0f};

    Engine::SystemOrder Order() const override { return Engine::SystemOrder::Overlay; }
    void Animate(Engine::Scene& scene) override;

    // The ghost's model while one is built (shown or hidden), else null.
    Engine::SceneObject* Model() const { return m_Model.Get(); }

  private:
    void RoundStarted(Engine::Scene& scene);
    // The track in the file, read again only when the file changed since the last look.
    void LoadTrack(const std::filesystem::path& file);
    void BuildModel(Engine::Scene& scene, const CarData& car);
    void Show(bool shown);

    bool m_InRound = false;
    // The fixed steps run when the round started.
    std::uint64_t m_RoundStart = 0;
    std::optional<GhostTrack> m_Track;
    std::optional<std::filesystem::file_time_type> m_TrackWritten;
    bool m_Enabled = false;
    Engine::Ref<Engine::SceneObject> m_Model;
    std::int32_t m_ModelCar = -1;
};

}  // namespace Skarden
