/*
 * Both CreatePool overloads reduce their template to a name and pass it to Create, which asks the
 * registered ObjectPoolComponent for a pool of scene objects under that name. Only the name
 * reaches the component, not the template.
 */
#include "framework/pool/ObjectPoolExtensions.hpp"

#include "engine/assets/Template.hpp"
#include "engine/scene/SceneObject.hpp"
#include "framework/core/Game.hpp"
#include "framework/core/Log.hpp"
#include "framework/pool/ObjectPoolComponent.hpp"

namespace QuorvelFramework::Runtime {

IObjectPool<Engine::SceneObject>* ObjectPoolExtensions::CreatePool(
    const Engine::SceneObject& templateObject, float autoReleaseTime, std::int32_t capacity) {
    return Create(templateObject.Name(), autoReleaseTime, capacity);
}

IObjectPool<Engine::SceneObject>* ObjectPoolExtensions::CreatePool(
    const Engine::Template& templateResource, float autoReleaseTime, std::int32_t capacity) {
    // A template whose JSON has no "name" key takes Source() as the pool's name.
    return Create(templateResource.Json().value("name", templateResource.Source()), autoReleaseTime,
                  capacity);
}

IObjectPool<Engine::SceneObject>* ObjectPoolExtensions::Create(const std::string& name,
                                                               float autoReleaseTime,
                                                               std::int32_t capacity) {
    auto* pools = Game::GetComponent<ObjectPoolComponent>();
    if (pools == nullptr) {
        Log::Error("No ObjectPoolComponent is registered; the pool '{0}' is not made.", name);
        return nullptr;
    }
    // A null from the component is passed on as it is, so callers have one result to check.
    return pools->CreatePool<Engine::SceneObject>(name, autoReleaseTime, capacity);
}

}  // namespace QuorvelFramework::Runtime
