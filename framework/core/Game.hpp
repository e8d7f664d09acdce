#pragma once

#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "engine/scene/Object.hpp"
#include "framework/core/QuorvelFrameworkComponent.hpp"

namespace QuorvelFramework::Runtime {

// The component registry: one instance per exact runtime type of framework component, filled
// by the components themselves as they are created. Lookups are by exact type, so a component
// registered as a derived type is not found under its base. Main thread only, no lock.
//
// Entries are handles, not pointers: a destroyed component reads as absent instead of
// dangling, and a later component of the same type may then take its place (a new scene
// brings new instances; while the first one lives, it stays in place).
class Game {
  public:
    // Add the component under its exact runtime type. A null component, or a second live
    // component of a type already present, is an error line; the first one stays.
    static void RegisterComponent(QuorvelFrameworkComponent* component);

    // The live component of exactly this type, or null (no message) when none registered.
    static QuorvelFrameworkComponent* GetComponent(const std::type_info& type);
    template <class T>
    static T* GetComponent() {
        static_assert(std::is_base_of_v<QuorvelFrameworkComponent, T>);
        return static_cast<T*>(GetComponent(typeid(T)));
    }

    // Call Launcher() on every live registered component, in registration order.
    static void OnLauncher();

  private:
    struct Entry {
        std::type_index type;
        Engine::Ref<QuorvelFrameworkComponent> component;
    };
    static std::vector<Entry>& Entries();
};

}  // namespace QuorvelFramework::Runtime
