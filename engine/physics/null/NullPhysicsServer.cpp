/*
 * Keeps a record for each body in a table and answers questions from it, with no change over time:
 * stepping is empty and the event list stays empty. Setters look the record up by handle and do
 * nothing when there is none; getters then return a neutral value. Velocity, type, sleep and wake
 * calls go through Movable, so they pass over bodies that are neither dynamic nor kinematic. The
 * centre of mass follows the shapes until a caller sets one by hand.
 */
#include "engine/physics/null/NullPhysicsServer.hpp"

#include "engine/physics/BodyTable.hpp"
#include "engine/physics/ShapeMath.hpp"

namespace Engine {

namespace {

// The defaults are what a new body reports until a setter changes them; creation fills in only the
// type and the pose.
struct NullBody {
    BodyType type = BodyType::Static;
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    std::vector<BoxShape> shapes;
    float mass = 1.0f;
    // While true, centerOfMass belongs to the caller and new shapes leave it alone.
    bool customCenterOfMass = false;
    glm::vec3 centerOfMass{0.0f};
    AxisLock locks = AxisLock::None;
    glm::vec3 velocity{0.0f};
    glm::vec3 angularVelocity{0.0f};
    bool sleeping = false;
};

class NullPhysicsServer final : public PhysicsServer {
  public:
    // Gravity is kept only to be read back; no velocity here ever changes because of it.
    void SetGravity(const glm::vec3& gravity) override { m_Gravity = gravity; }
    glm::vec3 Gravity() const override { return m_Gravity; }
    void Step(float) override {}
    void ForgetHistory() override {}
    const std::vector<PhysicsEvent>& Events() const override { return m_NoEvents; }

    BodyHandle BodyCreate(const BodyDesc& desc) override {
        NullBody body;
        body.type = desc.type;
        body.position = desc.position;
        body.rotation = desc.rotation;
        return m_Bodies.Add(std::move(body));
    }
    void BodyDestroy(BodyHandle body) override { m_Bodies.Remove(body); }
    // Both the present and the new type must be dynamic or kinematic. A static body asked to
    // become dynamic stays static, and a dynamic one cannot become static or a trigger. Velocities
    // and the sleep flag carry over.
    void BodySetType(BodyHandle handle, BodyType type) override {
        if (NullBody* body = Movable(handle);
            body != nullptr && (type == BodyType::Dynamic || type == BodyType::Kinematic)) {
            body->type = type;
        }
    }
    // An unknown handle reads as static, the type that Movable also turns away.
    BodyType BodyGetType(BodyHandle handle) const override {
        const NullBody* body = m_Bodies.Find(handle);
        return body != nullptr ? body->type : BodyType::Static;
    }
    // Copies the boxes into the record, so the caller's span need not outlive the call. The
    // centroid is worked out here rather than on reading, so whatever changes the shapes must also
    // refresh it.
    void BodySetShapes(BodyHandle handle, std::span<const BoxShape> shapes) override {
        if (NullBody* body = m_Bodies.Find(handle)) {
            body->shapes.assign(shapes.begin(), shapes.end());
            if (!body->customCenterOfMass) {
                body->centerOfMass = ShapeMath::Centroid(body->shapes);
            }
        }
    }

    // Works on a body of any type and wakes it, but leaves its velocities as they were.
    void BodySetPose(BodyHandle handle, const glm::vec3& position,
                     const glm::quat& rotation) override {
        if (NullBody* body = m_Bodies.Find(handle)) {
            body->position = position;
            body->rotation = rotation;
            body->sleeping = false;
        }
    }
    // The pose is reached at once, not over the next step, and no velocity is derived from the
    // distance. Unlike BodySetPose, it ignores bodies that are not kinematic and leaves the sleep
    // flag alone.
    void BodyMoveKinematic(BodyHandle handle, const glm::vec3& position,
                           const glm::quat& rotation) override {
        if (NullBody* body = m_Bodies.Find(handle);
            body != nullptr && body->type == BodyType::Kinematic) {
            body->position = position;
            body->rotation = rotation;
        }
    }
    glm::vec3 BodyGetPosition(BodyHandle handle) const override {
        const NullBody* body = m_Bodies.Find(handle);
        return body != nullptr ? body->position : glm::vec3(0.0f);
    }
    glm::quat BodyGetRotation(BodyHandle handle) const override {
        const NullBody* body = m_Bodies.Find(handle);
        return body != nullptr ? body->rotation : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    }

