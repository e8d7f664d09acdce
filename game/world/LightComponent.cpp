/*
 * Flashes the sun in random bursts from a task that sleeps between them. SetLightningEnable stores
 * the flag and starts the task if none is running; the task reads the flag once before each burst.
 * Switching off therefore lets the burst and the pause under way run out, and switching on again
 * during them carries on with the same task.
 */
#include "game/world/LightComponent.hpp"

#include "framework/core/UtilityRandom.hpp"

namespace Skarden {

using QuorvelFramework::Runtime::Utility::Random;

namespace {
constexpr float kPauseSeconds = 30.0f;
}  // namespace

const Engine::FieldList<LightComponent>& LightComponent::Fields() {
    static const auto fields = Engine::FieldList<LightComponent>()
                                   .Field("DirectionalLight", &LightComponent::DirectionalLight)
                                   .Field("CarLight", &LightComponent::CarLight);
    return fields;
}

void LightComponent::SetSun(float intensity) {
    if (Engine::Light* sun = DirectionalLight.Get()) {
        sun->SetIntensity(intensity);
    }
}

void LightComponent::SetLightningEnable(bool enable) {
    m_LightningEnable = enable;
    // One sequence at a time; a running one ends at its next check of the flag.
    if (enable && !m_Lightning.IsRunning() && Owner().ActiveInHierarchy()) {
        m_Lightning = StartTask(Lightning());
    }
}

Engine::Task LightComponent::Lightning() {
    while (m_LightningEnable) {
        // The draw is 0 to 5; with 0 the sun stays as it is and only the pause follows.
        const std::int32_t flashes = Random::GetRandom(0, 6);
        for (std::int32_t i = 0; i < flashes; ++i) {
            const float flash = Random::GetRandom(0.0f, 0.5f);
            SetSun(Random::GetRandom(6.0f, 10.0f));
            co_await Engine::WaitSeconds{flash};
            // Three flashes go bright, dim, bright, dim, bright, then 1: the dim gap comes only
            // between flashes.
            if (i + 1 < flashes) {
                SetSun(Random::GetRandom(1.0f, 3.0f));
                co_await Engine::WaitSeconds{Random::GetRandom(0.0f, 0.5f)};
            } else {
                SetSun(1.0f);
            }
        }
        // This wait also follows a burst of no flashes, so every turn of the loop suspends.
        co_await Engine::WaitSeconds{kPauseSeconds};
    }
}

}  // namespace Skarden
