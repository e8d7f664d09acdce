/*
 * Owns the pools in a map keyed by full name and passes them the frame's scaled and real steps.
 */
#include "framework/pool/ObjectPoolComponent.hpp"

#include "engine/scene/Scene.hpp"

namespace QuorvelFramework::Runtime {

bool ObjectPoolComponent::Enter(std::unique_ptr<ObjectPoolBase> pool) {
    std::string fullName = pool->FullName();
    if (m_ObjectPools.contains(fullName)) {
        Log::Error("Already exist object pool '{0}'.", fullName);
        // The rejected pool is destroyed with the parameter, so CreatePool must not return its raw
        // pointer.
        return false;
    }
    m_ObjectPools.emplace(std::move(fullName), std::move(pool));
    return true;
}

void ObjectPoolComponent::OnFrame() {
    const Engine::Time& time = GetScene().GetTime();
    for (auto& [name, pool] : m_ObjectPools) {
        pool->Update(time.DeltaTime(), time.UnscaledDeltaTime());
    }
}

}  // namespace QuorvelFramework::Runtime
