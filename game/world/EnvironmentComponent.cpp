/*
 * Draws the weather and switches the rain, the thunder sound and the lightning to match it.
 * RandomWeather lets one draw through and hands it to SetWeather, which turns everything off
 * before it turns on what the new weather needs. SetWeather can also be called directly; it
 * neither checks nor sets the flag that marks the draw as made. The audio and light parts are
 * looked up when needed, and the code does without them when they are absent.
 */
#include "game/world/EnvironmentComponent.hpp"

#include "framework/core/Log.hpp"
#include "framework/core/UtilityRandom.hpp"
#include "game/Game.hpp"

namespace Skarden {

using QuorvelFramework::Log;
using QuorvelFramework::Runtime::Utility::Random;

const Engine::FieldList<EnvironmentComponent>& EnvironmentComponent::Fields() {
    static const auto fields = Engine::FieldList<EnvironmentComponent>()
                                   .Field("Rain", &EnvironmentComponent::Rain)
                                   .Field("Thunder", &EnvironmentComponent::Thunder)
                                   .Field("WindSpeed", &EnvironmentComponent::WindSpeed);
    return fields;
}

void EnvironmentComponent::OnStart() {
    QuorvelFramework::Runtime::AudioPart* audio = Game::AudioSlot().Find();
    if (audio == nullptr) {
        return;
    }
    // The storm sounds at the effects' volume, the one set now and every later one.
    const Engine::Ref<Engine::AudioSource> thunder = Thunder;
    // The callback keeps its own copy of the reference, not a pointer to this component, and
    // checks it at each call.
    auto follow = [thunder](float volume) {
        if (Engine::AudioSource* source = thunder.Get()) {
            source->SetVolume(volume);
        }
    };
    follow(audio->Volume(QuorvelFramework::Runtime::SoundModuleType::Sound));
    audio->SetOnVolumeChanged(QuorvelFramework::Runtime::SoundModuleType::Sound, follow);
}

WeatherType EnvironmentComponent::PickWeather(std::int32_t gameCount) {
    // The tenth game is still sunny without a draw; 11 is the first count that uses a random
    // number.
    if (gameCount <= 10) {
        return WeatherType::Sunny;
    }
    // The draw is 0 to 99: 0 to 4 is rain, 5 to 9 a thunderstorm, and the other 90 values are sun.
    const std::int32_t r = Random::GetRandom(0, 100);
    if (r <= 4) {
        return WeatherType::Rain;
    }
    return r <= 9 ? WeatherType::Thunderstorm : WeatherType::Sunny;
}

void EnvironmentComponent::RandomWeather(std::int32_t gameCount) {
    if (m_Chosen) {
        return;
    }
    m_Chosen = true;
    SetWeather(PickWeather(gameCount));
}

void EnvironmentComponent::SetWeather(Skarden::WeatherType type) {
    WeatherType = type;
    // Clearing first means that a change from thunderstorm to rain leaves no thunder or lightning
    // behind.
    DisableAllEffect();
    switch (type) {
        case WeatherType::Sunny:
            return;
        case WeatherType::Rain:
            if (Engine::ParticleSystem* rain = Rain.Get()) {
                rain->Play();
            }
            return;
        case WeatherType::Thunderstorm:
            if (Engine::ParticleSystem* rain = Rain.Get()) {
                rain->Play();
            }
            if (Engine::AudioSource* thunder = Thunder.Get()) {
                thunder->SetEnabled(true);
            }
            if (Game::LightSlot().Filled()) {
                Game::Light()->SetLightningEnable(true);
            }
            return;
    }
    // Each case returns, so only a value outside the enum's three weathers gets here, with all
    // effects already off.
    Log::Error("SetWeather: {0} is not a weather.", static_cast<std::int32_t>(type));
}

void EnvironmentComponent::DisableAllEffect() {
    if (Engine::ParticleSystem* rain = Rain.Get()) {
        rain->Stop();
    }
    if (Engine::AudioSource* thunder = Thunder.Get()) {
        thunder->SetEnabled(false);
    }
    if (Game::LightSlot().Filled()) {
        Game::Light()->SetLightningEnable(false);
    }
}

}  // namespace Skarden
