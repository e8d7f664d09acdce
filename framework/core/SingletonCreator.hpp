#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "framework/core/ISingleton.hpp"
#include "framework/core/UtilityText.hpp"

namespace QuorvelFramework::Runtime {

// Builds the instances of Singleton<T>. A singleton class keeps its parameterless constructor
// private or protected and names this class its friend:
//
//     class MarketsManager : public Singleton<MarketsManager> {
//         friend class SingletonCreator;
//         MarketsManager() = default;
//     };
//
// A public parameterless constructor is refused when the program is built (anyone could make
// a second instance). A class that has no parameterless constructor this creator may call
// (none at all, or one it was not made a friend for) builds, and fails on first access with
// the error "Non-Public Constructor() not found! in " and the type's name.
class SingletonCreator {
  public:
    template <class T>
    static std::unique_ptr<T> CreateSingleton() {
        static_assert(std::is_base_of_v<ISingleton, T>, "a singleton derives from Singleton<T>");
        static_assert(!std::is_constructible_v<T>,
                      "a singleton's parameterless constructor must not be public");
        if constexpr (requires { new T(); }) {
            std::unique_ptr<T> instance(new T());
            static_cast<ISingleton&>(*instance).OnSingletonInit();
            return instance;
        } else {
            throw std::runtime_error("Non-Public Constructor() not found! in " +
                                     Utility::Text::GetFullName<T>());
        }
    }
};

}  // namespace QuorvelFramework::Runtime
