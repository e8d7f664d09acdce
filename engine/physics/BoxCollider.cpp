/*
 * Holds a box's size, centre and trigger flag, and passes changes on to the PhysicsWorld that the
 * collider is linked to. OnEnable attaches it to the scene's world when there is one, and until
 * OnDisable detaches it the setters go through Changed() to have the world refresh the box.
 * Without a link the setters only store the value, which the next attach picks up.
 */
#include "engine/physics/BoxCollider.hpp"

#include "engine/physics/PhysicsChecks.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/scene/Scene.hpp"

namespace Engine {

const FieldList<BoxCollider>& BoxCollider::Fields() {
    static const FieldList<BoxCollider> fields =
        FieldList<BoxCollider>()
            .Field("m_Size", &BoxCollider::m_Size)
            .Field("m_Center", &BoxCollider::m_Center)
            .Field("m_IsTrigger", &BoxCollider::m_IsTrigger);
    return fields;
}

void BoxCollider::OnEnable() {
    if (auto* world = GetScene().GetSystem<PhysicsWorld>()) {
        world->Attach(*this);
    }
}

void BoxCollider::OnDisable() {
    if (m_Link.world != nullptr) {
        m_Link.world->Detach(*this);
    }
}

void BoxCollider::Changed() {
    if (m_Link.world != nullptr) {
        m_Link.world->Refresh(*this);
    }
}

void BoxCollider::SetSize(const glm::vec3& size) {
    // A refused vector leaves the old size in force, and the world is not asked to rebuild
    // anything.
    if (!PhysicsChecks::IsFinite(size)) {
        PhysicsChecks::Report(*this, "BoxCollider",
                              "size " + PhysicsChecks::Describe(size) + " is not finite; ignored");
        return;
    }
    m_Size = size;
    Changed();
}

void BoxCollider::SetCenter(const glm::vec3& center) {
    if (!PhysicsChecks::IsFinite(center)) {
        PhysicsChecks::Report(
            *this, "BoxCollider",
            "centre " + PhysicsChecks::Describe(center) + " is not finite; ignored");
        return;
    }
    m_Center = center;
    Changed();
}

void BoxCollider::SetIsTrigger(bool trigger) {
    m_IsTrigger = trigger;
    Changed();
}

}  // namespace Engine
