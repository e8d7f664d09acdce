#pragma once

#include "engine/assets/FieldCodec.hpp"
#include "engine/physics/PhysicsTypes.hpp"
#include "engine/scene/Component.hpp"

namespace Engine {

class RigidBody;

// A box in its object's frame (scaled with the object). It is part of the nearest RigidBody on
// its object or an ancestor; without one it is a static collider. A trigger pushes nothing and
// reports overlaps instead of contacts; a trigger carried by a body moves with it.
class BoxCollider final : public Component {
  public:
    static const FieldList<BoxCollider>& Fields();

    const glm::vec3& Size() const { return m_Size; }
    // A box that scaling leaves thinner than 0.01 on some axis is an error and is made 0.01.
    void SetSize(const glm::vec3& size);
    const glm::vec3& Center() const { return m_Center; }
    void SetCenter(const glm::vec3& center);
    bool IsTrigger() const { return m_IsTrigger; }
    void SetIsTrigger(bool trigger);
    // The body this collider belongs to, or null for a static collider (or when no physics
    // world runs it).
    RigidBody* AttachedRigidBody() const { return m_Carrier; }

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    friend class PhysicsWorld;

    void Changed();

    glm::vec3 m_Size{1.0f};
    glm::vec3 m_Center{0.0f};
    bool m_IsTrigger = false;

    // Kept by the PhysicsWorld: the carrying body, and the collider's own body when it has one
    // (static colliders and triggers).
    RigidBody* m_Carrier = nullptr;
    BodyLink m_Link;
};

}  // namespace Engine
