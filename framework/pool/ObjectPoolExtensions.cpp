#include "framework/pool/ObjectPoolExtensions.hpp"

#include "engine/scene/SceneObject.hpp"
#include "framework/core/Game.hpp"
#include "framework/core/Log.hpp"
#include "framework/pool/ObjectPoolComponent.hpp"

namespace QuorvelFramework::Runtime {

IObjectPool<Engine::SceneObject>* ObjectPoolExtensions::CreatePool(
    const Engine::SceneObject& templateObject, float autoReleaseTime, std::int32_t capacity) {
    auto* pools = Game::GetComponent<ObjectPoolComponent>();
    if (pools == nullptr) {
        Log::Error("No ObjectPoolComponent is registered; the pool '{0}' is not made.",
                   templateObject.Name());
        return nullptr;
    }
    return pools->CreatePool<Engine::SceneObject>(templateObject.Name(), autoReleaseTime, capacity);
}

}  // namespace QuorvelFramework::Runtime
