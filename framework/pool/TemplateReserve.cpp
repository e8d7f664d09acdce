/*
 * Makes copies of a template in small batches and hands them out later, one at a time. Make
 * appends to m_Copies and Take walks it with m_Next, so a copy handed out is not offered again.
 * Particle seeding is put off in Make and done in Take, so the two must stay paired.
 */
#include "framework/pool/TemplateReserve.hpp"

#include <algorithm>

#include "engine/assets/Template.hpp"
#include "engine/particles/ParticleSystem.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"

namespace QuorvelFramework::Runtime {

TemplateReserve::TemplateReserve(std::shared_ptr<const Engine::Template> source,
                                 Engine::SceneObject& parent, std::size_t count)
    : m_Source(std::move(source)), m_Parent(&parent), m_ToMake(m_Source != nullptr ? count : 0) {
    m_Copies.reserve(m_ToMake);
}

bool TemplateReserve::Make(std::size_t most) {
    Engine::SceneObject* parent = m_Parent.Get();
    if (parent == nullptr) {
        // A lost parent ends the work: with nothing to make, the loop below does not run.
        m_ToMake = 0;
    }
    Engine::Scene* scene = parent != nullptr ? &parent->GetScene() : nullptr;
    // With 5 to make and most 2, two passes leave 3 and Make returns true.
    for (; m_ToMake > 0 && most > 0; --m_ToMake, --most) {
        Engine::SceneObject* holder = m_Holder.Get();
        if (holder == nullptr) {
            holder = scene->CreateObject("TemplateReserve", parent);
            holder->SetActive(false);
            m_Holder = holder;
        }
        Engine::SceneObject* copy = m_Source->Instantiate(*scene, holder);
        if (copy == nullptr) {
            // A template that fails once is given up, so a caller that repeats Make until it
            // returns false still stops.
            m_ToMake = 0;
            break;
        }
        copy->GetComponentsInChildren(m_Systems, true);
        for (Engine::ParticleSystem* system : m_Systems) {
            system->DeferSeed();
        }
        // Under the active parent the copy is created, then it waits switched off.
        copy->SetParent(parent, false);
        copy->SetActive(false);
        m_Copies.emplace_back(copy);
    }
    if (m_ToMake == 0 && m_Holder) {
        scene->Destroy(m_Holder.Get());
        m_Holder = Engine::Ref<Engine::SceneObject>();
    }
    return m_ToMake > 0;
}

Engine::SceneObject* TemplateReserve::Take() {
    Engine::SceneObject* parent = m_Parent.Get();
    if (m_Source == nullptr || parent == nullptr) {
        return nullptr;
    }
    while (m_Next < m_Copies.size()) {
        Engine::SceneObject* copy = m_Copies[m_Next++].Get();
        if (copy == nullptr) {
            // A copy destroyed while it waited is skipped, not handed out as null.
            continue;
        }
        copy->GetComponentsInChildren(m_Systems, true);
        for (Engine::ParticleSystem* system : m_Systems) {
            system->SeedAsMadeNow();
        }
        return copy;
    }
    // Made at the moment of need, so its systems are not deferred and need no SeedAsMadeNow.
    Engine::SceneObject* made = m_Source->Instantiate(parent->GetScene(), parent);
    if (made != nullptr) {
        made->SetActive(false);
    }
    return made;
}

}  // namespace QuorvelFramework::Runtime
