#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/scene/Object.hpp"

namespace Engine {
class ParticleSystem;
class SceneObject;
class Template;
}  // namespace Engine

namespace QuorvelFramework::Runtime {

// Copies of one object template made ahead of need, for a pool whose caller makes a new member
// from the template when the pool has none free: the copies are made at start-up (Make, a few
// a frame), and Take hands them out in the order they were made at the moments the caller
// would have made a new one, so the pool's members and the order it lends them in stay what
// they were. Making a copy early must not move a random draw: a particle system seeds its
// generator from the shared one when it is created, so a copy's systems are made unseeded and
// seeded by Take, as those of a copy made then would be (the engine's other components draw
// nothing when made). A copy waits inactive under the parent, placed as the template places it;
// Take makes a new one when none is left. Main thread only.
class TemplateReserve {
  public:
    TemplateReserve() = default;
    // Nothing is made yet: `count` copies are to be made.
    TemplateReserve(std::shared_ptr<const Engine::Template> source, Engine::SceneObject& parent,
                    std::size_t count);

    // Make up to `most` of the copies still to make; true while some are still to make.
    bool Make(std::size_t most);
    // The next copy, inactive (the caller activates it), or a new inactive one from the
    // template when the made ones are all out; null when the template or the parent is gone.
    Engine::SceneObject* Take();
    // Copies made and not yet handed out.
    std::size_t Left() const { return m_Copies.size() - m_Next; }

  private:
    std::shared_ptr<const Engine::Template> m_Source;
    Engine::Ref<Engine::SceneObject> m_Parent;
    std::size_t m_ToMake = 0;
    // Inactive while copies are made in it, so that their particle systems can be told to wait
    // for their seed before they are created; gone once all are made.
    Engine::Ref<Engine::SceneObject> m_Holder;
    std::vector<Engine::Ref<Engine::SceneObject>> m_Copies;
    std::size_t m_Next = 0;
    // The particle systems of the copy being handed out (kept, so that taking is heap-free).
    std::vector<Engine::ParticleSystem*> m_Systems;
};

}  // namespace QuorvelFramework::Runtime
