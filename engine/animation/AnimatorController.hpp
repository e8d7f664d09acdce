#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/animation/AnimationClip.hpp"

namespace Engine {

struct AnimatorState {
    std::string name;
    // May be null: a state that only waits for a transition.
    std::shared_ptr<const AnimationClip> clip;
    bool loop = false;
    float speed = 1.0f;
    // State behaviour type names (StateBehaviourTypes).
    std::vector<std::string> behaviours;
};

// A transition fires when all of its conditions hold; a trigger it names is used up by it.
struct AnimatorTransition {
    static constexpr int kAnyState = -1;
    int from = kAnyState;
    int to = 0;
    // Index into Triggers(), or -1.
    int trigger = -1;
    // Index into Bools(), or -1; the transition needs the flag to equal boolValue.
    int boolParameter = -1;
    bool boolValue = true;
    // Only once the state's clip has played to its end (the first pass of a looping one).
    bool atEnd = false;
};

struct AnimatorBool {
    std::string name;
    bool initial = false;
};

// A state machine of clips, read from a JSON resource:
//   {"states": [{"name": "Idle", "clip": "Animations/Car/Idle", "loop": true, "speed": 1,
//                "behaviours": ["GameStartState"]}],   (clip, loop, speed, behaviours optional)
//    "defaultState": "Idle",                           (optional: the first state)
//    "triggers": ["CarArrival0"],
//    "bools": {"isSitting": false},
//    "transitions": [{"from": "Idle" | "*", "to": "Sit",
//                     "trigger": "CarArrival0", "bool": "isSitting", "value": true,
//                     "atEnd": true}]}                 (at least one condition each)
// "*" is any state other than the target. Transitions are tried in file order.
class AnimatorController {
  public:
    // Load (once per file) the controller at a resource path, with its clips; null after one
    // error line naming the file and the state, clip, trigger or behaviour that is wrong.
    static std::shared_ptr<const AnimatorController> Load(std::string_view path);
    // Build a controller from parsed JSON; clips are loaded by path. Null with the error text.
    static std::shared_ptr<const AnimatorController> Parse(const nlohmann::json& json,
                                                           std::string source, std::string& error);

    const std::string& Source() const { return m_Source; }
    const std::vector<AnimatorState>& States() const { return m_States; }
    const std::vector<AnimatorTransition>& Transitions() const { return m_Transitions; }
    const std::vector<std::string>& Triggers() const { return m_Triggers; }
    const std::vector<AnimatorBool>& Bools() const { return m_Bools; }
    int DefaultState() const { return m_DefaultState; }

    // Index of a state, trigger or bool by name, or -1.
    int StateIndex(std::string_view name) const;
    int TriggerIndex(std::string_view name) const;
    int BoolIndex(std::string_view name) const;

  private:
    std::string m_Source;
    std::vector<AnimatorState> m_States;
    std::vector<AnimatorTransition> m_Transitions;
    std::vector<std::string> m_Triggers;
    std::vector<AnimatorBool> m_Bools;
    int m_DefaultState = 0;
};

}  // namespace Engine