    void BodySetMass(BodyHandle handle, float mass) override {
        if (NullBody* body = m_Bodies.Find(handle)) {
            body->mass = mass;
        }
    }
    void BodySetCenterOfMass(BodyHandle handle, const glm::vec3& local) override {
        if (NullBody* body = m_Bodies.Find(handle)) {
            body->customCenterOfMass = true;
            body->centerOfMass = local;
        }
    }
    // Uses the shapes as they are now, so boxes replaced while a custom centre was in force are
    // taken into account.
    void BodyResetCenterOfMass(BodyHandle handle) override {
        if (NullBody* body = m_Bodies.Find(handle)) {
            body->customCenterOfMass = false;
            body->centerOfMass = ShapeMath::Centroid(body->shapes);
        }
    }
    glm::vec3 BodyGetCenterOfMass(BodyHandle handle) const override {
        const NullBody* body = m_Bodies.Find(handle);
        return body != nullptr ? body->centerOfMass : glm::vec3(0.0f);
    }
    // Drag and the gravity switch would act only during a step, so their values are dropped.
    void BodySetDrag(BodyHandle, float, float) override {}
    void BodySetGravityEnabled(BodyHandle, bool) override {}
    void BodySetLocks(BodyHandle handle, AxisLock locks) override {
        if (NullBody* body = m_Bodies.Find(handle)) {
            body->locks = locks;
        }
    }
    // Does not wake the body: a sleeping one takes the new velocity and still reports that it
    // sleeps.
    void BodySetLinearVelocity(BodyHandle handle, const glm::vec3& velocity) override {
        if (NullBody* body = Movable(handle)) {
            body->velocity = velocity;
        }
    }
    glm::vec3 BodyGetLinearVelocity(BodyHandle handle) const override {
        const NullBody* body = m_Bodies.Find(handle);
        return body != nullptr ? body->velocity : glm::vec3(0.0f);
    }
    void BodySetAngularVelocity(BodyHandle handle, const glm::vec3& velocity) override {
        if (NullBody* body = Movable(handle)) {
            body->angularVelocity = velocity;
        }
    }
    glm::vec3 BodyGetAngularVelocity(BodyHandle handle) const override {
        const NullBody* body = m_Bodies.Find(handle);
        return body != nullptr ? body->angularVelocity : glm::vec3(0.0f);
    }
    // The force itself is dropped and the velocity stays the same; waking the body is the only
    // effect, as with the two calls below.
    void BodyApplyForce(BodyHandle handle, const glm::vec3&, ForceMode) override { Wake(handle); }
    void BodyApplyForceAtPosition(BodyHandle handle, const glm::vec3&, const glm::vec3&,
                                  ForceMode) override {
        Wake(handle);
    }
    void BodyApplyTorque(BodyHandle handle, const glm::vec3&, ForceMode) override { Wake(handle); }
    // For an unknown handle the point itself comes back, which a caller measuring the distance
    // sees as zero.
    glm::vec3 BodyClosestPoint(BodyHandle handle, const glm::vec3& point) const override {
        const NullBody* body = m_Bodies.Find(handle);
        return body != nullptr
                   ? ShapeMath::ClosestPoint(body->shapes, body->position, body->rotation, point)
                   : point;
    }

    // Sleeping clears both velocities, and waking does not bring them back.
    void BodySleep(BodyHandle handle) override {
        if (NullBody* body = Movable(handle)) {
            body->sleeping = true;
            body->velocity = glm::vec3(0.0f);
            body->angularVelocity = glm::vec3(0.0f);
        }
    }
    void BodyWakeUp(BodyHandle handle) override { Wake(handle); }
    bool BodyIsSleeping(BodyHandle handle) const override {
        const NullBody* body = m_Bodies.Find(handle);
        return body != nullptr && body->sleeping;
    }

  private:
    // Dynamic and kinematic bodies; static ones and triggers have no motion to keep.
    NullBody* Movable(BodyHandle handle) {
        NullBody* body = m_Bodies.Find(handle);
        return body != nullptr &&
                       (body->type == BodyType::Dynamic || body->type == BodyType::Kinematic)
                   ? body
                   : nullptr;
    }
    void Wake(BodyHandle handle) {
        if (NullBody* body = Movable(handle)) {
            body->sleeping = false;
        }
    }

    BodyTable<NullBody> m_Bodies;
    glm::vec3 m_Gravity = kDefaultGravity;
    // Never filled; it exists so that Events can return a reference that lives as long as the
    // server.
    std::vector<PhysicsEvent> m_NoEvents;
};

}  // namespace

std::unique_ptr<PhysicsServer> CreateNullPhysicsServer() {
    return std::make_unique<NullPhysicsServer>();
}

}  // namespace Engine
