#include "game/round/CarAudio.hpp"

#include <algorithm>
#include <utility>

#include <glm/glm.hpp>

#include "engine/audio/AudioSource.hpp"
#include "engine/render/Camera.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"
#include "engine/tween/Tweens.hpp"
#include "framework/core/UtilityRandom.hpp"
#include "game/Game.hpp"
#include "game/round/CarControl.hpp"
#include "game/round/CentralControlComponent.hpp"

namespace Skarden {

namespace {

// The speed at which the engine is at its highest pitch and fully in its high loops.
constexpr float kTopSpeed = 80.0f;
constexpr float kStopFadeSeconds = 1.0f;
constexpr float kMinDistance = 5.0f;

// A quick rise that flattens towards 1.
float EaseOut(float value) {
    return 1.0f - (1.0f - value) * (1.0f - value);
}

}  // namespace

const Engine::FieldList<CarAudio>& CarAudio::Fields() {
    static const auto fields = Engine::FieldList<CarAudio>()
                                   .Field("engineSoundStyle", &CarAudio::engineSoundStyle)
                                   .Field("lowAccelClip", &CarAudio::lowAccelClip)
                                   .Field("lowDecelClip", &CarAudio::lowDecelClip)
                                   .Field("highAccelClip", &CarAudio::highAccelClip)
                                   .Field("highDecelClip", &CarAudio::highDecelClip)
                                   .Field("pitchMultiplier", &CarAudio::pitchMultiplier)
                                   .Field("lowPitchMin", &CarAudio::lowPitchMin)
                                   .Field("lowPitchMax", &CarAudio::lowPitchMax)
                                   .Field("highPitchMultiplier", &CarAudio::highPitchMultiplier)
                                   .Field("maxRolloffDistance", &CarAudio::maxRolloffDistance)
                                   .Field("dopplerLevel", &CarAudio::dopplerLevel)
                                   .Field("useDoppler", &CarAudio::useDoppler);
    return fields;
}

void CarAudio::StartSound() {
    Engine::Tweens& tweens = Engine::Tweens::Of(GetScene());
    Owner().GetComponents(m_Sources);
    for (Engine::AudioSource* source : m_Sources) {
        tweens.Kill(*source);
    }
    m_StartedSound = true;
}

void CarAudio::StopSound() {
    Engine::Tweens& tweens = Engine::Tweens::Of(GetScene());
    Owner().GetComponents(m_Sources);
    for (Engine::AudioSource* source : m_Sources) {
        tweens.Kill(*source);
        // The source is the tween's target, so the fade ends with it.
        tweens.To<float>([source] { return source->Volume(); },
                         [source](const float& volume) { source->SetVolume(volume); }, 0.0f,
                         kStopFadeSeconds, source);
    }
    m_StartedSound = false;
}

Engine::AudioSource* CarAudio::SetUpEngineAudioSource(
    std::shared_ptr<const Engine::AudioClip> clip) {
    auto* source = Owner().AddComponent<Engine::AudioSource>();
    source->SetClip(std::move(clip));
    source->SetLoop(true);
    StartSilently(*source);
    source->SetMinDistance(kMinDistance);
    source->SetMaxDistance(maxRolloffDistance);
    return source;
}

void CarAudio::StartSilently(Engine::AudioSource& source) {
    const Engine::AudioClip* clip = source.Clip().get();
    const float length = clip != nullptr ? clip->Length() : 0.0f;
    source.Stop();
    source.SetVolume(0.0f);
    source.SetPitch(1.0f);
    source.SetTime(QuorvelFramework::Runtime::Utility::Random::GetRandom(0.0f, length));
    source.Play();
    source.SetDopplerLevel(0.0f);
}

void CarAudio::Renew() {
    Engine::Tweens& tweens = Engine::Tweens::Of(GetScene());
    // In the order the first run made them, so that they draw their start points alike.
    for (const Engine::Ref<Engine::AudioSource>* loop :
         {&m_HighAccel, &m_LowAccel, &m_LowDecel, &m_HighDecel}) {
        if (Engine::AudioSource* source = loop->Get()) {
            tweens.Kill(*source);
            StartSilently(*source);
        }
    }
    m_StartedSound = false;
}

void CarAudio::OnStart() {
    // The round builds the car under its controller; a car shown anywhere else (a preview)
    // listens to the round's controller, if there is a round.
    m_CarControl = Owner().GetComponentInParent<CarControl>();
    if (!m_CarControl && Game::CentralControlSlot().Filled()) {
        m_CarControl = Game::CentralControl()->CarControl;
    }
    m_HighAccel = SetUpEngineAudioSource(highAccelClip);
    if (engineSoundStyle == EngineAudioOptions::FourChannel) {
        m_LowAccel = SetUpEngineAudioSource(lowAccelClip);
        m_LowDecel = SetUpEngineAudioSource(lowDecelClip);
        m_HighDecel = SetUpEngineAudioSource(highDecelClip);
    }
    m_MainCamera = Engine::Camera::Main();
}

float CarAudio::CameraDistanceSquared() const {
    const Engine::Camera* camera = m_MainCamera.Get();
    if (camera == nullptr) {
        return 0.0f;
    }
    const glm::vec3 offset = camera->GetTransform().Position() - GetTransform().Position();
    return glm::dot(offset, offset);
}

void CarAudio::OnFrame() {
    const CarControl* car = m_CarControl.Get();
    if (car == nullptr) {
        return;
    }
    const float distanceSquared = CameraDistanceSquared();
    const float rolloffSquared = maxRolloffDistance * maxRolloffDistance;
    const bool airborneOrTumbling = car->State == CarState::Flying ||
                                    car->State == CarState::FreeFall ||
                                    car->State == CarState::Finish;
    // Only a playing engine is stopped: restarting the fade every frame would keep it from
    // ever getting anywhere, and the engine would not go quiet while the car flies far away.
    const bool stop = m_StartedSound && (distanceSquared > rolloffSquared || airborneOrTumbling);
    // Stopped (or stopping now), the engine starts again when the camera is near or the car
    // waits; a playing engine has no fade to cancel, so starting it again changes nothing.
    const bool start = (!m_StartedSound || stop) &&
                       (distanceSquared < rolloffSquared || car->State == CarState::Wait);
    // A stop that this frame's start would cancel at once is left out: its fade would be made
    // only to be killed, every frame the car flies near the camera.
    if (stop && !start) {
        StopSound();
    } else if (start && !m_StartedSound) {
        StartSound();
    }
    if (m_StartedSound) {
        Mix(car->Speed);
    }
}

void CarAudio::Mix(float speed) {
    const float ratio = speed / kTopSpeed;
    const float pitch = std::min(lowPitchMax, lowPitchMin * (1.0f - ratio) + lowPitchMax * ratio);
    const float doppler = useDoppler ? dopplerLevel : 0.0f;
    if (engineSoundStyle == EngineAudioOptions::Simple) {
        if (Engine::AudioSource* source = m_HighAccel.Get()) {
            source->SetPitch(pitch * pitchMultiplier * highPitchMultiplier);
            source->SetDopplerLevel(doppler);
            source->SetVolume(1.0f);
        }
        return;
    }
    const float accel = std::clamp(ratio, 0.0f, 1.0f);
    const float high = std::clamp((accel - 0.2f) / (0.8f - 0.2f), 0.0f, 1.0f);
    const float low = 1.0f - high;
    const float decel = 1.0f - accel;
    const float highEased = EaseOut(high);
    const float lowEased = EaseOut(low);
    const float accelEased = EaseOut(accel);
    const float decelEased = EaseOut(decel);
    const auto set = [doppler](const Engine::Ref<Engine::AudioSource>& loop, float loopPitch,
                               float volume) {
        if (Engine::AudioSource* source = loop.Get()) {
            source->SetPitch(loopPitch);
            source->SetVolume(volume);
            source->SetDopplerLevel(doppler);
        }
    };
    const float lowPitch = pitch * pitchMultiplier;
    const float highPitch = pitch * highPitchMultiplier * pitchMultiplier;
    set(m_LowAccel, lowPitch, lowEased * accelEased);
    set(m_LowDecel, lowPitch, lowEased * decelEased);
    set(m_HighAccel, highPitch, highEased * accelEased);
    set(m_HighDecel, highPitch, highEased * decelEased);
}

}  // namespace Skarden
