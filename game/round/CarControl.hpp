#pragma once

#include <functional>
#include <optional>

#include <glm/glm.hpp>

#include "engine/assets/FieldCodec.hpp"
#include "engine/physics/PhysicsTypes.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/Object.hpp"
#include "engine/scene/Task.hpp"
#include "game/CarState.hpp"
#include "game/ClickQuality.hpp"

namespace Engine {
class AudioSource;
class RigidBody;
}  // namespace Engine

namespace Skarden {

class Car;
class CameraTracker;
class UserData;

// The player's car in a round: a run-up pushed every physics step, three timed taps graded by
// how late in their windows they come (two nitrous boosts and the jump), a propeller flight
// that burns fuel while the button is held, a spinning fall, and a tumble until rest, after
// which it hands over to the round owner (CentralControlComponent::RoundEnd). It sits on the
// car's physical body, beside its RigidBody, and reaches everything else through the hub.
// Main thread only.
class CarControl : public Engine::Component {
  public:
    static const Engine::FieldList<CarControl>& Fields();

    Engine::Ref<Engine::RigidBody> Rigidbody;
    // The current car model; replaced by the round owner when the car is rebuilt.
    Engine::Ref<Skarden::Car> Car;
    // Also written by the round owner (Wait at round end).
    CarState State = CarState::Wait;
    // Length of the body's velocity, updated every frame.
    float Speed = 0.0f;
    // Forward distance of the round: forward velocity × step, summed over physics steps.
    double Distance = 0.0;
    // A display piece: no tap window ever opens.
    bool PreviewMode = false;

    // Prepare a round from the player's levels and the car's configuration and start it.
    void StartRace();
    // The car at rest on the start line, facing down the road, its body as the scene made it
    // (a round changes its mass, drag and locks), so that the lobby after a round is the lobby
    // of a fresh start.
    void ResetToStart();
    // Operations the car's arrival animation calls through its events.
    void Sleep();
    void DisableCarAnimator();

    // The grade of a tap made now for a window opening at `time`, and its force factor.
    ClickQuality GetScore(float time, float& factor) const;
    // A tap: the frame the space key or the primary pointer goes down.
    static bool CheckInput();
    // Holding: the space key or the primary pointer is down.
    static bool CheckHold();
    // A push growing to full strength over a second, for `duration` seconds.
    void NitrogenAcceleration(const glm::vec3& force, float duration);

    // ---- What the HUD and a player can see ----
    // Seconds since the run-up began.
    float RunningTime() const { return m_RunningTime; }
    // Where the window of the current tap state opens, if the car is in one.
    std::optional<float> WindowOpening() const;
    float FirstAddForceTime() const { return m_FirstAddForceTime; }
    float SecondAddForceTime() const { return m_SecondAddForceTime; }
    float JumpAddForceTime() const { return m_JumpAddForceTime; }
    float Fuel() const { return m_Fuel; }
    float MaxFuel() const { return m_MaxFuel; }
    const glm::vec3& JumpPower() const { return m_JumpPower; }
    // The jump push of this round (zero until the jump tap).
    const glm::vec3& JumpForce() const { return m_JumpForce; }
    bool PerfectCombo() const { return m_PerfectCombo; }
    // A coached tap's hint is up and holds the game at speed 0 (the tutorial's freeze) until
    // the tap; off at the start of every round.
    bool TutorialShown() const { return m_TutorialShown; }
    double RotationScore() const { return m_RotationScore; }
    // The grades of this round's accepted taps, with the running time of each.
    struct Tap {
        float time = 0.0f;
        ClickQuality quality = ClickQuality::Fail;
    };
    const Tap* Taps() const { return m_Taps; }
    int TapCount() const { return m_TapCount; }
    // The time-out ended the round rather than the car coming to rest by itself.
    bool TimedOut() const { return m_TimedOut; }
    // The failsafe ended the round: the car fell under the road's floor, or touched nothing for
    // longer than any flight of this round can last.
    bool Lost() const { return m_Lost; }
    // Seconds this round's car can be in the air at most, from its tuning (see StartRace).
    float LongestFlightSeconds() const { return m_LongestFlightSeconds; }

    bool OnMessage(std::string_view name, std::string_view argument) override;
    void OnContactBegin(const Engine::Contact& contact) override;
    void OnContactEnd(const Engine::Contact& contact) override;

  protected:
    void OnCreate() override;
    void OnFixedStep() override;
    void OnFrame() override;

  private:
    Engine::Task StartCo();
    Engine::Task DoAddForce(glm::vec3 force, float duration, std::function<void()> callback);
    Engine::Task RoundEndStep();
    Engine::Task WaitSecondForResetGame(float time);

    void UpdateTapWindow(float opening, float nextOpening);
    void AcceptTap(float opening, float nextOpening, bool tutorialDone);
    void Jump(ClickQuality quality, float factor);
    void DisplayTutorial(bool show, CarState state);
    void UpdateFlying();
    void CheckRest(float threshold);
    void CheckLost();
    float LongestFlight() const;
    void LimitHeight();
    // What a push applied once in this frame is multiplied by: the frame's (scaled) time over
    // the frame time the pushes were tuned at.
    float FramePushScale() const;
    void BrokenAnim();
    void RecolourFlame(int nitrousLevel, bool customEffect);
    void SetParticlesPlaying(bool nitrous, bool propeller, bool playing);
    CameraTracker* Tracker() const;
    UserData* Record() const;

    float m_RunningTime = 0.0f;
    float m_FirstAddForceTime = 0.0f;
    float m_SecondAddForceTime = 0.0f;
    float m_JumpAddForceTime = 0.0f;
    float m_HorsePower = 0.0f;
    // The body's settings as the scene made it.
    float m_MadeDrag = 0.0f;
    float m_MadeAngularDrag = 0.0f;
    Engine::AxisLock m_MadeLocks = Engine::AxisLock::None;
    float m_N2OSystemPower = 0.0f;
    float m_N2OSystemDuration = 0.0f;
    glm::vec3 m_JumpPower{0.0f};
    glm::vec3 m_JumpForce{0.0f};
    glm::vec3 m_PropellerPower{0.0f};
    float m_Fuel = 0.0f;
    float m_MaxFuel = 0.0f;
    glm::vec3 m_TorqueForce{0.0f};
    bool m_PerfectCombo = false;
    double m_RotationScore = 0.0;
    bool m_StartCheckHitFloor = false;
    Engine::TaskHandle m_WaitSecondForResetGameTask;
    Engine::Ref<Engine::AudioSource> m_EngineSound;
    float m_VibrateTime = 0.0f;
    float m_TutorialForceShowTime = 0.0f;
    bool m_TutorialShown = false;
    int m_NitrousLevel = 0;
    Tap m_Taps[3];
    int m_TapCount = 0;
    bool m_TimedOut = false;
    bool m_Lost = false;
    // Contacts going on now, and seconds (scaled) since the body last touched anything.
    int m_Contacts = 0;
    float m_AirSeconds = 0.0f;
    float m_LongestFlightSeconds = 0.0f;
};

}  // namespace Skarden
