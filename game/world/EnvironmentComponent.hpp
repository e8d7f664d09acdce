#pragma once

#include <cstdint>

#include "engine/assets/FieldCodec.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/particles/ParticleSystem.hpp"
#include "engine/scene/Object.hpp"
#include "framework/core/QuorvelFrameworkComponent.hpp"
#include "game/parts/EnvironmentPart.hpp"
#include "game/world/WeatherType.hpp"

namespace Skarden {

// The weather of a launch: sunny, rain or a thunderstorm (rain, the thunder sound and
// lightning), picked once when the player record is known; new players always get sun. Also
// holds the wind that drifts the clouds. The thunder plays at the sound effects' volume.
// Main thread only.
class EnvironmentComponent : public QuorvelFramework::Runtime::QuorvelFrameworkComponent,
                             public EnvironmentPart {
  public:
    static const Engine::FieldList<EnvironmentComponent>& Fields();

    Skarden::WeatherType WeatherType = Skarden::WeatherType::Sunny;
    Engine::Ref<Engine::ParticleSystem> Rain;
    Engine::Ref<Engine::AudioSource> Thunder;
    // World units per second, added to the car's speed when the clouds drift.
    float WindSpeed = 0.0f;

    // 5 % rain and 5 % thunderstorm once more than 10 rounds were played, else sunny.
    static Skarden::WeatherType PickWeather(std::int32_t gameCount);
    void RandomWeather(std::int32_t gameCount) override;
    void SetWeather(Skarden::WeatherType type);
    void DisableAllEffect();
    bool WeatherChosen() const { return m_Chosen; }

  protected:
    void OnStart() override;

  private:
    bool m_Chosen = false;
};

}  // namespace Skarden
