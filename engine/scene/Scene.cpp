/*
 * Steps a tree of objects and their components through frames. A component passes from creation
 * through enabling and a queued first run to the per-frame passes, with flags on it recording how
 * far it has come. UpdateStepping mirrors those flags into bit words that the passes scan, so code
 * that changes m_Live, m_Started, m_Destroyed or m_UnusedSteps has to call it afterwards. Destroy
 * marks and queues; ProcessDestruction runs the last steps and frees the memory, at the end of
 * Frame or from Clear.
 */
#include "engine/scene/Scene.hpp"

#include <algorithm>
#include <bit>

#include "engine/core/StartTimeline.hpp"

namespace Engine {

namespace {
Scene* s_Current = nullptr;
// Lets 0.02 + 0.02 + ... reach the fixed step despite rounding.
constexpr double kFixedStepTolerance = 1e-9;
}  // namespace

Scene::Scene() : m_Tasks(m_Time) {
    if (s_Current == nullptr) {
        s_Current = this;
    }
}

Scene::~Scene() {
    // Runs the components' last steps while the clocks, services and task scheduler still exist.
    Clear();
    if (s_Current == this) {
        s_Current = nullptr;
    }
}

Scene* Scene::Current() {
    return s_Current;
}
void Scene::MakeCurrent() {
    s_Current = this;
}

std::vector<std::unique_ptr<SceneObject>>& Scene::SiblingsOf(SceneObject* parent) {
    return parent != nullptr ? parent->m_Children : m_Roots;
}

SceneObject* Scene::CreateObject(std::string name, SceneObject* parent) {
    return Adopt(std::make_unique<SceneObject>(*this, std::move(name)), parent);
}

SceneObject* Scene::Adopt(std::unique_ptr<SceneObject> object, SceneObject* parent) {
    SceneObject* raw = object.get();
    // The parent is set before activation, because the creation steps that Activate runs may
    // already look up the tree. Under an inactive parent the object stays asleep until Activate
    // reaches it through that parent.
    raw->m_Parent = parent;
    raw->m_ActiveInHierarchy = false;
    raw->m_Detached = false;
    SiblingsOf(parent).push_back(std::move(object));
    if (raw->m_ActiveSelf && (parent == nullptr || parent->m_ActiveInHierarchy)) {
        Activate(*raw);
    }
    return raw;
}

void Scene::Register(Component& component) {
    component.m_SceneSlot = m_Components.size();
    m_Components.push_back(&component);
    // Slots 0 to 63 share word 0; slot 64 opens word 1 in each pass, which has to exist before
    // UpdateStepping writes to it.
    if (component.m_SceneSlot % 64 == 0) {
        for (auto& bits : m_Passes) {
            bits.push_back(0);
        }
    }
    UpdateStepping(component);
}

void Scene::UpdateStepping(const Component& component) {
    const std::size_t slot = component.m_SceneSlot;
    // A component that is not in the list must not touch another's bits: m_SceneSlot starts at 0,
    // so an unregistered one would otherwise rewrite those of slot 0.
    if (slot < m_Components.size() && m_Components[slot] == &component) {
        const bool running = component.m_Live && component.m_Started && !component.m_Destroyed;
        const std::uint8_t unused = component.m_UnusedSteps;
        const bool visits[kPassCount] = {
            running && (unused & Component::kFixedStepUnused) == 0,
            running && (unused & Component::kFrameUnused) == 0,
            running && (unused & Component::kLateFrameUnused) == 0,
            running,
        };
        const std::uint64_t bit = std::uint64_t{1} << (slot % 64);
        for (std::size_t pass = 0; pass < kPassCount; ++pass) {
            std::uint64_t& word = m_Passes[pass][slot / 64];
            word = visits[pass] ? word | bit : word & ~bit;
        }
    }
}

void Scene::Awaken(Component& component) {
    // The flag is set before OnCreate so that SetEnabled takes effect inside it. If that has
    // already enabled the component, the Enable below finds m_Live set and returns, so OnEnable is
    // not doubled.
    if (!component.m_Created) {
        component.m_Created = true;
        component.OnCreate();
    }
    if (component.m_Enabled && !component.m_Destroyed && component.m_Owner->m_ActiveInHierarchy) {
        Enable(component);
    }
}

void Scene::Enable(Component& component) {
    if (component.m_Live) {
        return;
    }
    component.m_Live = true;
    UpdateStepping(component);
    component.OnEnable();
    // Queued by id, since the component may be freed before its turn. m_StartQueued prevents a
    // second entry when it is switched off and on again meanwhile.
    if (!component.m_Started && !component.m_StartQueued) {
        component.m_StartQueued = true;
        m_PendingStart.push_back(component.Id());
    }
}

void Scene::Disable(Component& component) {
    if (!component.m_Live) {
        return;
    }
    component.m_Live = false;
    UpdateStepping(component);
    component.OnDisable();
}

void Scene::Activate(SceneObject& object) {
    object.m_ActiveInHierarchy = true;
    // Counts are re-read each step: a creation step may add components or children, which then
    // wake up on their own because the object is already active.
    std::size_t existing = object.m_Components.size();
    for (std::size_t i = 0; i < existing && i < object.m_Components.size(); ++i) {
        // A step may have deactivated the object again; the remaining components then wait for its
        // next activation, OnCreate included.
        if (!object.m_ActiveInHierarchy) {
            return;
        }
        Awaken(*object.m_Components[i]);
    }
    for (std::size_t i = 0; i < object.m_Children.size(); ++i) {
        SceneObject& child = *object.m_Children[i];
        if (child.m_ActiveSelf && !child.m_ActiveInHierarchy && object.m_ActiveInHierarchy) {
            Activate(child);
        }
    }
}

void Scene::Deactivate(SceneObject& object) {
    // Cleared first so that OnDisable cannot undo the work: SetEnabled then just records its value
    // and StartTask refuses.
    object.m_ActiveInHierarchy = false;
    for (std::size_t i = 0; i < object.m_Components.size(); ++i) {
        Component& component = *object.m_Components[i];
        Disable(component);
        m_Tasks.StopAll(component);
    }
    for (std::size_t i = 0; i < object.m_Children.size(); ++i) {
        SceneObject& child = *object.m_Children[i];
        if (child.m_ActiveInHierarchy) {
            Deactivate(child);
        }
    }
}

void Scene::Destroy(SceneObject* object) {
    if (object == nullptr || object->m_Destroyed) {
        return;
    }
    MarkDestroyed(*object);
    // Marking covers the subtree, but the top object alone is queued, since freeing it frees its
    // children too.
    m_PendingObjects.push_back(object->Id());
}

void Scene::MarkDestroyed(SceneObject& object) {
    object.m_Destroyed = true;
    for (auto& component : object.m_Components) {
        component->m_Destroyed = true;
        UpdateStepping(*component);
    }
    for (auto& child : object.m_Children) {
        MarkDestroyed(*child);
    }
}

void Scene::Destroy(Component* component) {
    if (component == nullptr || component->m_Destroyed) {
        return;
    }
    component->m_Destroyed = true;
    UpdateStepping(*component);
    m_PendingComponents.push_back(component->Id());
}

void Scene::Clear() {
    m_Clearing = true;
    for (auto& root : m_Roots) {
        Destroy(root.get());
    }
    ProcessDestruction();
    m_Clearing = false;
}

SceneObject* Scene::FindObject(std::string_view name, bool includeInactive) const {
    std::vector<const SceneObject*> stack;
    // Pushed in reverse so that the first root is popped first: roots A (with children B and C)
    // and D are visited as A, B, C, D.
    for (auto it = m_Roots.rbegin(); it != m_Roots.rend(); ++it) {
        stack.push_back(it->get());
    }
    while (!stack.empty()) {
        const SceneObject* object = stack.back();
        stack.pop_back();
        if (!includeInactive && !object->m_ActiveInHierarchy) {
            continue;
        }
        if (object->m_Name == name && !object->m_Destroyed) {
            return const_cast<SceneObject*>(object);
        }
        for (auto it = object->m_Children.rbegin(); it != object->m_Children.rend(); ++it) {
            stack.push_back(it->get());
        }
    }
    return nullptr;
}

std::size_t Scene::NextSystemTypeIndex() {
    static std::size_t next = 0;
    return next++;
}

void* Scene::FindSystem(std::size_t type, void* (*cast)(SceneSystem&)) const {
    void* found = nullptr;
    for (const auto* list : {&m_Systems, &m_NewSystems}) {
        for (std::size_t i = 0; i < list->size() && found == nullptr; ++i) {
            found = cast(*(*list)[i]);
        }
    }
    if (type >= m_FoundSystems.size()) {
        m_FoundSystems.resize(type + 1);
    }
    // A null answer is kept as well, so asking for an absent service costs one search until the
    // answers are next cleared.
    m_FoundSystems[type] = {found, true};
    return found;
}

void Scene::RunPendingStarts() {
    // A start step may enable further components. They form a new batch after this one, so
    // StartOrder ranks components within a batch and not across batches.
    while (!m_PendingStart.empty()) {
        m_StartBatch.clear();
        for (ObjectId id : m_PendingStart) {
            if (auto* component = static_cast<Component*>(Object::Find(id))) {
                m_StartBatch.push_back(component);
            }
        }
        m_PendingStart.clear();
        const auto earlier = [](const Component* a, const Component* b) {
            return a->StartOrder() < b->StartOrder();
        };
        // Sorting in place takes a buffer from the heap; a batch is mostly in order already.
        if (!std::is_sorted(m_StartBatch.begin(), m_StartBatch.end(), earlier)) {
            std::stable_sort(m_StartBatch.begin(), m_StartBatch.end(), earlier);
        }
        for (std::size_t i = 0; i < m_StartBatch.size(); ++i) {
            Component* component = m_StartBatch[i];
            // A step earlier in this batch may have destroyed it; ids tell.
            if (Object::Find(component->Id()) != component) {
                continue;
            }
            // Cleared even if the start is skipped below, so a component disabled before its turn
            // is queued again by its next Enable.
            component->m_StartQueued = false;
            if (component->m_Live && !component->m_Destroyed && !component->m_Started) {
                component->m_Started = true;
                UpdateStepping(*component);
                component->OnStart();
            }
        }
    }
}

template <class Step>
void Scene::ForEachLiveComponent(Pass pass, Step step) {
    // Components added during the pass are not visited: they have not had their first run.
    const std::size_t count = m_Components.size();
    const std::vector<std::uint64_t>& bits = m_Passes[pass];
    for (std::size_t word = 0; word * 64 < count; ++word) {
        std::uint64_t ahead = bits[word];
        while (ahead != 0) {
            // The mask at the end of the loop drops this bit and those below it: after bit 3 it
            // keeps bits 4 to 63. It shifts in two steps because a single shift by 64, needed
            // after bit 63, would be undefined.
            const auto bit = static_cast<std::size_t>(std::countr_zero(ahead));
            const std::size_t i = word * 64 + bit;
            if (i >= count) {
                break;
            }
            Component* component = m_Components[i];
            if (component->m_Live && component->m_Started && !component->m_Destroyed) {
                const std::uint8_t unused = component->m_UnusedSteps;
                step(*component);
                if (component->m_UnusedSteps != unused) {
                    UpdateStepping(*component);
                }
            }
            // The step may have enabled or disabled others: the bits past this one are read
            // again, as they stand now.
            ahead = bits[word] & (~std::uint64_t{0} << bit << 1);
        }
    }
}

void Scene::SetApplicationPaused(bool paused) {
    if (paused == m_ApplicationPaused) {
        return;
    }
    m_ApplicationPaused = paused;
    // kAnyPass disregards m_UnusedSteps, so running components without per-frame work are told
    // too.
    ForEachLiveComponent(kAnyPass,
                         [paused](Component& component) { component.OnApplicationPause(paused); });
}

void Scene::RunFixedSteps() {
    // Time left over carries into the next frame: with a step of 0.02, a delta of 0.05 runs two
    // steps and leaves 0.01.
    m_Time.m_FixedAccumulator += static_cast<double>(m_Time.m_DeltaTime);
    const double step = static_cast<double>(Time::kFixedDeltaTime);
    int steps = 0;
    while (m_Time.m_FixedAccumulator + kFixedStepTolerance >= step) {
        // Past the limit the whole backlog goes, remainder included. Carried over, it would make
        // the next frame run extra steps as well and could keep a slow program from catching up.
        if (steps == kMaxFixedStepsPerFrame) {
            m_Time.m_FixedAccumulator = 0.0;
            break;
        }
        m_Time.m_FixedAccumulator -= step;
        ++steps;
        ++m_Time.m_FixedStepCount;
        m_Time.m_InFixedStep = true;
        ForEachLiveComponent(kFixedStepPass, [](Component& component) { component.OnFixedStep(); });
        // Lets a service created by the components' steps take part in this same fixed step.
        JoinNewSystems();
        for (std::size_t i = 0; i < m_Systems.size(); ++i) {
            m_Systems[i]->FixedStep(*this);
        }
        m_Time.m_InFixedStep = false;
    }
}

void Scene::JoinNewSystems() {
    if (m_NewSystems.empty()) {
        return;
    }
    // Joining changes which of two matching services comes first.
    m_FoundSystems.clear();
    for (auto& system : m_NewSystems) {
        const SystemOrder order = system->Order();
        // The upper bound puts a newcomer behind services of equal order: a second one of order 20
        // joining 20 and 30 lands between them.
        auto place = std::upper_bound(
            m_Systems.begin(), m_Systems.end(), order,
            [](SystemOrder value, const auto& other) { return value < other->Order(); });
        m_Systems.insert(place, std::move(system));
    }
    m_NewSystems.clear();
}

void Scene::Frame(float unscaledDeltaTime) {
    if (unscaledDeltaTime < 0.0f) {
        unscaledDeltaTime = 0.0f;
    }
    ++m_Time.m_FrameCount;
    m_Time.m_UnscaledDeltaTime = unscaledDeltaTime;
    m_Time.m_UnscaledTime += static_cast<double>(unscaledDeltaTime);
    // The cap applies before the scale, and to scaled time alone: were the maximum 0.1 and the
    // scale 0.5, a frame of 0.4 would advance m_Time by 0.05 but m_UnscaledTime by 0.4.
    m_Time.m_DeltaTime = std::min(unscaledDeltaTime, Time::kMaximumDeltaTime) * m_Time.m_TimeScale;
    m_Time.m_Time += static_cast<double>(m_Time.m_DeltaTime);

    JoinNewSystems();
    for (std::size_t i = 0; i < m_Systems.size(); ++i) {
        m_Systems[i]->BeginFrame(*this);
    }
    RunPendingStarts();
    if (m_Time.m_FrameCount == 1) {
        StartTimeline::Mark("first frame: components started");
    }
    RunFixedSteps();
    // Gives components enabled during the fixed steps their OnStart before OnFrame. Those enabled
    // later in the frame start in the next one, and the late pass leaves them out.
    RunPendingStarts();
    ForEachLiveComponent(kFramePass, [](Component& component) { component.OnFrame(); });
    m_Tasks.ResumeFrameWaiters();
    JoinNewSystems();
    for (std::size_t i = 0; i < m_Systems.size(); ++i) {
        m_Systems[i]->Animate(*this);
    }
    ForEachLiveComponent(kLateFramePass, [](Component& component) { component.OnLateFrame(); });
    JoinNewSystems();
    for (std::size_t i = 0; i < m_Systems.size(); ++i) {
        m_Systems[i]->Draw(*this);
    }
    m_Tasks.ResumeEndOfFrameWaiters();
    ProcessDestruction();
}

void Scene::ProcessDestruction() {
    if (m_PendingObjects.empty() && m_PendingComponents.empty()) {
        return;
    }
    std::vector<ObjectId> objects;
    std::vector<ObjectId> components;
    // Destruction steps may destroy more; keep going until nothing new is pending.
    while (!m_PendingObjects.empty() || !m_PendingComponents.empty()) {
        std::vector<ObjectId> objectBatch;
        std::vector<ObjectId> componentBatch;
        objectBatch.swap(m_PendingObjects);
        componentBatch.swap(m_PendingComponents);
        for (ObjectId id : objectBatch) {
            auto* object = static_cast<SceneObject*>(Object::Find(id));
            if (object == nullptr) {
                continue;
            }
            // Deactivating first makes OnDisable come before OnDestroy throughout the subtree.
            if (object->m_ActiveInHierarchy) {
                Deactivate(*object);
            }
            // Every component of the subtree that was created hears its destruction.
            std::vector<SceneObject*> stack{object};
            while (!stack.empty()) {
                SceneObject* current = stack.back();
                stack.pop_back();
                for (std::size_t i = 0; i < current->m_Components.size(); ++i) {
                    Component& component = *current->m_Components[i];
                    m_Tasks.StopAll(component);
                    // Clearing the flag prevents a second OnDestroy when an object was queued
                    // itself and is also met below a queued parent.
                    if (component.m_Created) {
                        component.m_Created = false;
                        component.OnDestroy();
                    }
                }
                for (auto& child : current->m_Children) {
                    stack.push_back(child.get());
                }
            }
            objects.push_back(id);
        }
        for (ObjectId id : componentBatch) {
            auto* component = static_cast<Component*>(Object::Find(id));
            if (component == nullptr) {
                continue;
            }
            Disable(*component);
            m_Tasks.StopAll(*component);
            if (component->m_Created) {
                component->m_Created = false;
                component->OnDestroy();
            }
            components.push_back(id);
        }
    }
    // The raw pointers have to go before their components are freed below. Removal closes the
    // gaps, so slots and bits are rebuilt: without slot 1, the former slot 2 becomes 1.
    std::erase_if(m_Components, [](const Component* component) { return component->m_Destroyed; });
    for (auto& passBits : m_Passes) {
        // Rounds up to whole words: 64 components need 1 and 65 need 2, as in Register.
        passBits.assign((m_Components.size() + 63) / 64, 0);
    }
    for (std::size_t i = 0; i < m_Components.size(); ++i) {
        m_Components[i]->m_SceneSlot = i;
        UpdateStepping(*m_Components[i]);
    }
    for (ObjectId id : components) {
        if (auto* component = static_cast<Component*>(Object::Find(id))) {
            auto& owned = component->m_Owner->m_Components;
            std::erase_if(owned, [component](const auto& c) { return c.get() == component; });
        }
    }
    for (ObjectId id : objects) {
        // An object queued apart from its parent may already have been freed with it; the lookup
        // then yields null. Otherwise erasing the owning pointer frees the object and its subtree.
        if (auto* object = static_cast<SceneObject*>(Object::Find(id))) {
            auto& siblings = SiblingsOf(object->m_Parent);
            std::erase_if(siblings, [object](const auto& o) { return o.get() == object; });
        }
    }
}

}  // namespace Engine
