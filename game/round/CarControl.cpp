/*
 * Runs one round of the car, from the timed taps of the run-up through flight, fall and tumble to
 * rest. StartRace derives the round's powers and tap times from the player's record, and StartCo
 * then sets the state machine going. OnFrame advances that machine: it reads taps and holds,
 * drives the HUD, sound and particles, and watches for a car that rests or is lost. OnFixedStep
 * adds the engine's push and sums distance and rotation, while the contact callbacks turn flight
 * into the tumble. RoundEndStep closes the loop by returning to Wait and telling the round owner,
 * so the state, the running time and the body's locks and drag are shared by nearly every step.
 */
#include "game/round/CarControl.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "engine/animation/Animator.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/core/Log.hpp"
#include "engine/input/Input.hpp"
#include "engine/particles/ParticleSystem.hpp"
#include "engine/physics/PhysicsTypes.hpp"
#include "engine/physics/RigidBody.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"
#include "engine/tween/Tweens.hpp"
#include "framework/core/Log.hpp"
#include "framework/core/UtilityRandom.hpp"
#include "framework/core/UtilityScheduler.hpp"
#include "framework/core/UtilityWaitFor.hpp"
#include "framework/services/AudioComponent.hpp"
#include "game/Game.hpp"
#include "game/lobby/DataComponent.hpp"
#include "game/lobby/UserData.hpp"
#include "game/round/Car.hpp"
#include "game/round/CentralControlComponent.hpp"
#include "game/round/Constant.hpp"
#include "game/round/Formula.hpp"
#include "game/round/N2OSystemEffectDatabase.hpp"
#include "game/round/Wheel.hpp"
#include "game/world/CameraTracker.hpp"

