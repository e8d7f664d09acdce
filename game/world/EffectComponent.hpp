#pragma once

#include <string>

#include <glm/glm.hpp>

#include "engine/assets/FieldCodec.hpp"
#include "engine/particles/ParticleSystem.hpp"
#include "engine/scene/Object.hpp"
#include "framework/core/QuorvelFrameworkComponent.hpp"
#include "framework/pool/IObjectPool.hpp"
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
        std::shared_ptr<const Engine::Template> source;
        Pool* pool = nullptr;
    };
    // The burst's root and pool, made from its template; a missing template leaves it empty.
    Burst MakeBurst(const std::string& path, const char* rootName);
    void Show(Burst& burst, const glm::vec3& position);

    Burst m_Dust;
    Burst m_Spark;
};

}  // namespace Skarden
