#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/AnimatorController.hpp"
#include "engine/animation/Animators.hpp"
#include "engine/animation/ClipBinding.hpp"
#include "engine/animation/StateBehaviour.hpp"
#include "engine/assets/FieldCodec.hpp"
#include "engine/scene/Component.hpp"

namespace Engine {

// Plays the clips of a state machine (AnimatorController) on its object: one state at a time,
// each playing its clip once or looping; transitions fire on triggers, bool flags and clip
// ends; clip events are sent as messages to the object; state behaviours hear their state
// being entered and left. Advances in the animation step on scaled time (or real time), from
// the frame after it was enabled or told to play; a disabled animator holds its pose and time.
class Animator final : public Component, public Animated {
  public:
    static const FieldList<Animator>& Fields();

    // The controller, from a resource path or already loaded; the default state is entered on
    // the next update unless a state is played first. Every state's clip is bound to the
    // objects it animates here, so those must exist by then. A configured controller is set
    // when the animator is created.
    bool SetController(std::string_view path);
    void SetController(std::shared_ptr<const AnimatorController> controller);
    const AnimatorController* Controller() const;

    // Leave the current state (if any) and play a state from its start; false, after an error
    // naming the controller and the state, when it has no such state.
    bool Play(std::string_view state);
    // Set a trigger; it stays set until a transition uses it or it is reset.
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;

    // The current state's name; empty before the first state is entered.
    const std::string& CurrentState() const;
    bool IsInState(std::string_view state) const { return CurrentState() == state; }
    // Seconds (of the state's own clock) since the current state was entered.
    float StateTime() const { return static_cast<float>(m_Time); }
    float Speed() const { return m_Speed; }
    void SetSpeed(float speed) { m_Speed = speed < 0.0f ? 0.0f : speed; }

    // Add a behaviour in code to a state, beside those the controller names.
    void AddBehaviour(std::string_view state, std::unique_ptr<StateBehaviour> behaviour);

    void Advance(const Time& time) override;

  protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    bool Ready();
    // Index of a parameter by name, or -1 after an error naming the controller and the name.
    int Parameter(std::string_view name, bool trigger) const;
    void Enter(int state);
    // Take the first transition out of the current state whose conditions hold.
    bool TakeTransition(bool atEnd);
    void Step(double seconds);
    std::string Describe() const;

    // Configured.
    std::string m_Controller;
    float m_Speed = 1.0f;
    bool m_UseRealTime = false;

    std::shared_ptr<const AnimatorController> m_Loaded;
    std::vector<std::unique_ptr<ClipBinding>> m_Bindings;
    std::vector<std::vector<std::unique_ptr<StateBehaviour>>> m_Behaviours;
    std::vector<bool> m_Triggers;
    std::vector<bool> m_Bools;
    int m_State = -1;
    double m_Time = 0.0;
    // Counts state entries, so that work for a state stops once an event or behaviour left it.
    uint64_t m_Entries = 0;
    // Events at the very start of a state fire on its first update.
    bool m_FromStart = false;
    // The frame in which the state was entered or the animator enabled: no time passes there.
    uint64_t m_HoldFrame = 0;
    bool m_ControllerFailed = false;
};

}  // namespace Engine
