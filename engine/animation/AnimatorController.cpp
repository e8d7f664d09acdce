/*
 * Builds a controller from JSON and shares one read-only instance among callers that ask for the
 * same file. Load looks in two caches, then reads the file and hands the JSON to Parse, which
 * fills states, triggers and bools before the default state and the transitions, because these
 * refer to the others by name and are stored as indices. The first mistake ends the work: its text
 * travels up through the error argument, and Load logs it and returns null.
 */
#include "engine/animation/AnimatorController.hpp"

#include <algorithm>
#include <map>

#include "engine/animation/JsonResource.hpp"
#include "engine/animation/StateBehaviour.hpp"
#include "engine/assets/Assets.hpp"
#include "engine/core/Log.hpp"

namespace Engine {

namespace {

// Walks the list from the front, so the first of equal names wins. The callers' lambdas spell out
// a reference return type; without it each comparison would copy a string.
template <class Items, class Name>
int IndexOf(const Items& items, std::string_view name, Name nameOf) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (nameOf(items[i]) == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// Optional keys of a transition; a value of the wrong kind is an error, never a default.
bool OptionalText(const nlohmann::json& entry, const char* key, std::string& out,
                  std::string& error) {
    auto it = entry.find(key);
    if (it == entry.end()) {
        // An absent key leaves out untouched, so the value the caller put there beforehand is the
        // default.
        return true;
    }
    if (!it->is_string()) {
        error = std::string("\"") + key + "\" is not a text";
        return false;
    }
    out = it->get<std::string>();
    return true;
}

bool OptionalFlag(const nlohmann::json& entry, const char* key, bool& out, std::string& error) {
    auto it = entry.find(key);
    if (it == entry.end()) {
        return true;
    }
    if (!it->is_boolean()) {
        error = std::string("\"") + key + "\" is not true/false";
        return false;
    }
    out = it->get<bool>();
    return true;
}

// Keys that are absent keep the defaults of AnimatorState. On failure the state may be half
// filled; Parse returns at once and drops it.
bool ReadState(const nlohmann::json& json, AnimatorState& state, std::string& error) {
    if (!json.is_object() || !json.contains("name") || !json["name"].is_string()) {
        error = "a state without a \"name\"";
        return false;
    }
    state.name = json["name"].get<std::string>();
    const std::string prefix = "state '" + state.name + "': ";
    if (auto clip = json.find("clip"); clip != json.end()) {
        if (!clip->is_string()) {
            error = prefix + "\"clip\" is not a resource path";
            return false;
        }
        const std::string path = clip->get<std::string>();
        std::string clipError;
        state.clip = AnimationClip::Load(path, clipError);
        if (state.clip == nullptr) {
            error = prefix + "clip '" + path + "': " + clipError;
            return false;
        }
    }
    if (auto loop = json.find("loop"); loop != json.end()) {
        if (!loop->is_boolean()) {
            error = prefix + "\"loop\" is not true/false";
            return false;
        }
        state.loop = loop->get<bool>();
    }
    if (auto speed = json.find("speed"); speed != json.end()) {
        // The kind is tested first because reading a text as a float throws. Zero passes: such a
        // state's clock stands still, and Animator::Step divides by the rate only when it is above
        // 0.
        if (!speed->is_number() || speed->get<float>() < 0.0f) {
            error = prefix + "\"speed\" is not a number of at least 0";
            return false;
        }
        state.speed = speed->get<float>();
    }
    if (auto behaviours = json.find("behaviours"); behaviours != json.end()) {
        if (!behaviours->is_array()) {
            error = prefix + "\"behaviours\" is not a list";
            return false;
        }
        for (const auto& behaviour : *behaviours) {
            // Only the names are kept, as each Animator creates its own behaviour objects in
            // SetController. Checking them here makes a misspelt one fail the load rather than the
            // later Create.
            if (!behaviour.is_string() ||
                !StateBehaviourTypes::Global().Has(behaviour.get<std::string>())) {
                error = prefix + "unknown state behaviour " + behaviour.dump();
                return false;
            }
            state.behaviours.push_back(behaviour.get<std::string>());
        }
    }
    return true;
}

}  // namespace

int AnimatorController::StateIndex(std::string_view name) const {
    return IndexOf(m_States, name,
                   [](const AnimatorState& s) -> const std::string& { return s.name; });
}

int AnimatorController::TriggerIndex(std::string_view name) const {
    return IndexOf(m_Triggers, name, [](const std::string& t) -> const std::string& { return t; });
}

int AnimatorController::BoolIndex(std::string_view name) const {
    return IndexOf(m_Bools, name,
                   [](const AnimatorBool& b) -> const std::string& { return b.name; });
}

std::shared_ptr<const AnimatorController> AnimatorController::Parse(const nlohmann::json& json,
                                                                    std::string source,
                                                                    std::string& error) {
    if (!json.is_object()) {
        error = "expected an object";
        return nullptr;
    }
    auto controller = std::make_shared<AnimatorController>();
    controller->m_Source = std::move(source);
    auto states = json.find("states");
    // At least one state is required, since m_DefaultState starts at 0 and Animator enters that
    // index without checking it.
    if (states == json.end() || !states->is_array() || states->empty()) {
        error = "\"states\" is missing or empty";
        return nullptr;
    }
    for (const auto& entry : *states) {
        AnimatorState state;
        if (!ReadState(entry, state, error)) {
            return nullptr;
        }
        // Looked up before the state is added, or it would find itself.
        if (controller->StateIndex(state.name) >= 0) {
            error = "state '" + state.name + "' is named twice";
            return nullptr;
        }
        controller->m_States.push_back(std::move(state));
    }
    if (auto triggers = json.find("triggers"); triggers != json.end()) {
        if (!triggers->is_array()) {
            error = "\"triggers\" is not a list";
            return nullptr;
        }
        for (const auto& trigger : *triggers) {
            if (!trigger.is_string()) {
                error = "trigger " + trigger.dump() + " is not a name";
                return nullptr;
            }
            controller->m_Triggers.push_back(trigger.get<std::string>());
        }
    }
    if (auto bools = json.find("bools"); bools != json.end()) {
        if (!bools->is_object()) {
            error = "\"bools\" is not an object of names and true/false";
            return nullptr;
        }
        // nlohmann::json keeps object keys sorted, so indices follow the names, not the file: "b"
        // written before "a" still gives a index 0 and b index 1. Iterators are used because a
        // plain range loop would give the values without their keys.
        for (auto it = bools->begin(); it != bools->end(); ++it) {
            if (!it.value().is_boolean()) {
                error = "bool '" + it.key() + "' is not true/false";
                return nullptr;
            }
            controller->m_Bools.push_back({it.key(), it.value().get<bool>()});
        }
    }
    if (auto initial = json.find("defaultState"); initial != json.end()) {
        controller->m_DefaultState =
            initial->is_string() ? controller->StateIndex(initial->get<std::string>()) : -1;
        if (controller->m_DefaultState < 0) {
            error = "default state " + initial->dump() + " is not a state";
            return nullptr;
        }
    }
    if (auto transitions = json.find("transitions"); transitions != json.end()) {
        if (!transitions->is_array()) {
            error = "\"transitions\" is not a list";
            return nullptr;
        }
        for (std::size_t i = 0; i < transitions->size(); ++i) {
            const nlohmann::json& entry = (*transitions)[i];
            const std::string prefix = "transition " + std::to_string(i) + ": ";
            if (!entry.is_object()) {
                error = prefix + "expected an object";
                return nullptr;
            }
            AnimatorTransition transition;
            // These stand when the keys are absent: any state for from, and for to an empty name,
            // which fails the lookup below unless a state has that name.
            std::string from = "*";
            std::string to;
            if (!OptionalText(entry, "from", from, error) ||
                !OptionalText(entry, "to", to, error) ||
                !OptionalFlag(entry, "value", transition.boolValue, error) ||
                !OptionalFlag(entry, "atEnd", transition.atEnd, error)) {
                error = prefix + error;
                return nullptr;
            }
            // kAnyState and StateIndex's not-found result are both -1. The lookup is therefore
            // skipped for "*", and a failed one must end here; stored, a misspelt state would mean
            // any state.
            if (from != "*") {
                transition.from = controller->StateIndex(from);
                if (transition.from < 0) {
                    error = prefix + "unknown state '" + from + "'";
                    return nullptr;
                }
            }
            transition.to = controller->StateIndex(to);
            if (transition.to < 0) {
                error = prefix + "unknown state '" + to + "'";
                return nullptr;
            }
            if (auto trigger = entry.find("trigger"); trigger != entry.end()) {
                transition.trigger = trigger->is_string()
                                         ? controller->TriggerIndex(trigger->get<std::string>())
                                         : -1;
                // In a stored transition -1 means that no trigger is needed, so an unknown name
                // has to be refused: kept, it would drop the condition and let the transition fire
                // without it.
                if (transition.trigger < 0) {
                    error = prefix + "unknown trigger " + trigger->dump();
                    return nullptr;
                }
            }
            if (auto flag = entry.find("bool"); flag != entry.end()) {
                transition.boolParameter =
                    flag->is_string() ? controller->BoolIndex(flag->get<std::string>()) : -1;
                if (transition.boolParameter < 0) {
                    error = prefix + "unknown bool " + flag->dump();
                    return nullptr;
                }
            }
            // With no condition the transition would be taken on the next update after its state
            // was entered. "value" alone does not count: an entry with from "Idle", to "Sit" and
            // value false is refused, because it names no bool to compare the value with.
            if (transition.trigger < 0 && transition.boolParameter < 0 && !transition.atEnd) {
                error = prefix + "has no condition (trigger, bool or atEnd)";
                return nullptr;
            }
            controller->m_Transitions.push_back(transition);
        }
    }
    return controller;
}

// Two keys lead to one controller: asked is searched by the path as requested, cache by the
// resolved file. Two paths that resolve to the same file therefore share a controller, whose
// Source is the path that loaded it. Nothing is removed from either map, so a controller outlives
// its last animator and a loaded file is not read again.
std::shared_ptr<const AnimatorController> AnimatorController::Load(std::string_view path) {
    static std::map<std::string, std::shared_ptr<const AnimatorController>, std::less<>> cache;
    // Also by the path asked for, which is found without the heap: every animator of a pooled
    // object loads its controller when it first plays.
    static std::map<std::string, std::shared_ptr<const AnimatorController>, std::less<>> asked;
    if (auto found = asked.find(Assets::CacheKey(path)); found != asked.end()) {
        return found->second;
    }
    auto file = Assets::Resolve(path);
    std::string error = "no such resource";
    if (file) {
        if (auto found = cache.find(file->string()); found != cache.end()) {
            asked.emplace(Assets::CacheKey(path), found->second);
            return found->second;
        }
        nlohmann::json json;
        if (ReadJsonFile(*file, json, error)) {
            if (auto controller = Parse(json, std::string(path), error)) {
                // Only a success is stored. A failed load is tried and logged again on the next
                // call, which Animator::Ready avoids by keeping m_ControllerFailed.
                cache.emplace(file->string(), controller);
                asked.emplace(Assets::CacheKey(path), controller);
                return controller;
            }
        }
    }
    Log::Error("Animator controller '" + std::string(path) + "': " + error);
    return nullptr;
}

}  // namespace Engine
