#include "engine/animation/Animator.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"

namespace Engine {

namespace {
// State changes that one update may chain through clip ends (guards against a loop of empty
// states that would otherwise never let the frame finish).
constexpr int kMaxStatesPerUpdate = 8;
const std::string kNoState;

// std::fmod(time, length) for a looping state's clock (time at least 0), mostly without the
// library's long division: with n the whole passes so far, time - n * length is exact when n is
// right (n * length fits a double, a float's 24 bits times fewer than 2^29 passes), and an n
// off by one, from the rounded quotient, shows as a result outside [0, length).
double LoopTime(double time, double length) {
    const double passes = std::floor(time / length);
    if (passes >= 0.0 && passes < 536870912.0) {
        const double within = time - passes * length;
        if (within >= 0.0 && within < length) {
            return within;
        }
    }
    return std::fmod(time, length);
}
}  // namespace

const FieldList<Animator>& Animator::Fields() {
    static const FieldList<Animator> fields = [] {
        FieldList<Animator> list;
        list.Field("m_Controller", &Animator::m_Controller)
            .Field("m_Speed", &Animator::m_Speed)
            .Field("m_UseRealTime", &Animator::m_UseRealTime);
        return list;
    }();
    return fields;
}

std::string Animator::Describe() const {
    return "Animator on '" + Owner().Path() + "'";
}

bool Animator::SetController(std::string_view path) {
    auto controller = AnimatorController::Load(path);
    if (controller == nullptr) {
        return false;
    }
    if (path != m_Controller) {
        m_Controller = path;
    }
    SetController(std::move(controller));
    return true;
}

void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
    m_Loaded = std::move(controller);
    m_ControllerFailed = false;
    m_State = -1;
    m_Time = 0.0;
    m_Bindings.clear();
    m_Behaviours.clear();
    m_Triggers.clear();
    m_Bools.clear();
    if (m_Loaded == nullptr) {
        return;
    }
    const auto& states = m_Loaded->States();
    m_Bindings.resize(states.size());
    m_Behaviours.resize(states.size());
    for (std::size_t i = 0; i < states.size(); ++i) {
        // Every state's clip is bound now, so that playing a state later finds its objects
        // without looking them up (and without the heap).
        if (states[i].clip != nullptr) {
            m_Bindings[i] = std::make_unique<ClipBinding>(states[i].clip, Owner());
        }
        for (const std::string& name : states[i].behaviours) {
            m_Behaviours[i].push_back(StateBehaviourTypes::Global().Create(name));
        }
    }
    m_Triggers.assign(m_Loaded->Triggers().size(), false);
    for (const AnimatorBool& flag : m_Loaded->Bools()) {
        m_Bools.push_back(flag.initial);
    }
}

const AnimatorController* Animator::Controller() const {
    return m_Loaded.get();
}

bool Animator::Ready() {
    // A configured controller is loaded on first use, after content has set the fields.
    if (m_Loaded == nullptr && !m_Controller.empty() && !m_ControllerFailed) {
        m_ControllerFailed = !SetController(std::string_view(m_Controller));
    }
    return m_Loaded != nullptr;
}

bool Animator::Play(std::string_view state) {
    if (!Ready()) {
        Log::Error(Describe() + ": no controller to play '" + std::string(state) + "'");
        return false;
    }
    const int index = m_Loaded->StateIndex(state);
    if (index < 0) {
        Log::Error(Describe() + ": controller '" + m_Loaded->Source() + "' has no state '" +
                   std::string(state) + "'");
        return false;
    }
    Enter(index);
    return true;
}

int Animator::Parameter(std::string_view name, bool trigger) const {
    if (m_Loaded == nullptr) {
        Log::Error(Describe() + ": no controller for the parameter '" + std::string(name) + "'");
        return -1;
    }
    const int index = trigger ? m_Loaded->TriggerIndex(name) : m_Loaded->BoolIndex(name);
    if (index < 0) {
        Log::Error(Describe() + ": controller '" + m_Loaded->Source() + "' has no " +
                   (trigger ? "trigger '" : "bool '") + std::string(name) + "'");
    }
    return index;
}

void Animator::SetTrigger(std::string_view name) {
    Ready();
    if (const int index = Parameter(name, true); index >= 0) {
        m_Triggers[static_cast<std::size_t>(index)] = true;
    }
}

void Animator::ResetTrigger(std::string_view name) {
    Ready();
    if (const int index = Parameter(name, true); index >= 0) {
        m_Triggers[static_cast<std::size_t>(index)] = false;
    }
}

void Animator::SetBool(std::string_view name, bool value) {
    Ready();
    if (const int index = Parameter(name, false); index >= 0) {
        m_Bools[static_cast<std::size_t>(index)] = value;
    }
}

bool Animator::GetBool(std::string_view name) const {
    const int index = Parameter(name, false);
    return index >= 0 && m_Bools[static_cast<std::size_t>(index)];
}

const std::string& Animator::CurrentState() const {
    return m_State >= 0 ? m_Loaded->States()[static_cast<std::size_t>(m_State)].name : kNoState;
}

void Animator::AddBehaviour(std::string_view state, std::unique_ptr<StateBehaviour> behaviour) {
    const int index = Ready() ? m_Loaded->StateIndex(state) : -1;
    if (index < 0) {
        Log::Error(Describe() + ": no state '" + std::string(state) + "' for a behaviour");
        return;
    }
    m_Behaviours[static_cast<std::size_t>(index)].push_back(std::move(behaviour));
}

