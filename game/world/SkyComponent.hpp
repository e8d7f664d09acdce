#pragma once

#include <vector>

#include "engine/assets/FieldCodec.hpp"
#include "engine/physics/RigidBody.hpp"
#include "engine/scene/Object.hpp"
#include "framework/core/QuorvelFrameworkComponent.hpp"

namespace Skarden {

class EnvironmentComponent;

// A layer of clouds around the car: the sky object keeps the car's z, and the clouds (the
// children of its child "Clouds") drift back past it at the car's speed plus the wind,
// wrapping from 100 units behind to 900-999 ahead. Main thread only.
class SkyComponent : public QuorvelFramework::Runtime::QuorvelFrameworkComponent {
  public:
    static const Engine::FieldList<SkyComponent>& Fields();

    // The car's body, whose z the sky keeps and whose speed the clouds drift at (configured).
    Engine::Ref<Engine::RigidBody> m_Follow;
    // The wind (configured; none drifts the clouds only at the car's speed).
    Engine::Ref<EnvironmentComponent> m_Environment;

  protected:
    void OnStart() override;
    void OnFrame() override;

  private:
    // "Clouds", the parent of every cloud.
    Engine::Ref<Engine::SceneObject> m_Layer;
    std::vector<Engine::Ref<Engine::SceneObject>> m_Clouds;
};

}  // namespace Skarden
