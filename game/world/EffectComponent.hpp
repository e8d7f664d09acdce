#pragma once

#include <string>

#include <glm/glm.hpp>

#include "engine/assets/FieldCodec.hpp"
#include "engine/particles/ParticleSystem.hpp"
#include "engine/scene/Object.hpp"
#include "engine/scene/Task.hpp"
#include "engine/scene/Time.hpp"
#include "framework/core/QuorvelFrameworkComponent.hpp"
#include "framework/pool/IObjectPool.hpp"
#include "framework/pool/TemplateReserve.hpp"
#include "game/parts/EffectPart.hpp"

namespace Engine {
class SceneObject;
class Template;
}  // namespace Engine

namespace Skarden {

// The particle effects that travel with the car: speed lines above speed 50, paper scraps
// below it, rain streaks whose speed follows the car's, and short dust and spark bursts at
// contact points, taken from two pools (each burst goes back after 3 seconds). Its object
// follows the car (m_Follow) every frame, and the bursts hang under it, so they keep their place by
// the car while they play. Main thread only.
class EffectComponent : public QuorvelFramework::Runtime::QuorvelFrameworkComponent,
                        public EffectPart {
  public:
    static const Engine::FieldList<EffectComponent>& Fields();

    static constexpr float kSpeedLineSpeed = 50.0f;
    static constexpr float kBurstSeconds = 3.0f;
    // The most bursts of one kind out at once, made at start-up so that a round makes none. A
    // burst starts when the car's body begins to touch the road, which it can do again only
    // after a fixed step without touching: at most one start every two fixed steps. A burst
    // goes back at the first frame its time out passes kBurstSeconds, at most the longest frame
    // later. So the bursts out at once are those started in kBurstSeconds + the longest frame.
    static constexpr std::size_t kBurstsAtOnce =
        static_cast<std::size_t>((kBurstSeconds + Engine::Time::kMaximumDeltaTime) /
                                 (2.0f * Engine::Time::kFixedDeltaTime)) +
        1;

    // The car, which the effects' object follows (configured).
    Engine::Ref<Engine::SceneObject> m_Follow;
    Engine::Ref<Engine::ParticleSystem> SpeedLine;
    Engine::Ref<Engine::ParticleSystem> Paper;
    Engine::Ref<Engine::ParticleSystem> RainParticle;
    // The templates of the two bursts (resource paths); each plays when it is activated.
    std::string DustParticle;
    std::string SparkParticle;

    void SetSpeed(float speed) override;
    void ShowDustParticle(const glm::vec3& position) override;
    void ShowSparkParticle(const glm::vec3& position) override;

  protected:
    void OnStart() override;
    void OnFrame() override;

  private:
    using Pool = QuorvelFramework::Runtime::IObjectPool<Engine::SceneObject>;
    struct Burst {
        Engine::Ref<Engine::SceneObject> root;
        QuorvelFramework::Runtime::TemplateReserve reserve;
        Pool* pool = nullptr;
    };
    // The burst's root and pool, made from its template; a missing template leaves it empty.
    Burst MakeBurst(const std::string& path, const char* rootName);
    void Show(Burst& burst, const glm::vec3& position);
    // Makes the bursts a round can have out, over the first frames.
    Engine::Task MakeAhead();

    Burst m_Dust;
    Burst m_Spark;
};

}  // namespace Skarden
