#pragma once

#include <string_view>

#include "engine/scene/Component.hpp"
#include "engine/scene/Object.hpp"
#include "engine/scene/Scene.hpp"
#include "framework/core/Game.hpp"

namespace Skarden {

namespace GameSlotDetail {
void LogEmpty(std::string_view slot);
}

// One of the hub's static slots: the registered component of type T, copied from the
// registry when the hub first runs. The type may be only declared where the slot is read, so
// a slot whose component is built later still exists. Reading an empty slot (before the hub
// ran, with the component missing from the scene, or after it was destroyed) is an error
// line naming the slot and yields null, never a dangling pointer.
template <class T>
class GameSlot {
  public:
    explicit constexpr GameSlot(std::string_view name) : m_Name(name) {}

    std::string_view Name() const { return m_Name; }
    bool Filled() const { return m_Component != nullptr && Engine::Object::Find(m_Id) != nullptr; }
    T* Get() const {
        if (!Filled()) {
            GameSlotDetail::LogEmpty(m_Name);
            return nullptr;
        }
        return m_Component;
    }
    // The component, or null without a log line: for a service the caller can do without.
    T* Find() const { return Filled() ? m_Component : nullptr; }
    // Copy the registered component of exactly type T (null when there is none).
    void Fill() {
        m_Component = QuorvelFramework::Runtime::Game::GetComponent<T>();
        m_Id = m_Component != nullptr ? m_Component->Id() : Engine::ObjectId{};
    }

    // For a component type defined in a library above the hub, which the hub may not link:
    // that library calls Provide() where T is complete (when it registers its components), and
    // the hub then fills the slot through FillProvided() at the slot's place in the order.
    void Provide() {
        m_Provider = [](GameSlot& slot) { slot.Fill(); };
    }
    bool Provided() const { return m_Provider != nullptr; }
    // Fill through the provided lookup; the slot stays empty when none was provided.
    void FillProvided() {
        if (m_Provider != nullptr) {
            m_Provider(*this);
        }
    }

    // For a part (one of the interfaces in game/parts and framework/parts): fill with the first
    // component of the scene that implements it, on an active object or not. A part's
    // component need not be a registered framework component, and the hub need not know its
    // type.
    void FillFrom(const Engine::Scene& scene) {
        m_Component = nullptr;
        m_Id = {};
        for (T* part : scene.template FindComponents<T>(true)) {
            if (auto* component = dynamic_cast<Engine::Component*>(part)) {
                m_Component = part;
                m_Id = component->Id();
                return;
            }
        }
    }

  private:
    std::string_view m_Name;
    T* m_Component = nullptr;
    Engine::ObjectId m_Id;
    void (*m_Provider)(GameSlot&) = nullptr;
};

// The slot of a part whose component is not built yet: it reads as the part's stand-in (which
// only says once that it was asked) until a component of the scene implements the part. When
// that component lands, this slot's declaration in the hub becomes a GameSlot<Part> and the
// stand-in is deleted, so a missing component is an error again instead of a quiet stand-in.
template <class Part, class PartStandIn>
class PartSlot : public GameSlot<Part> {
  public:
    using GameSlot<Part>::GameSlot;

    Part* Get() { return this->Filled() ? GameSlot<Part>::Get() : &m_StandIn; }
    const PartStandIn& StandIn() const { return m_StandIn; }
    // Filling starts a new scene's run, which hears the stand-in's one line again.
    void FillFrom(const Engine::Scene& scene) {
        m_StandIn.Forget();
        GameSlot<Part>::FillFrom(scene);
    }

  private:
    PartStandIn m_StandIn;
};

}  // namespace Skarden