namespace Skarden {

namespace {

namespace Parameters = Constant::CarParameters;
using Engine::AxisLock;
using QuorvelFramework::Log;
using QuorvelFramework::Runtime::Utility::Random;

// Only forward motion.
constexpr AxisLock kRunUpLock = AxisLock::PositionX | AxisLock::PositionY | AxisLock::Rotation;
// Differs from the run-up lock by freeing height, without which no jump force could lift the car;
// rotation stays locked until the fuel is gone or the car lands.
constexpr AxisLock kJumpLock = AxisLock::PositionX | AxisLock::Rotation;
constexpr AxisLock kFreeLock = AxisLock::PositionX;
constexpr double kRadiansToDegrees = 57.29578;
// The frame time the per-frame pushes were tuned at (the default 30 frames per second); a push
// applied once a frame is scaled by the frame's time over this, so the same taps fly as far at
// any frame rate and exactly as far as tuned at 30.
constexpr float kReferenceFrameSeconds = 1.0f / 30.0f;
// Under the road's surface (y 0) by more than any dip of the ground: a car down here has
// left the world and can touch nothing any more.
constexpr float kFloorHeight = -50.0f;
// Nine levels split the flame into ten tiers, 0 to 9, so the effect database needs ten colour
// entries to serve the highest nitrous level.
constexpr std::array<int, 9> kFlameThresholds{10, 20, 30, 50, 70, 100, 150, 200, 300};
using QuorvelFramework::Runtime::AudioEnum;
using QuorvelFramework::Runtime::SoundModuleType;

constexpr std::array<AudioEnum, 3> kCollisionSounds{AudioEnum::EFX_EXT_Car_Drops_01_A_01,
                                                    AudioEnum::EFX_EXT_Car_Drops_01_B_01,
                                                    AudioEnum::EFX_EXT_Car_Drops_02_A_01};

// A sound on the game-sound channel; a scene without the audio service plays nothing.
QuorvelFramework::Runtime::SoundAgentHelper* PlaySound(AudioEnum sound) {
    QuorvelFramework::Runtime::AudioPart* audio = Game::AudioSlot().Find();
    return audio != nullptr ? audio->PlaySound(SoundModuleType::Sound, sound) : nullptr;
}

// The states in which the engine pushes the car. They are also the three that have a tap window,
// so a state added here needs an opening time as well.
bool IsRunUp(CarState state) {
    return state == CarState::FirstAccelerate || state == CarState::SecondAccelerate ||
           state == CarState::Jump;
}

}  // namespace

const Engine::FieldList<CarControl>& CarControl::Fields() {
    static const auto fields =
        Engine::FieldList<CarControl>().Field("PreviewMode", &CarControl::PreviewMode);
    return fields;
}

// Keeps the drag and locks the body was made with, because StartRace, the jump and the landing
// overwrite them and ResetToStart has to bring them back. Without a body the component stays alive
// but OnFrame and OnFixedStep return at once.
void CarControl::OnCreate() {
    Rigidbody = Owner().GetComponent<Engine::RigidBody>();
    if (Rigidbody) {
        Rigidbody->SetMass(Parameters::Mass);
        m_MadeDrag = Rigidbody->Drag();
        m_MadeAngularDrag = Rigidbody->AngularDrag();
        m_MadeLocks = Rigidbody->Locks();
    } else {
        Log::Error("CarControl on {0} has no RigidBody on its object; the car cannot move.",
                   Owner().Path());
    }
    // Fuel progress is a division by this value, so it must not be zero even before StartRace puts
    // the real duration in.
    m_MaxFuel = 1.0f;
    m_HorsePower = Parameters::HorsePower;
    m_EngineSound = Owner().GetComponent<Engine::AudioSource>();
}

// Undoes what a round did to the body: mass, drag, locks, motion and pose. It leaves the state,
// the timers and the scores alone; StartRace clears those for the next round.
void CarControl::ResetToStart() {
    if (Engine::RigidBody* body = Rigidbody.Get()) {
        body->SetMass(Parameters::Mass);
        body->SetDrag(m_MadeDrag);
        body->SetAngularDrag(m_MadeAngularDrag);
        body->SetLocks(m_MadeLocks);
        body->SetVelocity(glm::vec3(0.0f));
        body->SetAngularVelocity(glm::vec3(0.0f));
        body->SetPosition(glm::vec3(0.0f));
        body->SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    } else {
        GetTransform().SetPosition(glm::vec3(0.0f));
        GetTransform().SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    }
}

// The pointer leads into the round owner's own record, so it must not be kept longer than that
// owner lives; it is null where there is no round.
UserData* CarControl::Record() const {
    CentralControlComponent* central = Game::CentralControl();
    return central != nullptr ? &central->UserData : nullptr;
}

CameraTracker* CarControl::Tracker() const {
    CentralControlComponent* central = Game::CentralControl();
    return central != nullptr ? central->CameraTracker.Get() : nullptr;
}

// Order matters here: the powers, the mass and the tap times must be set before LongestFlight
// reads them near the end. The state does not change yet, so the car stays in its old state until
// StartCo has waited.
void CarControl::StartRace() {
    Engine::Log::Info("开始");
    CentralControlComponent* central = Game::CentralControl();
    Engine::RigidBody* body = Rigidbody.Get();
    if (central == nullptr || body == nullptr) {
        Log::Error("CarControl.StartRace on {0}: {1}; the round does not start.", Owner().Path(),
                   body == nullptr ? "no RigidBody" : "no round owner");
        return;
    }
    const UserData& record = central->UserData;
    m_NitrousLevel = record.N2OSystemLevel;
    m_N2OSystemPower = Formula::N2OSystemPower(record.N2OSystemLevel);
    m_N2OSystemDuration = Formula::N2OSystemDuration(record.N2OSystemLevel);
    m_PropellerPower = Formula::PropellerPower(record.PropellerLevel);
    m_MaxFuel = Formula::FuelDuration(record.PropellerLevel);
    m_JumpPower = Formula::JumpPower(record.PropellerLevel);
    m_HorsePower = static_cast<float>(central->CarData.HorsePower);
    body->SetMass(static_cast<float>(central->CarData.Mass));
    RecolourFlame(record.N2OSystemLevel, central->CarData.UseCustomN2OEffect);

    body->SetDrag(0.4f);
    m_FirstAddForceTime = 3.0f;
    m_Fuel = m_MaxFuel;
    // A tap can come as late as 1.5 s after its window opens and its push lasts the nitrous
    // duration, so this gap leaves one more second before the next window. With a duration of 2 s
    // the gap is 4.5 s, and the windows open at 3, 7.5 and 12 s. Pushes therefore do not overlap,
    // and the end of one does not put out the flame of the next.
    const float gap = m_N2OSystemDuration + 1.5f + 1.0f;
    m_SecondAddForceTime = gap + 3.0f;
    m_JumpAddForceTime = 2.0f * gap + 3.0f;

    Distance = 0.0;
    body->SetLocks(kRunUpLock);
    if (CarStateHudPart* carHud = Game::CarStateHudSlot().Find()) {
        carHud->ShowClickRing(false);
    }
    if (CarStateHudPart* carHud = Game::CarStateHudSlot().Find()) {
        carHud->ShowFuelRing(false);
    }
    if (HudPart* hud = Game::HudSlot().Find()) {
        hud->ShowFuelMeter(false);
    }

    m_StartCheckHitFloor = false;
    m_PerfectCombo = false;
    m_WaitSecondForResetGameTask = {};
    m_RotationScore = 0.0;
    m_JumpForce = glm::vec3(0.0f);
    m_TapCount = 0;
    m_TimedOut = false;
    m_Lost = false;
    // A round that starts while the hint is still up would otherwise begin in a frozen game;
    // hiding the hint also resumes it.
    if (m_TutorialShown) {
        DisplayTutorial(false, State);
    }
    m_AirSeconds = 0.0f;
    // Must follow the mass, power and jump time assignments above, since the bound is computed
    // from them; CheckLost compares the time in the air with it.
    m_LongestFlightSeconds = LongestFlight();
    m_TorqueForce =
        glm::vec3(Random::GetRandom(Parameters::TorqueForceRange.x, Parameters::TorqueForceRange.y),
                  0.0f, 0.0f);

    StartTask(StartCo());
    if (Engine::AudioSource* engine = m_EngineSound.Get()) {
        engine->Play();
    }
}

// Chooses the flame's colours and size from the nitrous level. A car with its own effect, or one
// without a flame, is left untouched, and so is the flame when the database lacks the tier.
void CarControl::RecolourFlame(int nitrousLevel, bool customEffect) {
    Skarden::Car* car = Car.Get();
    if (car == nullptr || !car->N2OSystemParticle || customEffect) {
        return;
    }
    // The tier is the number of thresholds the level has reached: level 55 passes 10, 20, 30 and
    // 50 and gives tier 4. Levels below 10 give 0, and 300 or more gives 9.
    const auto step = static_cast<std::size_t>(
        std::count_if(kFlameThresholds.begin(), kFlameThresholds.end(),
                      [nitrousLevel](int threshold) { return nitrousLevel >= threshold; }));
    DataComponent* data = Game::Data();
    const N2OSystemEffectDatabase* database =
        data != nullptr ? data->GetDatabase<N2OSystemEffectDatabase>() : nullptr;
    if (database == nullptr || step >= database->N2OSystemColors.size()) {
        Log::Error(
            "The nitrous effect database has no colours for tier {0}; the flame keeps its "
            "colours.",
            step);
        return;
    }
    const N2OSystemColor& colors = database->N2OSystemColors[step];
    const auto setColor = [](Engine::SceneObject& parent, std::string_view child,
                             const Engine::MinMaxGradient& color) {
        if (Engine::SceneObject* found = parent.Find(child)) {
            if (auto* system = found->GetComponent<Engine::ParticleSystem>()) {
                system->SetColorOverLifetime(color);
            }
        }
    };
    Engine::SceneObject& flame = car->N2OSystemParticle->Owner();
    for (std::size_t i = 0; i < flame.ChildCount(); ++i) {
        // The offset of 2 keeps the lowest tier visible at twice the unit size; tier 4 gives a
        // scale of 6. The scale is set, not multiplied, so repeated rounds do not make the flame
        // grow.
        flame.Child(i)->GetTransform().SetLocalScale(glm::vec3(static_cast<float>(step + 2)));
    }
    // The flame's own children carry the three colour layers.
    setColor(flame, "N20System_IN", colors.In);
    setColor(flame, "N20System_OUT", colors.Out);
    setColor(flame, "Particles", colors.Particles);
}

// The running time is zeroed together with the change of state, so the tap times count from the
// moment the engine starts to push and not from StartRace, 0.3 s earlier.
Engine::Task CarControl::StartCo() {
    if (CameraTracker* tracker = Tracker()) {
        StartTask(tracker->StartTrackCo(m_FirstAddForceTime + 0.5f));
    }
    co_await Engine::WaitSeconds{0.3f};
    m_TutorialForceShowTime = Parameters::DefaultTutorialForceShowTime;
    m_RunningTime = 0.0f;
    State = CarState::FirstAccelerate;
}

void CarControl::Sleep() {
    if (Engine::RigidBody* body = Rigidbody.Get()) {
        body->Sleep();
    }
}

void CarControl::DisableCarAnimator() {
    if (auto* animator = Owner().GetComponent<Engine::Animator>()) {
        animator->SetEnabled(false);
    }
}

// Lets named messages reach the controller; the result tells the sender whether the name was
// handled, and the argument text is ignored.
bool CarControl::OnMessage(std::string_view name, std::string_view) {
    if (name == "Sleep") {
        Sleep();
        return true;
    }
    if (name == "DisableCarAnimator") {
        DisableCarAnimator();
        return true;
    }
    return false;
}

// Rates the current running time against a window that opens at the given time. For an opening at
// 3 s, 3 to 3.5 is Good, 3.5 to 3.85 Great, 3.85 to 4 Perfect and 4 to 4.5 Good again. Lower
// bounds belong to their band and upper ones to the next, so exactly 4.5 is already Fail, with a
// factor of 0.
ClickQuality CarControl::GetScore(float time, float& factor) const {
    const float t = m_RunningTime;
    if (t >= time && t < time + 0.5f) {
        factor = Parameters::GoodAdjust;
        return ClickQuality::Good;
    }
    if (t >= time + 0.5f && t < time + 0.85f) {
        factor = Parameters::GreatAdjust;
        return ClickQuality::Great;
    }
    if (t >= time + 0.85f && t < time + 1.0f) {
        factor = Parameters::PerfectAdjust;
        return ClickQuality::Perfect;
    }
    if (t >= time + 1.0f && t < time + 1.5f) {
        factor = Parameters::GoodAdjust;
        return ClickQuality::Good;
    }
    factor = 0.0f;
    return ClickQuality::Fail;
}

bool CarControl::CheckInput() {
    // Only the frame the button goes down: a key held through a window opening is no tap.
    return Engine::Input::GetKeyDown(Engine::Key::Space) || Engine::Input::GetPointerDown();
}

bool CarControl::CheckHold() {
    return Engine::Input::GetKey(Engine::Key::Space) || Engine::Input::GetPointer();
}

// Gives the same opening time that OnFrame passes to UpdateTapWindow for the state, so the two
// choices must be changed together. States without a window give no value.
std::optional<float> CarControl::WindowOpening() const {
    switch (State) {
        case CarState::FirstAccelerate:
            return m_FirstAddForceTime;
        case CarState::SecondAccelerate:
            return m_SecondAddForceTime;
        case CarState::Jump:
            return m_JumpAddForceTime;
        default:
            return std::nullopt;
    }
}

// At 60 frames per second a frame lasts half the reference time and the scale is 0.5, so two
// frames push as much as one at 30. A frame without time gives 0 and pushes nothing.
float CarControl::FramePushScale() const {
    return GetScene().GetTime().DeltaTime() / kReferenceFrameSeconds;
}

void CarControl::OnFixedStep() {
    Engine::RigidBody* body = Rigidbody.Get();
    if (body == nullptr) {
        return;
    }
    if (IsRunUp(State)) {
        // Applied in full at every fixed step and not scaled by its length, so the step rate is
        // part of the engine's tuning; LongestFlight counts these pushes the same way.
        body->AddForce(GetTransform().Forward() * m_HorsePower, Engine::ForceMode::Impulse);
    }
    const glm::vec3 velocity = body->Velocity();
    if (State == CarState::Finish) {
        const glm::vec3 spin = body->AngularVelocity();
        // Turns this step's spin into degrees, taking a step as 0.02 s: 1 rad/s about one axis
        // adds about 1.15. Absolute values keep turns in opposite directions from cancelling out.
        m_RotationScore += std::abs(static_cast<double>(spin.x)) * 0.02 * kRadiansToDegrees +
                           std::abs(static_cast<double>(spin.y)) * 0.02 * kRadiansToDegrees +
                           std::abs(static_cast<double>(spin.z)) * 0.02 * kRadiansToDegrees;
    }
    // Signed speed along z is summed, so a car that rolls backwards loses distance. Sideways and
    // vertical motion do not count.
    Distance += static_cast<double>(velocity.z) *
                static_cast<double>(GetScene().GetTime().FixedDeltaTime());
}

void CarControl::OnFrame() {
    Engine::RigidBody* body = Rigidbody.Get();
    if (body == nullptr) {
        return;
    }
    const Engine::Time& time = GetScene().GetTime();
    // Comes before the speed is read, because it may lower the vertical velocity, and the HUD, the
    // wheels and the rest check should all see the damped value.
    LimitHeight();
    Speed = glm::length(body->Velocity());
    if (State != CarState::Wait) {
        m_RunningTime += time.DeltaTime();
        if (EffectPart* effect = Game::Effect()) {
            effect->SetSpeed(Speed);
        }
        if (CarStateHudPart* carHud = Game::CarStateHudSlot().Find()) {
            carHud->SetSpeedLabel(Speed);
        }
        if (Skarden::Car* car = Car.Get()) {
            for (const Engine::Ref<Wheel>& wheel : car->Wheels) {
                if (Wheel* found = wheel.Get()) {
                    found->Speed = Speed;
                }
            }
        }
        if (Engine::AudioSource* engine = m_EngineSound.Get()) {
            engine->SetPitch(std::clamp(Speed / 100.0f, 0.0f, 1.0f));
        }
    }
    // Holding the clock at zero means that no tap window opens, so a previewed car runs on without
    // asking for a tap or failing for want of one.
    if (PreviewMode) {
        m_RunningTime = 0.0f;
    }
    if (State == CarState::Flying || State == CarState::FreeFall || State == CarState::Finish) {
        // Touching anything resets the count, so only one unbroken stretch without contact is
        // measured against the longest flight.
        m_AirSeconds = m_Contacts > 0 ? 0.0f : m_AirSeconds + time.DeltaTime();
        CheckLost();
    }

    switch (State) {
        case CarState::FirstAccelerate:
            UpdateTapWindow(m_FirstAddForceTime, m_SecondAddForceTime);
            break;
        case CarState::SecondAccelerate:
            UpdateTapWindow(m_SecondAddForceTime, m_JumpAddForceTime);
            break;
        case CarState::Jump:
            // There is no window after the jump's, so its own opening fills the second parameter;
            // AcceptTap returns through Jump before it would use it.
            UpdateTapWindow(m_JumpAddForceTime, m_JumpAddForceTime);
            break;
        case CarState::Flying:
            UpdateFlying();
            break;
        case CarState::FreeFall:
            body->AddTorque(m_TorqueForce * FramePushScale(), Engine::ForceMode::Impulse);
            // Like Flying: a car that comes to rest off the road, or never leaves it again,
            // must still end its round.
            CheckRest(1.0f);
            break;
        case CarState::Finish:
            if (CarStateHudPart* carHud = Game::CarStateHudSlot().Find()) {
                carHud->ShowClickRing(false);
            }
            // The limit is higher than in flight: a tumbling car that has slowed to under 10 along
            // z already starts the countdown to the forced end.
            CheckRest(10.0f);
            break;
        case CarState::Wait:
            break;
    }
}

// Serves one tap window, and both its ways out change the state: a tap goes to AcceptTap, and a
// window that passes untapped ends the run in Finish. Before the opening it does nothing, so an
// early tap costs nothing.
void CarControl::UpdateTapWindow(float opening, float nextOpening) {
    const float t = m_RunningTime;
    if (t < opening) {
        return;
    }
    const UserData* record = Record();
    const bool tutorialDone = record == nullptr || record->TutorialDone;
    if (CarStateHudPart* carHud = Game::CarStateHudSlot().Find()) {
        carHud->ShowClickRing(true);
    }
    if (t < opening + 1.5f) {
        if (CarStateHudPart* carHud = Game::CarStateHudSlot().Find()) {
            // The ring stays full for the first 0.125 s and then shrinks by one unit a second. For
            // an opening at 3 s it starts to shrink at 3.125, shows 0.125 at 4, where the Perfect
            // band ends, and is empty at 4.125.
            carHud->SetClickTimeProgress(std::clamp(opening + 1.0f - t + 0.125f, 0.0f, 1.0f));
        }
        float factor = 0.0f;
        if (tutorialDone) {
            // A negative value is what lets a tap through below. A player who has finished the
            // tutorial gets it at once, while a coached one must first wait out the hint.
            m_TutorialForceShowTime = -1.0f;
        } else if (GetScore(opening, factor) == ClickQuality::Perfect) {
            if (State == CarState::Jump) {
                if (HudPart* hud = Game::HudSlot().Find()) {
                    hud->ShowFuelMeter(true);
                }
                if (HudPart* hud = Game::HudSlot().Find()) {
                    hud->SetFuelProgress(m_Fuel / m_MaxFuel);
                }
            }
            if (!m_TutorialShown) {
                DisplayTutorial(true, State);
            } else {
                // The freeze holds until the tap, whatever resumed the game meanwhile (the end
                // of the player's pause): the frame the resume came in had no time already.
                Game::Pause();
            }
            // The hint counts as seen only while the player is not in the pause screen.
            if (!Game::PlayerPaused()) {
                // Unscaled time is needed because the game is frozen under the hint; scaled time
                // would stand still and the tap would stay blocked.
                m_TutorialForceShowTime -= GetScene().GetTime().UnscaledDeltaTime();
            }
        }
    }
    // The player's pause holds the taps too, so a tap can be neither timed nor coached there.
    if (Game::PlayerPaused()) {
        return;
    }
    // While coaching is on, a tap before the hint has been up long enough is ignored and not
    // scored, so the first accepted tap falls in the frozen Perfect band.
    if (CheckInput() && m_TutorialForceShowTime < 0.0f) {
        AcceptTap(opening, nextOpening, tutorialDone);
    } else if (t > opening + 1.5f) {
        State = CarState::Finish;
    }
}

void CarControl::AcceptTap(float opening, float nextOpening, bool tutorialDone) {
    // Taken before anything below changes State, because the later choices depend on which window
    // the tap belonged to.
    const CarState state = State;
    if (!tutorialDone) {
        DisplayTutorial(false, state);
        if (state == CarState::Jump) {
            if (CentralControlComponent* central = Game::CentralControl()) {
                // Stored at the jump and not before, so a player who drops out after one or two
                // coached taps is coached from the beginning again.
                central->UserData.TutorialDone = true;
                central->Save();
            }
        }
    }
    Engine::RigidBody* body = Rigidbody.Get();
    if (state == CarState::Jump) {
        // Has to come before the jump force is applied: under the run-up lock the car cannot rise.
        body->SetLocks(kJumpLock);
    }
    float factor = 0.0f;
    const ClickQuality quality = GetScore(opening, factor);
    // Scales every accepted tap, run-up and jump alike. LongestFlight uses the same 1.5, so change
    // both together.
    factor *= 1.5f;
    // One entry per window is kept, three in a round; the check guards the end of the array.
    if (m_TapCount < 3) {
        m_Taps[m_TapCount++] = Tap{m_RunningTime, quality};
    }

    if (state == CarState::Jump) {
        Jump(quality, factor);
        return;
    }
    if (quality == ClickQuality::Fail) {
        State = CarState::Finish;
    } else {
        // The combo can begin only with a Perfect first tap, and a lesser second or third tap ends
        // it. Perfect taps two and three alone therefore do not bring it back.
        if (state == CarState::FirstAccelerate && quality == ClickQuality::Perfect) {
            m_PerfectCombo = true;
        } else if (state == CarState::SecondAccelerate && quality != ClickQuality::Perfect) {
            m_PerfectCombo = false;
        }
        NitrogenAcceleration(GetTransform().Forward() * m_N2OSystemPower * factor,
                             m_N2OSystemDuration);
        State = state == CarState::FirstAccelerate ? CarState::SecondAccelerate : CarState::Jump;
        m_TutorialForceShowTime = Parameters::DefaultTutorialForceShowTime;
    }
    if (CameraTracker* tracker = Tracker()) {
        // The camera move is timed to end half a second into the next window. A tap at 3.9 s with
        // the next opening at 7.5 s gives 4.1 s, and nitrous level 10 gives a second argument of
        // 6.
        tracker->DoMove(nextOpening + 0.5f - m_RunningTime,
                        static_cast<float>(m_NitrousLevel) * 0.6f);
    }
    if (HudPart* hud = Game::HudSlot().Find()) {
        hud->ShowQualityEffect(quality, false);
    }
    if (CarStateHudPart* carHud = Game::CarStateHudSlot().Find()) {
        carHud->ShowClickRing(false);
    }
}

// A failed tap goes straight to Finish without force, but the camera change, the burst, the tilt
// and the engine's silence below follow in both cases.
void CarControl::Jump(ClickQuality quality, float factor) {
    Engine::RigidBody* body = Rigidbody.Get();
    if (quality == ClickQuality::Fail) {
        State = CarState::Finish;
    } else {
        if (quality != ClickQuality::Perfect) {
            m_PerfectCombo = false;
        }
        body->SetDrag(0.0f);
        // The factor already carries the tap's quality and the 1.5 from AcceptTap; three Perfect
        // taps add a tenth on top.
        m_JumpForce = m_JumpPower * factor * (m_PerfectCombo ? 1.1f : 1.0f);
        NitrogenAcceleration(m_JumpForce, m_N2OSystemDuration);
        State = CarState::Flying;
        // For the first 30 frames a touch of the road is not taken as a landing, since the car may
        // still be leaving it. Without the delay the flight could end at take-off.
        StartTask(QuorvelFramework::Runtime::Utility::Scheduler::DelayFrameMethod(
            30, [this] { m_StartCheckHitFloor = true; }));
        m_TutorialForceShowTime = Parameters::DefaultTutorialForceShowTime;
    }
    if (CameraTracker* tracker = Tracker()) {
        tracker->m_Lerp = glm::length(m_PropellerPower) * tracker->SpeedToLerpFactor;
        tracker->TrackType = Skarden::TrackType::Lerp;
    }
    if (Skarden::Car* car = Car.Get(); car != nullptr && car->JumpParticle) {
        car->JumpParticle->Play();
    }
    if (HudPart* hud = Game::HudSlot().Find()) {
        hud->ShowQualityEffect(quality, m_PerfectCombo);
    }
    Engine::Tweens::Of(GetScene()).Rotate(Owner(), glm::vec3(-10.0f, 0.0f, 0.0f), 1.0f);
    if (CarStateHudPart* carHud = Game::CarStateHudSlot().Find()) {
        carHud->ShowClickRing(false);
    }
    if (Engine::AudioSource* engine = m_EngineSound.Get()) {
        engine->Stop();
    }
}

void CarControl::DisplayTutorial(bool show, CarState state) {
    // The coached tap's freeze is the controller's; the overlay only draws the hint.
    if (show) {
        Game::Pause();
    } else {
        Game::Resume();
    }
    // UpdateTapWindow reads this to open the hint once and afterwards only renew the freeze, and
    // StartRace reads it to clear a hint left over from the round before.
    m_TutorialShown = show;
    Engine::Log::Info(std::string(show ? "True" : "False") + " " +
                      std::string(CarStateName(state)));
    if (TutorialsPart* tutorials = Game::Tutorials()) {
        tutorials->Display(show, state);
    }
}

// Burns fuel only while the button is held, so the player can spread it over the flight. When it
// runs out, rotation is unlocked and the car goes into FreeFall, from where no further push is
// possible.
void CarControl::UpdateFlying() {
    Engine::RigidBody* body = Rigidbody.Get();
    if (HudPart* hud = Game::HudSlot().Find()) {
        hud->ShowFuelMeter(true);
    }
    if (CarStateHudPart* carHud = Game::CarStateHudSlot().Find()) {
        carHud->ShowFuelRing(true);
    }
    if (CheckHold()) {
        const float deltaTime = GetScene().GetTime().DeltaTime();
        m_Fuel -= deltaTime;
        if (m_Fuel > 0.0f) {
            if (auto* shake = Game::CameraShake()) {
                shake->Shake(1);
            }
            body->AddForce(m_PropellerPower * FramePushScale(), Engine::ForceMode::Impulse);
            SetParticlesPlaying(true, true, true);
            // Counts down only while fuel burns, which keeps the pulses at least 0.1 s apart
            // instead of sending one every frame.
            m_VibrateTime -= deltaTime;
            if (m_VibrateTime < 0.0f) {
                if (QuorvelFramework::Runtime::DevicePart* device = Game::DeviceSlot().Find()) {
                    device->Vibrate(30);
                }
                m_VibrateTime = 0.1f;
            }
        } else {
            SetParticlesPlaying(true, true, false);
            body->SetLocks(kFreeLock);
            State = CarState::FreeFall;
        }
    } else {
        SetParticlesPlaying(true, true, false);
    }
    const float progress = m_Fuel / m_MaxFuel;
    if (HudPart* hud = Game::HudSlot().Find()) {
        hud->SetFuelProgress(progress);
    }
    if (CarStateHudPart* carHud = Game::CarStateHudSlot().Find()) {
        carHud->SetFuelProgress(progress);
    }
    CheckRest(1.0f);
}

// Two flags choose the systems and the last one switches them. UpdateFlying calls this every
// frame, so a system already in the wanted state is left alone; playing it again each time could
// restart it.
void CarControl::SetParticlesPlaying(bool nitrous, bool propeller, bool playing) {
    Skarden::Car* car = Car.Get();
    if (car == nullptr) {
        return;
    }
    const auto set = [playing](Engine::ParticleSystem* system) {
        if (system == nullptr) {
            return;
        }
        if (playing && !system->IsEmitting()) {
            system->Play();
        } else if (!playing && !system->IsStopped()) {
            system->Stop();
        }
    };
    if (nitrous) {
        set(car->N2OSystemParticle.Get());
    }
    if (propeller) {
        set(car->PropellerParticle.Get());
    }
}

// Ends a round in two ways: at once when the body sleeps or hardly moves or turns, or through a
// countdown once the speed along z drops below the threshold. The countdown is started once and is
// not called off if the car speeds up again. Callers must have a body, which OnFrame has checked.
void CarControl::CheckRest(float threshold) {
    Engine::RigidBody* body = Rigidbody.Get();
    if (body->Velocity().z < threshold && !m_WaitSecondForResetGameTask.IsRunning()) {
        m_WaitSecondForResetGameTask =
            StartTask(WaitSecondForResetGame(Parameters::TimeOutResetGame));
    }
    // Speed is the value OnFrame stored this frame. The spin is tested too, so a car that turns on
    // the spot is not taken as resting.
    if (body->IsSleeping() ||
        (std::abs(Speed) < 0.1f && glm::length(body->AngularVelocity()) < 0.1f)) {
        StartTask(RoundEndStep());
    }
}

// Gives an upper bound in seconds on how long the car can go without touching anything. It adds up
// the round's impulses, divides by the mass to get a top speed, and turns that into time to rise
// and fall. Being too high only delays CheckLost, while being too low would cut off a real flight,
// so each part is rounded upwards.
float CarControl::LongestFlight() const {
    // Every speed the car can have comes from the round's pushes, each at most at its full
    // strength for its whole time, and from falling from the height limit's top.
    const float mass = Rigidbody ? Rigidbody->Mass() : Parameters::Mass;
    const double steps = 1.0 / static_cast<double>(GetScene().GetTime().FixedDeltaTime());
    const double frames = 1.0 / static_cast<double>(kReferenceFrameSeconds);
    // The engine pushes at the latest until the jump window closes, 1.5 s after it opens.
    const double runUp = static_cast<double>(m_JumpAddForceTime) + 1.5;
    // The tap scale from AcceptTap times the combo bonus from Jump. The bonus is counted for the
    // two run-up taps as well, which do not get it, so the sum errs on the high side. The bound
    // holds as long as no quality factor exceeds 1.
    const double strongestTap = 1.5 * 1.1;
    // Frame pushes are scaled to the reference frame, so a second of pushing adds 30 times the
    // force at any frame rate. The slow build-up in DoAddForce is ignored, which again errs
    // upwards.
    const double push = static_cast<double>(m_N2OSystemDuration) * frames;
    const double impulses = static_cast<double>(m_HorsePower) * steps * runUp +
                            2.0 * static_cast<double>(m_N2OSystemPower) * strongestTap * push +
                            static_cast<double>(glm::length(m_JumpPower)) * strongestTap * push +
                            static_cast<double>(glm::length(m_PropellerPower)) * frames *
                                static_cast<double>(m_MaxFuel);
    // The world's gravity as the tuning assumed it, whatever a scene may set.
    const double gravity = -static_cast<double>(Engine::kDefaultGravity.y);
    const double topFall = std::sqrt(2.0 * gravity * static_cast<double>(Parameters::MaxHeight));
    const double fastest = impulses / static_cast<double>(mass) + topFall;
    // Any upward speed u lifts the car and brings it down again within 2u/g, damped by the
    // height limit or not (in the damped band a climb is lower by as much as its sinking is
    // slower). Above MinHeight the limit multiplies the vertical speed by k per 0.016 s, k
    // falling linearly from 1 to 0.1 at MaxHeight, so a car sinks through the band at its
    // terminal speed g × 0.016 / −ln k: crossing it takes ∫ −ln k dy / (g × 0.016).
    const double band = static_cast<double>(Parameters::MaxHeight - Parameters::MinHeight);
    const double kTop = 0.1;
    // Closed form of the integral in the comment above. For a band of 100 it gives 100 / 0.9 ×
    // 0.67, about 74.4; with a gravity of 9.81 the sinking then takes about 474 s, by far the
    // slowest part of a high flight.
    const double bandLog = band / (1.0 - kTop) * (kTop * std::log(kTop) + 1.0 - kTop);
    const double sinking = bandLog / (gravity * 0.016);
    // Free fall from the bottom of the damped band to the floor height, where CheckLost ends the
    // round by height alone.
    const double fall =
        std::sqrt(2.0 * static_cast<double>(Parameters::MinHeight - kFloorHeight) / gravity);
    // A quarter more for the frame-by-frame steps of the damping and the physics.
    return static_cast<float>(1.25 * (2.0 * fastest / gravity + sinking + fall));
}

void CarControl::CheckLost() {
    const float y = GetTransform().Position().y;
    const bool underFloor = y < kFloorHeight;
    // The bound is set when a round starts (a state set by hand has none).
    const bool tooLong = m_LongestFlightSeconds > 0.0f && m_AirSeconds > m_LongestFlightSeconds;
    if (!underFloor && !tooLong) {
        return;
    }
    if (underFloor) {
        Log::Warning("The car fell under the road (height {0} m); the round ends at {1} m.", y,
                     Distance);
    } else {
        Log::Warning(
            "The car touched nothing for {0} s, longer than any flight can last; the round "
            "ends at {1} m.",
            m_AirSeconds, Distance);
    }
    // The body is stopped before the round ends, so that a car falling below the world does not go
    // on adding to the distance.
    if (Engine::RigidBody* body = Rigidbody.Get()) {
        body->SetVelocity(glm::vec3(0.0f));
        body->SetAngularVelocity(glm::vec3(0.0f));
        body->Sleep();
    }
    m_Lost = true;
    // Clears the pushes and the countdown still running, which would otherwise act on the stopped
    // car. It must come before the end step is started, or that would be stopped along with them.
    StopAllTasks();
    StartTask(RoundEndStep());
}

// Damps vertical speed above MinHeight, more strongly the higher the car is, and slows climbing
// and sinking alike. Forward speed is untouched, so a high flight still covers its distance.
void CarControl::LimitHeight() {
    Engine::RigidBody* body = Rigidbody.Get();
    const float y = GetTransform().Position().y;
    if (y <= Parameters::MinHeight) {
        return;
    }
    const float m = std::min(y, Parameters::MaxHeight);
    // Runs from 1 at MinHeight down to 0.1 at 100 above it; halfway, at 50, it is 0.5 × 0.9 + 0.1
    // = 0.55. The 100 is fixed here, so MinHeight and MaxHeight have to stay that far apart for
    // the range to hold.
    const float k = ((m - Parameters::MinHeight) / -100.0f + 1.0f) * 0.9f + 0.1f;
    glm::vec3 velocity = body->Velocity();
    // The power makes the damping independent of frame rate: a frame of 0.032 s applies 0.55
    // twice, giving about 0.30, just as two frames of 0.016 s would.
    velocity.y *= std::pow(k, GetScene().GetTime().DeltaTime() / 0.016f);
    body->SetVelocity(velocity);
}

void CarControl::NitrogenAcceleration(const glm::vec3& force, float duration) {
    const Engine::Ref<QuorvelFramework::Runtime::SoundAgentHelper> sound =
        PlaySound(AudioEnum::N2O);
    SetParticlesPlaying(true, false, true);
    // The callback runs when the push has used up its duration, so flame and sound last exactly as
    // long as the force. The sound is held through a Ref and checked again, because the voice may
    // be gone by then.
    StartTask(DoAddForce(force, duration, [this, sound] {
        SetParticlesPlaying(true, false, false);
        if (QuorvelFramework::Runtime::SoundAgentHelper* voice = sound.Get()) {
            voice->Stop(1.5f);
        }
    }));
}

// Takes its arguments by value, because the coroutine goes on over many frames after the caller's
// own variables have ended; a reference to the force would dangle.
Engine::Task CarControl::DoAddForce(glm::vec3 force, float duration,
                                    std::function<void()> callback) {
    const float power = glm::length(force);
    // A force of zero length has no direction, and dividing by it would put NaN into the body's
    // velocity.
    const glm::vec3 direction = power > 0.0f ? force / power : glm::vec3(0.0f);
    float current = 0.0f;
    while (duration > 0.0f) {
        const float deltaTime = GetScene().GetTime().DeltaTime();
        // The force builds up over the first second. With a power of 300 at 30 frames per second
        // it grows by 10 a frame and is full after 30 frames; a push shorter than a second does
        // not reach its full strength.
        current = std::min(power, current + power * deltaTime);
        if (Engine::RigidBody* body = Rigidbody.Get()) {
            body->AddForce(direction * current * FramePushScale(), Engine::ForceMode::Impulse);
        }
        // Counts game time, so a frozen game neither pushes nor uses up the duration, and the push
        // carries on where it stopped.
        duration -= deltaTime;
        if (auto* shake = Game::CameraShake()) {
            shake->Shake(0);
        }
        co_await Engine::WaitNextFrame{};
    }
    callback();
}

void CarControl::BrokenAnim() {
    Rigidbody->SetLocks(kFreeLock);
    SetParticlesPlaying(true, true, false);
}

void CarControl::OnContactEnd(const Engine::Contact&) {
    // Kept from going below zero, since a negative count would make a later touch look like no
    // contact and let the time in the air run on.
    m_Contacts = std::max(0, m_Contacts - 1);
}

void CarControl::OnContactBegin(const Engine::Contact& contact) {
    // Counted before the early return, so that begins and ends stay paired even when there is no
    // body.
    ++m_Contacts;
    Engine::RigidBody* body = Rigidbody.Get();
    if (body == nullptr) {
        return;
    }
    const bool road = contact.otherTag == Constant::Tag::Road;
    if (m_StartCheckHitFloor) {
        // Only the first touch of the road after the jump passes, because the state becomes Finish
        // inside. The drag, the tire marks and the random spin are thus applied once a round.
        if ((State == CarState::Flying || State == CarState::FreeFall) && road) {
            body->SetDrag(0.1f);
            if (Skarden::Car* car = Car.Get()) {
                for (const Engine::Ref<Wheel>& wheel : car->Wheels) {
                    if (Wheel* found = wheel.Get()) {
                        found->ShowTireMark = true;
                    }
                }
            }
            State = CarState::Finish;
            // Unlocks rotation before the torque below is added; a car that lands with fuel left
            // still has its rotation locked and could not tumble.
            BrokenAnim();
            // One draw a statement: the order of a call's arguments is the compiler's choice.
            // z, y, x is the order the game's recorded rounds were played with.
            glm::vec3 spin;
            spin.z = Random::GetRandom(Parameters::ZForceRange.x, Parameters::ZForceRange.y);
            spin.y = Random::GetRandom(Parameters::YForceRange.x, Parameters::YForceRange.y);
            spin.x = Random::GetRandom(Parameters::XForceRange.x, Parameters::XForceRange.y);
            body->AddTorque(spin, Engine::ForceMode::Impulse);
        }
        // Played for every new contact after the jump, whatever was hit. The random number is
        // drawn even where no audio service exists, so the sequence of later draws does not depend
        // on sound.
        PlaySound(kCollisionSounds[static_cast<std::size_t>(Random::GetRandom(0, 3))]);
    }
    // The state may have become Finish just above, so the landing itself already raises dust or
    // sparks. Upright wheels give dust, and a car on its roof gives sparks.
    if (State == CarState::Finish && road && !contact.points.empty()) {
        const glm::vec3& point = contact.points.front();
        const glm::vec3 at(point.x, 0.1f, point.z);
        if (GetTransform().Up().y >= 0.0f) {
            if (EffectPart* effect = Game::Effect()) {
                effect->ShowDustParticle(at);
            }
        } else {
            if (EffectPart* effect = Game::Effect()) {
                effect->ShowSparkParticle(at);
            }
        }
    }
    if (auto* shake = Game::CameraShake()) {
        // An impact speed of 20 gives a shake of 0.4. Slow or negative values are raised to 0.1,
        // so even a light touch is felt.
        shake->ShakeOnImpact(std::max(0.1f, contact.relativeVelocity.y / 50.0f));
    }
}

Engine::Task CarControl::RoundEndStep() {
    // Set first, because in Wait OnFrame no longer checks for rest or loss and so cannot start a
    // second end step during the two seconds below.
    State = CarState::Wait;
    if (Skarden::Car* car = Car.Get()) {
        for (const Engine::Ref<Wheel>& wheel : car->Wheels) {
            if (Wheel* found = wheel.Get()) {
                found->StopTireMarksParticleSystem();
            }
        }
    }
    if (HudPart* hud = Game::HudSlot().Find()) {
        hud->ShowRotationScore(m_RotationScore);
    }
    co_await QuorvelFramework::Runtime::Utility::WaitFor::Second_2;
    if (HudPart* hud = Game::HudSlot().Find()) {
        hud->SetRotationScoreVisible(false);
    }
    if (CentralControlComponent* central = Game::CentralControl()) {
        central->RoundEnd();
    }
}

// Forces a car that is too slow for too long to rest. It does not end the round itself: it puts
// the body to sleep, and the next CheckRest sees that and starts RoundEndStep.
Engine::Task CarControl::WaitSecondForResetGame(float time) {
    co_await Engine::WaitSeconds{time};
    if (Engine::RigidBody* body = Rigidbody.Get()) {
        body->SetVelocity(glm::vec3(0.0f));
        body->SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        body->Sleep();
    }
    m_TimedOut = true;
    Engine::Log::Info("超时重置");
}

}  // namespace Skarden
