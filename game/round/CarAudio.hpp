#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/assets/FieldCodec.hpp"
#include "engine/audio/AudioClip.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/Object.hpp"

namespace Engine {
class Camera;
}  // namespace Engine

namespace Skarden {

class CarControl;

// The engine sound of a car model: one loop, or four (low and high engine, each accelerating
// and decelerating) whose pitch and mix follow the car controller's speed. It fades out when
// the main camera is farther than maxRolloffDistance and stays silent until the car is back
// in Wait. Sits on the car model's root. Main thread only.
class CarAudio : public Engine::Component {
  public:
    enum class EngineAudioOptions : std::int32_t { Simple = 0, FourChannel = 1 };

    static const Engine::FieldList<CarAudio>& Fields();

    EngineAudioOptions engineSoundStyle = EngineAudioOptions::FourChannel;
    std::shared_ptr<const Engine::AudioClip> lowAccelClip;
    std::shared_ptr<const Engine::AudioClip> lowDecelClip;
    std::shared_ptr<const Engine::AudioClip> highAccelClip;
    std::shared_ptr<const Engine::AudioClip> highDecelClip;
    float pitchMultiplier = 1.0f;
    float lowPitchMin = 1.0f;
    float lowPitchMax = 6.0f;
    // Extra pitch factor of the high loops.
    float highPitchMultiplier = 0.25f;
    // Beyond this camera distance the engine is silenced; also each loop's maximum distance.
    float maxRolloffDistance = 500.0f;
    float dopplerLevel = 1.0f;
    bool useDoppler = true;

    // Cancel the volume fades of every audio source on this object; the mix applies again.
    void StartSound();
    // Fade every audio source on this object to silence over a second.
    void StopSound();
    // A looping source of the clip on this object, playing silently from a random point.
    Engine::AudioSource* SetUpEngineAudioSource(std::shared_ptr<const Engine::AudioClip> clip);
    // The engine as the first run leaves it, on the loops it made then: every loop playing
    // silently from a new random point, no fade running, the sound not started.
    void Renew();

    // The loops made at the first run (null before, and the low and decelerating ones in the
    // simple style).
    Engine::AudioSource* LowAccel() const { return m_LowAccel.Get(); }
    Engine::AudioSource* LowDecel() const { return m_LowDecel.Get(); }
    Engine::AudioSource* HighAccel() const { return m_HighAccel.Get(); }
    Engine::AudioSource* HighDecel() const { return m_HighDecel.Get(); }
    bool StartedSound() const { return m_StartedSound; }

  protected:
    void OnStart() override;
    void OnFrame() override;

  private:
    // Squared distance from the main camera to the car model; 0 without a camera, so a scene
    // without one still hears its engine.
    float CameraDistanceSquared() const;
    void Mix(float speed);
    // Silent, at its first pitch, playing from a random point of its clip.
    static void StartSilently(Engine::AudioSource& source);

    Engine::Ref<Engine::AudioSource> m_LowAccel;
    Engine::Ref<Engine::AudioSource> m_LowDecel;
    Engine::Ref<Engine::AudioSource> m_HighAccel;
    Engine::Ref<Engine::AudioSource> m_HighDecel;
    bool m_StartedSound = false;
    // The object's sources as last listed, kept so that listing them again takes no heap.
    std::vector<Engine::AudioSource*> m_Sources;
    Engine::Ref<CarControl> m_CarControl;
    Engine::Ref<Engine::Camera> m_MainCamera;
};

}  // namespace Skarden
