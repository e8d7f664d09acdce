/*
 * Runs two kinds of effect: lasting particle systems driven by the car's speed, and short bursts
 * taken from pools. At start each burst gets a root, a pool and a reserve, and a task fills the
 * reserves a few instances a frame. A burst request asks the pool first and the reserve second, so
 * an instance from the reserve joins the pool the first time it shows. SetSpeed looks at each
 * system's state before it starts or stops it, so calling it again with the same speed restarts
 * nothing.
 */
#include "game/world/EffectComponent.hpp"

#include <algorithm>

#include "engine/assets/Assets.hpp"
#include "engine/assets/Template.hpp"
#include "engine/particles/MinMaxValue.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"
#include "framework/core/Log.hpp"
#include "framework/pool/ObjectPoolExtensions.hpp"

namespace Skarden {

using QuorvelFramework::Log;

const Engine::FieldList<EffectComponent>& EffectComponent::Fields() {
    static const auto fields = Engine::FieldList<EffectComponent>()
                                   .Field("m_Follow", &EffectComponent::m_Follow)
                                   .Field("SpeedLine", &EffectComponent::SpeedLine)
                                   .Field("Paper", &EffectComponent::Paper)
                                   .Field("RainParticle", &EffectComponent::RainParticle)
                                   .Field("DustParticle", &EffectComponent::DustParticle)
                                   .Field("SparkParticle", &EffectComponent::SparkParticle);
    return fields;
}

void EffectComponent::OnStart() {
    m_Dust = MakeBurst(DustParticle, "DustObjectPoolRoot");
    m_Spark = MakeBurst(SparkParticle, "SparkObjectPoolRoot");
    StartTask(MakeAhead());
}

Engine::Task EffectComponent::MakeAhead() {
    // A few a frame, so that loading takes no longer.
    constexpr std::size_t kPerFrame = 8;
    bool more = true;
    while (more) {
        more = m_Dust.reserve.Make(kPerFrame);
        // Make stands left of the || so that it runs even while dust is still being made; the
        // other way round, the sparks would wait until the dust was done.
        more = m_Spark.reserve.Make(kPerFrame) || more;
        co_await Engine::WaitEndOfFrame{};
    }
}

EffectComponent::Burst EffectComponent::MakeBurst(const std::string& path, const char* rootName) {
    Burst burst;
    Engine::SceneObject* root = GetScene().CreateObject(rootName, &Owner());
    burst.root = root;
    std::shared_ptr<const Engine::Template> source = Engine::Assets::LoadTemplate(path);
    if (source == nullptr) {
        Log::Error("EffectComponent: the burst '{0}' cannot be loaded; it never shows.", path);
        // The burst goes back with a root but no pool, and Show takes the null pool as its sign to
        // do nothing.
        return burst;
    }
    burst.pool =
        QuorvelFramework::Runtime::ObjectPoolExtensions::CreatePool(*source, kBurstSeconds, 10);
    if (burst.pool != nullptr) {
        // Recycling switches the instance off, so the SetActive(true) in Show is a real activation
        // and plays the burst again.
        burst.pool->OnRecycle([](Engine::SceneObject* object) { object->SetActive(false); });
        burst.pool->Reserve(static_cast<std::int32_t>(kBurstsAtOnce));
    }
    // This has to follow CreatePool, which reads the template through source; the move leaves
    // source empty.
    burst.reserve =
        QuorvelFramework::Runtime::TemplateReserve(std::move(source), *root, kBurstsAtOnce);
    return burst;
}

void EffectComponent::OnFrame() {
    if (const Engine::SceneObject* car = m_Follow.Get()) {
        GetTransform().SetPosition(car->GetTransform().Position());
    }
}

// Exactly 50 still counts as slow, so the lines and the paper swap only above it. At speed 80 the
// lines start at 40 to 80.
void EffectComponent::SetSpeed(float speed) {
    Engine::ParticleSystem* lines = SpeedLine.Get();
    Engine::ParticleSystem* paper = Paper.Get();
    if (speed > kSpeedLineSpeed) {
        if (lines != nullptr) {
            if (!lines->IsEmitting()) {
                lines->Play();
            }
            lines->SetStartSpeed(Engine::MinMaxValue::Between(speed * 0.5f, speed));
        }
        if (paper != nullptr && !paper->IsStopped()) {
            paper->Stop();
        }
    } else {
        if (lines != nullptr && !lines->IsStopped()) {
            lines->Stop();
        }
        if (paper != nullptr) {
            // Paper flies above 0.1 and up to 50; at or below 0.1 the car counts as standing.
            if (speed > 0.1f && !paper->IsEmitting()) {
                paper->Play();
            } else if (speed <= 0.1f && paper->IsPlaying()) {
                paper->Stop();
            }
        }
    }
    if (Engine::ParticleSystem* rain = RainParticle.Get()) {
        // The range is 0.5 to 0.9 times the speed, with floors of 5 and 9 that both take over
        // below speed 10. Speed 60 gives 30 to 54; speed 4 gives 5 to 9.
        rain->SetStartSpeed(Engine::MinMaxValue::Between(std::max(5.0f, speed / 10.0f * 5.0f),
                                                         std::max(9.0f, speed / 10.0f * 9.0f)));
    }
}

void EffectComponent::ShowDustParticle(const glm::vec3& position) {
    Show(m_Dust, position);
}

void EffectComponent::ShowSparkParticle(const glm::vec3& position) {
    Show(m_Spark, position);
}

void EffectComponent::Show(Burst& burst, const glm::vec3& position) {
    if (burst.pool == nullptr || !burst.root) {
        return;
    }
    Engine::SceneObject* instance = burst.pool->Spawn();
    if (instance == nullptr) {
        instance = burst.reserve.Take();
        if (instance == nullptr) {
            return;
        }
        // Only an instance from the reserve needs this; one that Spawn returned already belongs to
        // the pool.
        burst.pool->Register(instance);
    }
    // The position comes before the activation, which starts the burst, so no particle appears at
    // the instance's previous place.
    instance->GetTransform().SetPosition(position);
    instance->SetActive(true);
}

}  // namespace Skarden
