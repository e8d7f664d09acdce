#pragma once

#include <cstdint>

#include "framework/pool/IObjectPool.hpp"

namespace Engine {
class SceneObject;
}

namespace QuorvelFramework::Runtime {

class ObjectPoolExtensions {
  public:
    // A pool of scene objects named after the template object, made by the registered pool
    // component; null after an error line when there is none or the name is taken.
    static IObjectPool<Engine::SceneObject>* CreatePool(const Engine::SceneObject& templateObject,
                                                        float autoReleaseTime,
                                                        std::int32_t capacity);
};

}  // namespace QuorvelFramework::Runtime
