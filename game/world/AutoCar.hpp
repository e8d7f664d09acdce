#pragma once

#include <glm/glm.hpp>

#include "engine/assets/FieldCodec.hpp"
#include "engine/scene/Component.hpp"

namespace Engine {
class RigidBody;
}  // namespace Engine

namespace Skarden {

// An authored car that drives itself towards -z, pushed every frame, until the player's car
// hits it: then it is thrown (its locks freed, an explosion at the contact) and pushed along its
// own up from then on. Needs a rigid body on its object. Main thread only.
class AutoCar : public Engine::Component {
  public:
    static const Engine::FieldList<AutoCar>& Fields();

    float Speed = 10.0f;

    bool Hit() const { return m_Hit; }

  protected:
    void OnStart() override;
    void OnFrame() override;
    void OnContactBegin(const Engine::Contact& contact) override;

  private:
    Engine::RigidBody* m_Rigidbody = nullptr;
    glm::vec3 m_Force{0.0f};
    bool m_Hit = false;
};

}  // namespace Skarden
