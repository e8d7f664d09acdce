/*
 * Pushes the car's rigid body with an impulse every frame. The push is fixed in OnStart until a
 * contact tagged "Player" sets m_Hit, and follows the car's current up direction afterwards.
 */
#include "game/world/AutoCar.hpp"

#include "engine/physics/RigidBody.hpp"
#include "engine/scene/Contact.hpp"
#include "engine/scene/SceneObject.hpp"

namespace Skarden {

const Engine::FieldList<AutoCar>& AutoCar::Fields() {
    static const auto fields = Engine::FieldList<AutoCar>().Field("Speed", &AutoCar::Speed);
    return fields;
}

void AutoCar::OnStart() {
    m_Rigidbody = Owner().GetComponent<Engine::RigidBody>();
    // Taken once, so a later change of Speed affects only the push after a hit.
    m_Force = glm::vec3(0.0f, 0.0f, -Speed);
}

void AutoCar::OnFrame() {
    if (m_Rigidbody == nullptr) {
        return;
    }
    m_Rigidbody->AddForce(m_Hit ? Speed * GetTransform().Up() : m_Force,
                          Engine::ForceMode::Impulse);
}

void AutoCar::OnContactBegin(const Engine::Contact& contact) {
    if (m_Rigidbody == nullptr || contact.otherTag != "Player") {
        return;
    }
    m_Rigidbody->SetLocks(Engine::AxisLock::None);
    // A contact without points is treated as being at the car's own position.
    const glm::vec3 at =
        contact.points.empty() ? GetTransform().Position() : contact.points.front();
    m_Rigidbody->AddExplosionForce(1000.0f, at, 4.0f, 3.0f);
    m_Hit = true;
}

}  // namespace Skarden
