/*
 * Copies the z of the referenced car into the object's own position on every fixed step, and
 * leaves the object alone while the reference is empty.
 */
#include "game/world/Road.hpp"

#include "engine/scene/Transform.hpp"

namespace Skarden {

const Engine::FieldList<Road>& Road::Fields() {
    static const auto fields = Engine::FieldList<Road>().Field("m_Car", &Road::m_Car);
    return fields;
}

void Road::OnFixedStep() {
    if (const Engine::SceneObject* car = m_Car.Get()) {
        glm::vec3 position = GetTransform().Position();
        position.z = car->GetTransform().Position().z;
        GetTransform().SetPosition(position);
    }
}

}  // namespace Skarden
