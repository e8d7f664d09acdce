/*
 * Advances the joined components once per Animate call, in the order they joined. A member is kept
 * as an id with a raw pointer, and the pointer is used only after Object::Find still knows the id.
 * Joins and leaves may come from inside Advance, so during a pass the list can grow at its end but
 * does not shrink.
 */
#include "engine/animation/Animators.hpp"

#include <algorithm>

#include "engine/scene/Component.hpp"

namespace Engine {

Animators& Animators::Of(Scene& scene) {
    Animators* animators = scene.GetSystem<Animators>();
    return animators != nullptr ? *animators : scene.AddSystem<Animators>();
}

void Animators::Expect() {
    ++m_Expected;
    if (m_Expected > m_Members.capacity()) {
        // Room at least doubles: with capacity 4 a fifth member reserves 8, so making many
        // animators does not move the list for each one.
        m_Members.reserve(std::max(m_Expected, 2 * m_Members.capacity()));
    }
}

void Animators::Forget() {
    m_Expected -= m_Expected > 0 ? 1 : 0;
}

void Animators::Join(Component& component, Animated& animated) {
    const ObjectId id = component.Id();
    if (std::none_of(m_Members.begin(), m_Members.end(),
                     [id](const Member& member) { return member.id == id; })) {
        m_Members.push_back({id, &animated});
    }
}

void Animators::Leave(const Component& component) {
    const ObjectId id = component.Id();
    for (Member& member : m_Members) {
        if (member.id == id) {
            // During a pass the list is walked by index; the gap is closed after it.
            member.id = ObjectId{};
        }
    }
    if (!m_Advancing) {
        std::erase_if(m_Members, [](const Member& member) { return member.id == ObjectId{}; });
    }
}

void Animators::Animate(Scene& scene) {
    m_Advancing = true;
    // Members that join during the pass (an event enabling another animator) start next frame.
    const std::size_t count = m_Members.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Copied, so that nothing here refers into the list when a Join during Advance moves it.
        const Member member = m_Members[i];
        if (Object::Find(member.id) != nullptr) {
            member.animated->Advance(scene.GetTime());
        }
    }
    m_Advancing = false;
    std::erase_if(m_Members,
                  [](const Member& member) { return Object::Find(member.id) == nullptr; });
}

}  // namespace Engine