void Animator::OnCreate() {
    // Content has set the fields by now: load the controller and bind its clips as the object
    // is made, not when it first plays.
    Ready();
    Animators::Of(GetScene()).Expect();
}

void Animator::OnEnable() {
    m_HoldFrame = GetScene().GetTime().FrameCount();
    Animators::Of(GetScene()).Join(*this, *this);
}

void Animator::OnDisable() {
    if (auto* animators = GetScene().GetSystem<Animators>()) {
        animators->Leave(*this);
    }
}

void Animator::OnDestroy() {
    // Animators made and destroyed over and over (a car chosen anew) must not keep asking for
    // more room.
    if (auto* animators = GetScene().GetSystem<Animators>()) {
        animators->Forget();
    }
}

void Animator::Enter(int state) {
    const int previous = m_State;
    m_State = state;
    m_Time = 0.0;
    m_FromStart = true;
    m_HoldFrame = GetScene().GetTime().FrameCount();
    const uint64_t entry = ++m_Entries;
    // Behaviours may play another state from their callbacks; the newest entry wins.
    if (previous >= 0) {
        const auto index = static_cast<std::size_t>(previous);
        const std::string& name = m_Loaded->States()[index].name;
        for (std::size_t i = 0; i < m_Behaviours[index].size() && m_Entries == entry; ++i) {
            m_Behaviours[index][i]->OnStateExit(*this, name);
        }
    }
    const auto index = static_cast<std::size_t>(state);
    const std::string& name = m_Loaded->States()[index].name;
    for (std::size_t i = 0; i < m_Behaviours[index].size() && m_Entries == entry; ++i) {
        m_Behaviours[index][i]->OnStateEnter(*this, name);
    }
}

bool Animator::TakeTransition(bool atEnd) {
    for (const AnimatorTransition& transition : m_Loaded->Transitions()) {
        const bool fromHere =
            transition.from == m_State ||
            (transition.from == AnimatorTransition::kAnyState && transition.to != m_State);
        if (!fromHere || (transition.atEnd && !atEnd)) {
            continue;
        }
        if (transition.trigger >= 0 && !m_Triggers[static_cast<std::size_t>(transition.trigger)]) {
            continue;
        }
        if (transition.boolParameter >= 0 &&
            m_Bools[static_cast<std::size_t>(transition.boolParameter)] != transition.boolValue) {
            continue;
        }
        if (transition.trigger >= 0) {
            m_Triggers[static_cast<std::size_t>(transition.trigger)] = false;
        }
        Enter(transition.to);
        return true;
    }
    return false;
}

void Animator::Advance(const Time& time) {
    if (!Ready()) {
        return;
    }
    if (m_State < 0) {
        Enter(m_Loaded->DefaultState());
    }
    if (!IsActiveAndEnabled()) {
        return;
    }
    double seconds = 0.0;
    if (time.FrameCount() != m_HoldFrame) {
        seconds = static_cast<double>(m_UseRealTime ? time.UnscaledDeltaTime() : time.DeltaTime());
    }
    const AnimatorState& state = m_Loaded->States()[static_cast<std::size_t>(m_State)];
    const double length = state.clip != nullptr ? static_cast<double>(state.clip->Length()) : 0.0;
    // A state's end counts from its second update on: its first plays the events at its start.
    TakeTransition(!m_FromStart && m_Time >= length);
    Step(seconds * static_cast<double>(m_Speed));
}

void Animator::Step(double seconds) {
    for (int hop = 0; hop < kMaxStatesPerUpdate && m_State >= 0; ++hop) {
        const AnimatorState& state = m_Loaded->States()[static_cast<std::size_t>(m_State)];
        const double rate = static_cast<double>(state.speed);
        const double length =
            state.clip != nullptr ? static_cast<double>(state.clip->Length()) : 0.0;
        const bool looping = state.loop && length > 0.0;
        const uint64_t entry = m_Entries;
        const double from = m_Time;
        m_Time += seconds * rate;
        const bool includeFrom = m_FromStart;
        m_FromStart = false;
        auto keepGoing = [this, entry] { return m_Entries == entry && IsActiveAndEnabled(); };
        if (ClipBinding* binding = m_Bindings[static_cast<std::size_t>(m_State)].get()) {
            // The pose first, then the events, so an event sees the pose of its moment.
            binding->Apply(
                static_cast<float>(looping ? LoopTime(m_Time, length) : std::min(m_Time, length)));
            if (!looping) {
                binding->FireEvents(static_cast<float>(from),
                                    static_cast<float>(std::min(m_Time, length)), includeFrom,
                                    keepGoing);
            } else {
                // Each pass of the loop fires its events once, also when one frame spans passes.
                const double first = std::floor(from / length);
                const double last = std::floor(m_Time / length);
                for (double pass = first; pass <= last && keepGoing(); pass += 1.0) {
                    const double base = pass * length;
                    const double start = pass == first ? from - base : 0.0;
                    const double end = std::min(m_Time - base, length);
                    binding->FireEvents(static_cast<float>(start), static_cast<float>(end),
                                        pass == first ? includeFrom : true, keepGoing);
                }
            }
            if (!keepGoing()) {
                return;
            }
        }
        if (m_Time < length) {
            return;
        }
        // At the clip's end: carry the time beyond it into the next state.
        const double beyond = rate > 0.0 ? (m_Time - length) / rate : 0.0;
        if (!TakeTransition(true)) {
            return;
        }
        seconds = beyond;
    }
}

}  // namespace Engine
