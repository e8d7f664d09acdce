#pragma once

#include <cstdint>
#include <string>

#include "framework/pool/IObjectPool.hpp"

namespace Engine {
class SceneObject;
class Template;
}  // namespace Engine

namespace QuorvelFramework::Runtime {

class ObjectPoolExtensions {
  public:
    // A pool of scene objects named after the template object, made by the registered pool
    // component; null after an error line when there is none or the name is taken.
    static IObjectPool<Engine::SceneObject>* CreatePool(const Engine::SceneObject& templateObject,
                                                        float autoReleaseTime,
                                                        std::int32_t capacity);
    // The same for objects made from a template resource, named after the template's root.
    static IObjectPool<Engine::SceneObject>* CreatePool(const Engine::Template& templateResource,
                                                        float autoReleaseTime,
                                                        std::int32_t capacity);

  private:
    static IObjectPool<Engine::SceneObject>* Create(const std::string& name, float autoReleaseTime,
                                                    std::int32_t capacity);
};

}  // namespace QuorvelFramework::Runtime
