/*
 * Runs rigid bodies in a Bullet world behind the PhysicsServer interface and turns Bullet's
 * contact data into begin and end events. Callers hold handles, and a table maps them to records
 * that own the Bullet objects; calls on a handle that finds no record do nothing or return a
 * neutral value. A step applies drag, lets Bullet simulate, puts locked axes back and then
 * compares the touching pairs with those of the step before. Bullet keeps a body's frame at its
 * centre of mass while callers speak of the object's frame, so poses are converted on the way in
 * and out.
 */
#include "engine/physics/bullet/BulletPhysicsServer.hpp"

#include <algorithm>
#include <stdexcept>
#include <tuple>
#include <utility>

#include <btBulletDynamicsCommon.h>

#include "engine/physics/BodyTable.hpp"
#include "engine/physics/ShapeMath.hpp"
#include "engine/physics/bullet/ExactDynamicsWorld.hpp"
#include "engine/physics/bullet/PooledBulletMemory.hpp"

namespace Engine {

namespace {

// A resting car-sized box falls asleep about half a second after it stops moving.
constexpr float kSleepLinearSpeed = 0.2f;
constexpr float kSleepAngularSpeed = 0.2f;
constexpr float kSecondsBeforeSleep = 0.5f;
// A pair begins touching once the bodies are within this gap; it keeps touching until Bullet
// drops the last contact point (beyond its breaking threshold), so resting jitter never
// reports end and begin again.
constexpr float kTouchDistance = 0.005f;
// Bullet's default shape margin, reduced for boxes too thin to hold it.
constexpr float kMargin = 0.04f;

constexpr int kDynamicGroup = btBroadphaseProxy::DefaultFilter;
constexpr int kStaticGroup = btBroadphaseProxy::StaticFilter;
constexpr int kKinematicGroup = btBroadphaseProxy::KinematicFilter;
constexpr int kTriggerGroup = btBroadphaseProxy::SensorTrigger;
constexpr int kAll = btBroadphaseProxy::AllFilter;

btVector3 ToBullet(const glm::vec3& v) {
    return {v.x, v.y, v.z};
}
// Bullet's constructor takes w last and glm's takes it first, so the order changes here and
// changes back in ToGlm.
btQuaternion ToBullet(const glm::quat& q) {
    return {q.x, q.y, q.z, q.w};
}
glm::vec3 ToGlm(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
glm::quat ToGlm(const btQuaternion& q) {
    return {q.w(), q.x(), q.y(), q.z()};
}

// Reads three lock bits from `shift` on, x lowest: 0 for a locked axis and 1 for a free one.
// Moving locks start at bit 0 and turning locks at bit 3, so a value of 2 read with shift 0 gives
// (1, 0, 1).
glm::vec3 LockFactor(AxisLock locks, int shift) {
    auto bits = static_cast<uint32_t>(locks) >> shift;
    return {(bits & 1u) != 0 ? 0.0f : 1.0f, (bits & 2u) != 0 ? 0.0f : 1.0f,
            (bits & 4u) != 0 ? 0.0f : 1.0f};
}

// One body with the settings Bullet doesn't keep in this form. The record owns its Bullet objects
// through pointers, so their addresses stay the same when the record itself is moved.
struct BulletBody {
    BodyType type = BodyType::Static;
    ObjectId owner;
    // Creation order in this server: the order contact events are reported in.
    uint64_t serial = 0;
    // The body this one doesn't collide with, if there is one. It also decides whether a trigger
    // notices static bodies, and is cleared when the carrier is destroyed.
    BodyHandle carrier;
    std::vector<BoxShape> shapes;
    // The body's frame in Bullet sits at the centre of mass; this is where, in the object's frame.
    glm::vec3 centerOfMass{0.0f};
    bool customCenterOfMass = false;
    // Kept for kinematic bodies as well, so that a switch to Dynamic finds the mass again.
    float mass = 1.0f;
    float linearDrag = 0.0f;
    float angularDrag = 0.0f;
    bool gravity = true;
    AxisLock locks = AxisLock::None;
    // The world position of the centre of mass, not of the object, since it is compared with and
    // written to Bullet's frame.
    glm::vec3 lockedPosition{0.0f};
    glm::quat lockedRotation{1.0f, 0.0f, 0.0f, 0.0f};
    // Taken after drag and before the solver runs; a begin event reports its relative velocity
    // from this.
    glm::vec3 velocityBeforeStep{0.0f};
    // Declared so that the body goes first, then the compound, then the boxes it refers to.
    std::vector<std::unique_ptr<btBoxShape>> children;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btRigidBody> body;
};

// Where a body is and what it is, for an order that does not depend on its history.
auto PlaceKey(const BulletBody& record) {
    const btTransform& pose = record.body->getWorldTransform();
    const btVector3& at = pose.getOrigin();
    const btQuaternion turn = pose.getRotation();
    // Only the first box's size takes part; the number of boxes and the mass follow it in the
    // tuple and separate more bodies that share a place.
    const glm::vec3 size = record.shapes.empty() ? glm::vec3(0.0f) : record.shapes[0].halfExtents;
    return std::make_tuple(static_cast<int>(record.type), at.x(), at.y(), at.z(), turn.x(),
                           turn.y(), turn.z(), turn.w(), size.x, size.y, size.z,
                           record.shapes.size(), record.mass);
}

// A touching pair, lower serial first.
struct Touch {
    uint64_t serialA = 0;
    uint64_t serialB = 0;
    BodyHandle a;
    BodyHandle b;
    // A tuple of references, to be used only while this Touch exists.
    auto Key() const { return std::tie(serialA, serialB); }
};

// Between calls the bodies in m_Bodies are also in m_World, and m_Touching is sorted by serial
// pair and names bodies that still exist. Changes to type, shape or centre of mass take the body
// out of the world and add it again, because Bullet fixes the collision group on adding and keeps
// contacts made with the old shape.
class BulletPhysicsServer final : public PhysicsServer {
  public:
    BulletPhysicsServer()
        : m_Configuration(PooledConfiguration()),
          m_Dispatcher(&m_Configuration),
          m_World(&m_Dispatcher, &m_Broadphase, &m_Solver, &m_Configuration) {
        // A global of Bullet, shared by every Bullet world in the process.
        gDeactivationTime = kSecondsBeforeSleep;
        m_World.setGravity(ToBullet(m_Gravity));
        // Static and sleeping bodies keep their bounds; teleports update them one by one.
        m_World.setForceUpdateAllAabbs(false);
    }

    // The table is declared after the world and so is destroyed before it. The bodies have to
    // leave first, or the world's destructor would walk pointers to freed bodies.
    ~BulletPhysicsServer() override {
        m_Bodies.ForEach(
            [this](BodyHandle, BulletBody& record) { m_World.removeRigidBody(record.body.get()); });
    }

    // ---- World ----

    void SetGravity(const glm::vec3& gravity) override {
        m_Gravity = gravity;
        m_World.setGravity(ToBullet(gravity));
        // Bullet passes the new gravity to awake bodies only.
        m_Bodies.ForEach([&](BodyHandle, BulletBody& record) {
            // Bodies with gravity switched off keep the zero gravity they were given.
            if (record.type == BodyType::Dynamic && record.gravity) {
                record.body->setGravity(ToBullet(gravity));
            }
        });
    }
    glm::vec3 Gravity() const override { return m_Gravity; }

    // The order matters: old events give up their point lists before they are cleared, ends left
    // by destroyed bodies go out first, drag comes before the simulation and the locks after it,
    // and touches are collected last, from the final contact data.
    void Step(float seconds) override {
        // Each event's list of points is kept for a later contact: contacts begin all through
        // a round, and their points then take no heap.
        for (PhysicsEvent& event : m_Events) {
            // An event without storage, such as a trigger's, has no list to reuse.
            if (event.points.capacity() > 0) {
                event.points.clear();
                m_SparePoints.push_back(std::move(event.points));
            }
        }
        m_Events.clear();
        // BodyDestroy adds these in the order of its calls; sorting by serial gives the events the
        // order of the bodies instead.
        std::sort(m_Pending.begin(), m_Pending.end(), [](const auto& x, const auto& y) {
            return std::tie(x.first.serialA, x.first.serialB) <
                   std::tie(y.first.serialA, y.first.serialB);
        });
        for (auto& [touch, event] : m_Pending) {
            m_Events.push_back(std::move(event));
        }
        m_Pending.clear();

        m_Bodies.ForEach([seconds](BodyHandle, BulletBody& record) {
            btRigidBody& body = *record.body;
            // Sleeping bodies have no speed to slow. With a drag of 0.5 and a step of 0.02 the
            // divisor is 1.01, so a speed of 10 becomes about 9.9; since it is at least 1, drag
            // can't turn a motion round.
            if (record.type == BodyType::Dynamic && body.isActive()) {
                body.setLinearVelocity(body.getLinearVelocity() /
                                       (1.0f + record.linearDrag * seconds));
                body.setAngularVelocity(body.getAngularVelocity() /
                                        (1.0f + record.angularDrag * seconds));
            }
            // The solver takes away the approach speed of bodies that meet, so it has to be saved
            // here for the events of this step.
            record.velocityBeforeStep = ToGlm(body.getLinearVelocity());
        });
        // With 0 substeps Bullet simulates the given time as one step and carries no remainder
        // over to the next call.
        m_World.stepSimulation(seconds, 0);
        m_Bodies.ForEach([](BodyHandle, BulletBody& record) {
            if (record.type == BodyType::Dynamic && record.body->isActive()) {
                HoldLockedAxes(record);
            }
        });
        CollectTouches();
    }

    const std::vector<PhysicsEvent>& Events() const override { return m_Events; }

    // Makes the next steps depend on where the bodies are and not on how they got there. The
    // bodies leave the world, Bullet's pair and solver state starts over, and they return in an
    // order taken from their poses and shapes, with new serials. The touching pairs survive, so a
    // contact that goes on is not reported as beginning again; their serials are translated
    // instead.
    void ForgetHistory() override {
        // Kept lists (the bodies in the order found, old serials to new), so that forgetting
        // at every round's start takes no heap of ours.
        m_Present.clear();
        m_Bodies.ForEach([&](BodyHandle, BulletBody& record) {
            m_World.removeRigidBody(record.body.get());
            // The table doesn't change in this method, so these pointers hold to its end. The
            // second value is the order found, which settles equal places.
            m_Present.emplace_back(&record, m_Present.size());
        });
        // With no proxy left the broad phase starts over: empty tree, pair ids from zero.
        m_Broadphase.resetPool(&m_Dispatcher);
        m_Solver.reset();
        // By place, equal places in the order found (as a stable sort, without its buffer).
        std::sort(m_Present.begin(), m_Present.end(), [](const auto& x, const auto& y) {
            return std::make_pair(PlaceKey(*x.first), x.second) <
                   std::make_pair(PlaceKey(*y.first), y.second);
        });
        // New serials in the same order, so that events are reported alike too.
        m_Renumbered.clear();
        for (const auto& [record, found] : m_Present) {
            // The counter goes on from the old numbers, so new serials don't collide with those
            // still held by touches and waiting events.
            const std::uint64_t serial = ++m_Serial;
            m_Renumbered.emplace_back(record->serial, serial);
            record->serial = serial;
            if (record->type == BodyType::Dynamic) {
                // Asleep or not depends on how long a body has rested; awake it is the same.
                record->body->forceActivationState(ACTIVE_TAG);
                record->body->setDeactivationTime(0.0f);
            }
            AddToWorld(*record);
        }
        // Filled in order of place, but the lookup below searches by old serial.
        std::sort(m_Renumbered.begin(), m_Renumbered.end());
        const auto renumbered = [this](std::uint64_t serial) -> const std::uint64_t* {
            // New serials start at 1, so the pair (serial, 0) sorts just before the entry for that
            // old serial, and lower_bound lands on it if it exists.
            const auto it = std::lower_bound(m_Renumbered.begin(), m_Renumbered.end(),
                                             std::make_pair(serial, std::uint64_t{0}));
            return it != m_Renumbered.end() && it->first == serial ? &it->second : nullptr;
        };
        // Both serials are looked up before either is changed. If old 4 became 11 and old 7 became
        // 10, the pair (4, 7) turns into (11, 10) and is swapped to (10, 11), handles included,
        // because a Touch keeps the lower serial first.
        auto renumber = [&](Touch& touch) {
            const std::uint64_t* a = renumbered(touch.serialA);
            const std::uint64_t* b = renumbered(touch.serialB);
            if (a == nullptr || b == nullptr) {
                throw std::out_of_range("a touching pair names a body that is not there");
            }
            touch.serialA = *a;
            touch.serialB = *b;
            if (touch.serialB < touch.serialA) {
                std::swap(touch.serialA, touch.serialB);
                std::swap(touch.a, touch.b);
            }
        };
        for (Touch& touch : m_Touching) {
            renumber(touch);
        }
        // CollectTouches walks this list in step with a sorted one, so the new serials need a new
        // sort.
        std::sort(m_Touching.begin(), m_Touching.end(),
                  [](const Touch& x, const Touch& y) { return x.Key() < y.Key(); });
        // Pairs broken by BodyDestroy name a body that is gone; their serials stay as they were.
        for (auto& [touch, event] : m_Pending) {
            if (renumbered(touch.serialA) != nullptr && renumbered(touch.serialB) != nullptr) {
                renumber(touch);
            }
        }
    }

    // ---- Bodies ----

    BodyHandle BodyCreate(const BodyDesc& desc) override {
        BulletBody record;
        record.type = desc.type;
        record.owner = desc.owner;
        record.serial = ++m_Serial;
        record.carrier = desc.carrier;
        // Bullet needs a shape from the start, so a new body holds an empty compound until
        // BodySetShapes. The argument false leaves out the compound's own bounds tree.
        record.shape = std::make_unique<btCompoundShape>(false);
        // No motion state is given: poses are read from and written to the body itself. The zero
        // mass is a placeholder until ApplyMass.
        btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, record.shape.get());
        record.body = std::make_unique<btRigidBody>(info);
        btRigidBody& body = *record.body;
        body.setSleepingThresholds(kSleepLinearSpeed, kSleepAngularSpeed);
        body.setWorldTransform(btTransform(ToBullet(desc.rotation), ToBullet(desc.position)));
        // Bullet derives the velocity of kinematic bodies from the difference between these two
        // transforms; left apart, the first step would see a jump from the origin.
        body.setInterpolationWorldTransform(body.getWorldTransform());
        // Back to the scene object; generational, so it never dangles.
        body.setUserIndex(static_cast<int>(desc.owner.index));
        body.setUserIndex2(static_cast<int>(desc.owner.generation));
        // The type comes first, because ApplyMass keeps the collision flags it finds on bodies
        // that aren't dynamic.
        ApplyType(record);
        ApplyMass(record);
        // The centre of mass is still the object's origin here, so the object's pose and Bullet's
        // frame are the same.
        record.lockedPosition = desc.position;
        record.lockedRotation = desc.rotation;

        BodyHandle handle = m_Bodies.Add(std::move(record));
        BulletBody& added = *m_Bodies.Find(handle);
        // Lets CollectTouches get from a Bullet body in a manifold back to its record.
        added.body->setUserIndex3(static_cast<int>(handle.index));
        if (const BulletBody* carrier = m_Bodies.Find(desc.carrier)) {
            // A trigger or collider overlapping the body that carries it must not count as
            // touching it.
            added.body->setIgnoreCollisionCheck(carrier->body.get(), true);
        } else {
            // A carrier that isn't there counts as none; otherwise AddToWorld would take a fixed
            // trigger for a carried one.
            added.carrier = {};
        }
        // Last, since the group and mask depend on the type and the carrier settled above.
        AddToWorld(added);
        return handle;
    }

    // The pairs this body was part of end here, but their events wait in m_Pending for the next
    // step. The record is removed at the very end, because the events need its owner and velocity
    // and other bodies may still point to its Bullet body.
    void BodyDestroy(BodyHandle handle) override {
        BulletBody* record = m_Bodies.Find(handle);
        if (record == nullptr) {
            return;
        }
        m_World.removeRigidBody(record->body.get());
        m_Bodies.ForEach([&](BodyHandle, BulletBody& other) {
            if (other.carrier == handle) {
                // Bullet keeps a plain pointer to the ignored body, which would outlive it.
                other.body->setIgnoreCollisionCheck(record->body.get(), false);
                other.carrier = {};
            }
        });
        // Taking the pair out also keeps CollectTouches from looking up a body that is gone. The
        // remaining pairs stay in order.
        std::erase_if(m_Touching, [&](const Touch& touch) {
            if (touch.a != handle && touch.b != handle) {
                return false;
            }
            const BulletBody& a = *m_Bodies.Find(touch.a);
            const BulletBody& b = *m_Bodies.Find(touch.b);
            PhysicsEvent event = MakeEvent(a, b, touch, /*begin=*/false);
            event.relativeVelocity =
                ToGlm(a.body->getLinearVelocity() - b.body->getLinearVelocity());
            m_Pending.emplace_back(touch, std::move(event));
            return true;
        });
        m_Bodies.Remove(handle);
    }

    // Switches between Dynamic and Kinematic and ignores any other change. The body starts its new
    // type at rest, and neighbours are woken because a body they rested on may now behave
    // differently.
    void BodySetType(BodyHandle handle, BodyType type) override {
        BulletBody* record = m_Bodies.Find(handle);
        if (record == nullptr || record->type == type || !IsMovable(type) ||
            !IsMovable(record->type)) {
            return;
        }
        m_World.removeRigidBody(record->body.get());
        record->type = type;
        record->body->setLinearVelocity(btVector3(0, 0, 0));
        record->body->setAngularVelocity(btVector3(0, 0, 0));
        // Without this a body turned kinematic could get a velocity from an older pose.
        record->body->setInterpolationWorldTransform(record->body->getWorldTransform());
        ApplyType(*record);
        ApplyMass(*record);
        AddToWorld(*record);
        WakeTouching(handle);
    }

    BodyType BodyGetType(BodyHandle handle) const override {
        const BulletBody* record = m_Bodies.Find(handle);
        return record != nullptr ? record->type : BodyType::Static;
    }

    void BodySetShapes(BodyHandle handle, std::span<const BoxShape> shapes) override {
        BulletBody* record = m_Bodies.Find(handle);
        if (record == nullptr) {
            return;
        }
        record->shapes.assign(shapes.begin(), shapes.end());
        // A centre chosen by code survives new boxes; otherwise it moves to their centroid.
        Rebuild(handle, *record,
                record->customCenterOfMass ? record->centerOfMass
                                           : ShapeMath::Centroid(record->shapes));
    }

    // ---- Pose ----

    void BodySetPose(BodyHandle handle, const glm::vec3& position,
                     const glm::quat& rotation) override {
        BulletBody* record = m_Bodies.Find(handle);
        if (record == nullptr) {
            return;
        }
        btTransform frame = FrameOf(*record, position, rotation);
        record->body->setWorldTransform(frame);
        // Set along with the pose, so that a teleported kinematic body doesn't push with the speed
        // of the jump.
        record->body->setInterpolationWorldTransform(frame);
        // The world refreshes bounds for active bodies only, so a static one would be looked for
        // at its old place.
        m_World.updateSingleAabb(record->body.get());
        if (record->type == BodyType::Dynamic) {
            record->body->activate(true);
        }
        // A teleport moves the place that locked axes are held at; otherwise the next step would
        // pull the body back.
        ResetLockedPose(*record);
    }

    void BodyMoveKinematic(BodyHandle handle, const glm::vec3& position,
                           const glm::quat& rotation) override {
        BulletBody* record = m_Bodies.Find(handle);
        if (record != nullptr && record->type == BodyType::Kinematic) {
            // Bullet derives the velocity it pushes with from the last step's pose to this one.
            record->body->setWorldTransform(FrameOf(*record, position, rotation));
        }
    }

    glm::vec3 BodyGetPosition(BodyHandle handle) const override {
        const BulletBody* record = m_Bodies.Find(handle);
        if (record == nullptr) {
            return glm::vec3(0.0f);
        }
        const btTransform& frame = record->body->getWorldTransform();
        // Undoes FrameOf: the turned centre of mass is taken off again. With a frame at y = 3, no
        // turn and a centre of (0, 1, 0), the object is at y = 2.
        return ToGlm(frame.getOrigin()) - ToGlm(frame.getRotation()) * record->centerOfMass;
    }

    glm::quat BodyGetRotation(BodyHandle handle) const override {
        const BulletBody* record = m_Bodies.Find(handle);
        return record != nullptr ? ToGlm(record->body->getWorldTransform().getRotation())
                                 : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    }

    // ---- Mass and motion ----

    void BodySetMass(BodyHandle handle, float mass) override {
        if (BulletBody* record = m_Bodies.Find(handle)) {
            record->mass = mass;
            // The inertia grows with the mass, so both are set together. On a kinematic body the
            // new mass is just stored.
            ApplyMass(*record);
        }
    }

    void BodySetCenterOfMass(BodyHandle handle, const glm::vec3& local) override {
        if (BulletBody* record = m_Bodies.Find(handle)) {
            record->customCenterOfMass = true;
            // The new centre goes in as an argument because Rebuild still needs the old one to
            // find the object's pose.
            Rebuild(handle, *record, local);
        }
    }

    void BodyResetCenterOfMass(BodyHandle handle) override {
        if (BulletBody* record = m_Bodies.Find(handle)) {
            record->customCenterOfMass = false;
            Rebuild(handle, *record, ShapeMath::Centroid(record->shapes));
        }
    }

    glm::vec3 BodyGetCenterOfMass(BodyHandle handle) const override {
        const BulletBody* record = m_Bodies.Find(handle);
        return record != nullptr ? record->centerOfMass : glm::vec3(0.0f);
    }

    // Stored only: Step applies the drag itself in place of Bullet's damping.
    void BodySetDrag(BodyHandle handle, float linear, float angular) override {
        if (BulletBody* record = m_Bodies.Find(handle)) {
            record->linearDrag = linear;
            record->angularDrag = angular;
        }
    }

    void BodySetGravityEnabled(BodyHandle handle, bool enabled) override {
        BulletBody* record = m_Bodies.Find(handle);
        if (record == nullptr) {
            return;
        }
        record->gravity = enabled;
        btRigidBody& body = *record->body;
        // Bullet hands out the world's gravity again whenever a body is added, as Rebuild does, so
        // the zero set below would not last without the flag.
        body.setFlags(enabled ? body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY
                              : body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(enabled ? ToBullet(m_Gravity) : btVector3(0, 0, 0));
        if (record->type == BodyType::Dynamic) {
            // A body at rest in the air or on a support has to notice the change.
            body.activate(true);
        }
    }

    void BodySetLocks(BodyHandle handle, AxisLock locks) override {
        BulletBody* record = m_Bodies.Find(handle);
        if (record == nullptr) {
            return;
        }
        record->locks = locks;
        // The factors hold off the solver's impulses; HoldLockedAxes then corrects what remains.
        record->body->setLinearFactor(ToBullet(LockFactor(locks, 0)));
        record->body->setAngularFactor(ToBullet(LockFactor(locks, 3)));
        // The present pose is stored first, so the call after it leaves the position alone and
        // takes out the speed along axes just locked.
        ResetLockedPose(*record);
        HoldLockedAxes(*record);
    }

    void BodySetLinearVelocity(BodyHandle handle, const glm::vec3& velocity) override {
        if (BulletBody* record = Dynamic(handle)) {
            record->body->setLinearVelocity(ToBullet(velocity * LockFactor(record->locks, 0)));
            // Setting a zero velocity leaves a sleeping body asleep.
            WakeIfMoving(*record, velocity);
        }
    }

    glm::vec3 BodyGetLinearVelocity(BodyHandle handle) const override {
        const BulletBody* record = m_Bodies.Find(handle);
        return record != nullptr ? ToGlm(record->body->getLinearVelocity()) : glm::vec3(0.0f);
    }

    void BodySetAngularVelocity(BodyHandle handle, const glm::vec3& velocity) override {
        if (BulletBody* record = Dynamic(handle)) {
            record->body->setAngularVelocity(ToBullet(velocity * LockFactor(record->locks, 3)));
            WakeIfMoving(*record, velocity);
        }
    }

    glm::vec3 BodyGetAngularVelocity(BodyHandle handle) const override {
        const BulletBody* record = m_Bodies.Find(handle);
        return record != nullptr ? ToGlm(record->body->getAngularVelocity()) : glm::vec3(0.0f);
    }

    void BodyApplyForce(BodyHandle handle, const glm::vec3& force, ForceMode mode) override {
        BulletBody* record = Dynamic(handle);
        if (record == nullptr) {
            return;
        }
        btRigidBody& body = *record->body;
        // Bullet doesn't move sleeping bodies, so a push has to wake them.
        body.activate(true);
        btVector3 value = ToBullet(force);
        switch (mode) {
            case ForceMode::Force:
                body.applyCentralForce(value);
                break;
            case ForceMode::Acceleration:
                // Bullet divides by the mass, so multiplying first cancels it: an acceleration of
                // 3 on a mass of 4 is a force of 12.
                body.applyCentralForce(value * record->mass);
                break;
            case ForceMode::Impulse:
                // An impulse changes the velocity at once, while the forces above add up until the
                // next step.
                body.applyCentralImpulse(value);
                break;
            case ForceMode::VelocityChange:
                // The mass cancels here as well: a change of 2 on a mass of 4 is an impulse of 8.
                body.applyCentralImpulse(value * record->mass);
                break;
        }
    }

    void BodyApplyForceAtPosition(BodyHandle handle, const glm::vec3& force, const glm::vec3& point,
                                  ForceMode mode) override {
        const BulletBody* record = Dynamic(handle);
        if (record == nullptr) {
            return;
        }
        // From the centre of mass to the point, both in world space. A lever of (1, 0, 0) with a
        // force of (0, 10, 0) gives a torque of (0, 0, 10); a point at the centre gives none.
        glm::vec3 lever = point - ToGlm(record->body->getCenterOfMassPosition());
        BodyApplyForce(handle, force, mode);
        BodyApplyTorque(handle, glm::cross(lever, force), mode);
    }

    void BodyApplyTorque(BodyHandle handle, const glm::vec3& torque, ForceMode mode) override {
        BulletBody* record = Dynamic(handle);
        if (record == nullptr) {
            return;
        }
        btRigidBody& body = *record->body;
        body.activate(true);
        btVector3 value = ToBullet(torque);
        switch (mode) {
            case ForceMode::Force:
                body.applyTorque(value);
                break;
            case ForceMode::Impulse:
                body.applyTorqueImpulse(value);
                break;
            case ForceMode::Acceleration:
                // The torque that gives this angular acceleration: the world inertia times it.
                body.applyTorque(body.getInvInertiaTensorWorld().inverse() * value);
                break;
            case ForceMode::VelocityChange:
                // Written straight to the velocity, so the inertia plays no part; the factor keeps
                // locked axes from turning.
                body.setAngularVelocity(body.getAngularVelocity() +
                                        value * body.getAngularFactor());
                break;
        }
    }

    glm::vec3 BodyClosestPoint(BodyHandle handle, const glm::vec3& point) const override {
        const BulletBody* record = m_Bodies.Find(handle);
        if (record == nullptr) {
            // For a body that isn't there the distance to the point comes out as 0.
            return point;
        }
        // The boxes are stored in the object's frame, so the object's pose is passed and not
        // Bullet's.
        return ShapeMath::ClosestPoint(record->shapes, BodyGetPosition(handle),
                                       BodyGetRotation(handle), point);
    }

    // ---- Sleep ----

    void BodySleep(BodyHandle handle) override {
        if (BulletBody* record = Dynamic(handle)) {
            btRigidBody& body = *record->body;
            body.setLinearVelocity(btVector3(0, 0, 0));
            body.setAngularVelocity(btVector3(0, 0, 0));
            // Forces gathered before the call would otherwise act once the body wakes.
            body.clearForces();
            body.setActivationState(ISLAND_SLEEPING);
        }
    }

    void BodyWakeUp(BodyHandle handle) override {
        if (BulletBody* record = Dynamic(handle)) {
            record->body->activate(true);
        }
    }

    bool BodyIsSleeping(BodyHandle handle) const override {
        const BulletBody* record = m_Bodies.Find(handle);
        // A body Bullet has marked as wanting to sleep still counts as awake.
        return record != nullptr && record->type == BodyType::Dynamic &&
               record->body->getActivationState() == ISLAND_SLEEPING;
    }

  private:
    static bool IsMovable(BodyType type) {
        return type == BodyType::Dynamic || type == BodyType::Kinematic;
    }

    // The lookup for calls that make sense only on dynamic bodies: null both for a missing body
    // and for one of another type, so callers need a single test.
    BulletBody* Dynamic(BodyHandle handle) {
        BulletBody* record = m_Bodies.Find(handle);
        return record != nullptr && record->type == BodyType::Dynamic ? record : nullptr;
    }

    // The object's pose as Bullet's frame at the centre of mass. An object at (0, 2, 0), turned
    // 90° about Y with its centre at (0, 0, 1), gets a frame at (1, 2, 0).
    static btTransform FrameOf(const BulletBody& record, const glm::vec3& position,
                               const glm::quat& rotation) {
        return btTransform(ToBullet(rotation), ToBullet(position + rotation * record.centerOfMass));
    }

    static void WakeIfMoving(BulletBody& record, const glm::vec3& velocity) {
        if (velocity != glm::vec3(0.0f)) {
            record.body->activate(true);
        }
    }

    static void ResetLockedPose(BulletBody& record) {
        const btTransform& frame = record.body->getWorldTransform();
        record.lockedPosition = ToGlm(frame.getOrigin());
        record.lockedRotation = ToGlm(frame.getRotation());
    }

    // Bullet's factors keep impulses off locked axes, but contacts and rounding still creep in;
    // put locked axes back to their exact values.
    static void HoldLockedAxes(BulletBody& record) {
        if (record.locks == AxisLock::None) {
            return;
        }
        btRigidBody& body = *record.body;
        btTransform frame = body.getWorldTransform();
        glm::vec3 position = ToGlm(frame.getOrigin());
        glm::vec3 velocity = ToGlm(body.getLinearVelocity());
        glm::vec3 angular = ToGlm(body.getAngularVelocity());
        // In both vectors 0 means locked and 1 means free, which makes the exact comparison with 0
        // below sound.
        glm::vec3 free = LockFactor(record.locks, 0);
        glm::vec3 turnable = LockFactor(record.locks, 3);
        for (int axis = 0; axis < 3; ++axis) {
            if (free[axis] == 0.0f) {
                position[axis] = record.lockedPosition[axis];
                velocity[axis] = 0.0f;
            }
            if (turnable[axis] == 0.0f) {
                angular[axis] = 0.0f;
            }
        }
        frame.setOrigin(ToBullet(position));
        // The angular velocity above is cleared axis by axis, but the stored rotation is put back
        // as a whole.
        if (HasLock(record.locks, AxisLock::Rotation)) {
            frame.setRotation(ToBullet(record.lockedRotation));
        }
        body.setWorldTransform(frame);
        body.setInterpolationWorldTransform(frame);
        body.setLinearVelocity(ToBullet(velocity));
        body.setAngularVelocity(ToBullet(angular));
    }

    void ApplyType(BulletBody& record) {
        btRigidBody& body = *record.body;
        // The three flags that tell the types apart are cleared first, so nothing of the former
        // type stays behind when BodySetType calls this.
        int flags = body.getCollisionFlags() &
                    ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT |
                      btCollisionObject::CF_NO_CONTACT_RESPONSE);
        switch (record.type) {
            case BodyType::Static:
                flags |= btCollisionObject::CF_STATIC_OBJECT;
                break;
            case BodyType::Dynamic:
                break;
            case BodyType::Kinematic:
                flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
                break;
            case BodyType::Trigger:
                // Moved by code like a kinematic body, and with contacts that are found but push
                // nothing.
                flags |= btCollisionObject::CF_KINEMATIC_OBJECT |
                         btCollisionObject::CF_NO_CONTACT_RESPONSE;
                break;
        }
        body.setCollisionFlags(flags);
        // Bodies moved by code must not fall asleep: Bullet refreshes the bounds of active bodies,
        // and a pair of inactive ones isn't checked for contact.
        bool movedByCode = record.type == BodyType::Kinematic || record.type == BodyType::Trigger;
        body.forceActivationState(movedByCode ? DISABLE_DEACTIVATION : ACTIVE_TAG);
    }

    // Needs the type's flags, the boxes and the centre of mass to be final, since the inertia is
    // worked out from the last two.
    static void ApplyMass(BulletBody& record) {
        btRigidBody& body = *record.body;
        if (record.type != BodyType::Dynamic) {
            // Zero mass marks a body static in Bullet; kinematic bodies and triggers must not be.
            int flags = body.getCollisionFlags();
            body.setMassProps(0.0f, btVector3(0, 0, 0));
            // Puts back the flags from before the call, without the static mark that a zero mass
            // adds.
            body.setCollisionFlags(flags);
        } else {
            glm::vec3 inertia = ShapeMath::Inertia(record.shapes, record.centerOfMass, record.mass);
            body.setMassProps(record.mass, ToBullet(inertia));
        }
        // Bullet keeps the world inertia apart from the mass; it has to follow the new values and
        // the present rotation.
        body.updateInertiaTensor();
    }

    void AddToWorld(BulletBody& record) {
        int group = kStaticGroup;
        // kAll has every bit set, so each ^ takes one group out. Bullet pairs two bodies when each
        // one's mask holds the other's group: static and kinematic bodies meet dynamic ones and
        // triggers, but not each other.
        int mask = kAll ^ kStaticGroup ^ kKinematicGroup;
        switch (record.type) {
            case BodyType::Static:
                break;
            case BodyType::Dynamic:
                group = kDynamicGroup;
                mask = kAll;
                break;
            case BodyType::Kinematic:
                group = kKinematicGroup;
                break;
            case BodyType::Trigger:
                group = kTriggerGroup;
                // A trigger on a moving body notices the ground; a fixed one only what moves.
                mask = record.carrier.Valid() ? kAll ^ kTriggerGroup
                                              : kAll ^ kTriggerGroup ^ kStaticGroup;
                break;
        }
        // Bullet gives the world's gravity to every body added without the opt-out flag.
        m_World.addRigidBody(record.body.get(), group, mask);
    }

    // New boxes or a new centre of mass: the object keeps its pose, Bullet gets a new shape.
    void Rebuild(BodyHandle handle, BulletBody& record, const glm::vec3& centerOfMass) {
        // Read before the centre changes, because BodyGetPosition subtracts the stored one. Along
        // one axis without a turn, a frame at 5 with an old centre of 1 means an object at 4; a
        // new centre of 3 then puts the frame at 7.
        glm::vec3 position = BodyGetPosition(handle);
        glm::quat rotation = BodyGetRotation(handle);
        // The world must let go of the body before its boxes are freed two lines below, while the
        // old compound still points to them.
        m_World.removeRigidBody(record.body.get());
        record.centerOfMass = centerOfMass;
        record.children.clear();
        // One unturned box around the centre of mass matches Bullet's frame exactly and needs no
        // compound. Any other set, an empty one included, goes into a compound with the boxes
        // shifted by the centre.
        const bool single = record.shapes.size() == 1 &&
                            record.shapes[0].position == centerOfMass &&
                            record.shapes[0].rotation == glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
        std::unique_ptr<btCollisionShape> shape;
        if (single) {
            shape = MakeBox(record.shapes[0].halfExtents);
        } else {
            auto compound = std::make_unique<btCompoundShape>(false);
            for (const BoxShape& box : record.shapes) {
                record.children.push_back(MakeBox(box.halfExtents));
                compound->addChildShape(
                    btTransform(ToBullet(box.rotation), ToBullet(box.position - centerOfMass)),
                    record.children.back().get());
            }
            shape = std::move(compound);
        }
        // The body takes the new shape before the next line frees the old one.
        record.body->setCollisionShape(shape.get());
        record.shape = std::move(shape);
        btTransform frame = FrameOf(record, position, rotation);
        record.body->setWorldTransform(frame);
        record.body->setInterpolationWorldTransform(frame);
        // Before adding, so that the body enters the world with the mass and inertia of its new
        // boxes.
        ApplyMass(record);
        AddToWorld(record);
        // The locked position is that of the centre of mass, which has just moved within the
        // object.
        ResetLockedPose(record);
        if (record.type == BodyType::Dynamic) {
            record.body->activate(true);
        }
        WakeTouching(handle);
    }

    static std::unique_ptr<btBoxShape> MakeBox(const glm::vec3& halfExtents) {
        auto box = std::make_unique<btBoxShape>(ToBullet(halfExtents));
        float thinnest = std::min({halfExtents.x, halfExtents.y, halfExtents.z});
        // Half the thinnest half extent caps the margin: 0.05 gives 0.025, while anything from
        // 0.08 up gets the full 0.04.
        box->setMargin(std::min(kMargin, 0.5f * thinnest));
        return box;
    }

    // Removing a body from Bullet drops its contacts; bodies resting on it must look again.
    void WakeTouching(BodyHandle handle) {
        for (const Touch& touch : m_Touching) {
            if (touch.a == handle || touch.b == handle) {
                // Waking both sides saves finding out which one is the neighbour; Dynamic() skips
                // those that can't sleep.
                for (BodyHandle side : {touch.a, touch.b}) {
                    if (BulletBody* record = Dynamic(side)) {
                        record->body->activate(true);
                    }
                }
            }
        }
    }

    PhysicsEvent MakeEvent(const BulletBody& a, const BulletBody& b, const Touch& touch,
                           bool begin) const {
        // One trigger is enough to make the pair a trigger pair.
        bool trigger = a.type == BodyType::Trigger || b.type == BodyType::Trigger;
        PhysicsEvent event;
        event.type = trigger
                         ? (begin ? PhysicsEventType::TriggerEnter : PhysicsEventType::TriggerExit)
                         : (begin ? PhysicsEventType::ContactBegin : PhysicsEventType::ContactEnd);
        event.bodyA = touch.a;
        event.bodyB = touch.b;
        event.ownerA = a.owner;
        event.ownerB = b.owner;
        return event;
    }

    // Compare the pairs Bullet has contact points for with the pairs that touched before.
    void CollectTouches() {
        // First one candidate per manifold with contact points, sorted by serial pair, then a
        // merge with m_Touching, which has the same order. With (1, 2) and (3, 4) touching before
        // and candidates (1, 2) and (2, 5), the first goes on, (2, 5) begins if it is close enough
        // and (3, 4) ends, in that order.
        m_Candidates.clear();
        for (int i = 0; i < m_Dispatcher.getNumManifolds(); ++i) {
            const btPersistentManifold* manifold = m_Dispatcher.getManifoldByIndexInternal(i);
            // Bullet also keeps manifolds for pairs whose bounds overlap without contact.
            if (manifold->getNumContacts() == 0) {
                continue;
            }
            BodyHandle a =
                m_Bodies.HandleAt(static_cast<uint32_t>(manifold->getBody0()->getUserIndex3()));
            BodyHandle b =
                m_Bodies.HandleAt(static_cast<uint32_t>(manifold->getBody1()->getUserIndex3()));
            const BulletBody* recordA = m_Bodies.Find(a);
            const BulletBody* recordB = m_Bodies.Find(b);
            if (recordA == nullptr || recordB == nullptr) {
                continue;
            }
            // Bullet may list the two bodies either way round; the lower serial goes first so that
            // a pair has one key.
            if (recordA->serial > recordB->serial) {
                std::swap(a, b);
                std::swap(recordA, recordB);
            }
            // Distances are gaps between the surfaces, negative where the bodies overlap, so the
            // smallest is the closest contact.
            float nearest = manifold->getContactPoint(0).getDistance();
            for (int p = 1; p < manifold->getNumContacts(); ++p) {
                nearest = std::min(nearest, manifold->getContactPoint(p).getDistance());
            }
            m_Candidates.push_back({{recordA->serial, recordB->serial, a, b}, nearest, i});
        }
        // Puts the manifolds of one pair next to each other; the index settles their order, so the
        // points of an event come in a fixed order too.
        std::sort(m_Candidates.begin(), m_Candidates.end(),
                  [](const Candidate& x, const Candidate& y) {
                      return std::tie(x.touch.serialA, x.touch.serialB, x.manifold) <
                             std::tie(y.touch.serialA, y.touch.serialB, y.manifold);
                  });

        m_NextTouching.clear();
        std::size_t before = 0;
        std::size_t i = 0;
        while (i < m_Candidates.size() || before < m_Touching.size()) {
            // The old pair is next when the candidates have run out or its key is the lower one:
            // then no candidate can match it any more.
            if (i == m_Candidates.size() ||
                (before < m_Touching.size() &&
                 m_Touching[before].Key() < m_Candidates[i].touch.Key())) {
                // Touched before, no contact points now.
                const Touch& touch = m_Touching[before++];
                const BulletBody& a = *m_Bodies.Find(touch.a);
                const BulletBody& b = *m_Bodies.Find(touch.b);
                PhysicsEvent event = MakeEvent(a, b, touch, false);
                // The velocities after the step, unlike a begin event, which uses those before it.
                event.relativeVelocity =
                    ToGlm(a.body->getLinearVelocity() - b.body->getLinearVelocity());
                m_Events.push_back(std::move(event));
                continue;
            }
            // All manifolds of one pair (a compound has one per box).
            std::size_t end = i;
            float nearest = m_Candidates[i].nearest;
            while (end < m_Candidates.size() &&
                   m_Candidates[end].touch.Key() == m_Candidates[i].touch.Key()) {
                nearest = std::min(nearest, m_Candidates[end].nearest);
                ++end;
            }
            const Touch& touch = m_Candidates[i].touch;
            // Old pairs with a lower key have been used up above, so only the front one can match.
            bool touchedBefore =
                before < m_Touching.size() && m_Touching[before].Key() == touch.Key();
            // No distance test for a pair that touched before: at a gap of 0.01 it goes on, while
            // a new pair at that gap is neither reported nor remembered and is looked at again in
            // the next step.
            if (touchedBefore) {
                ++before;
                m_NextTouching.push_back(touch);
            } else if (nearest <= kTouchDistance) {
                m_NextTouching.push_back(touch);
                m_Events.push_back(BeginEvent(touch, i, end));
            }
            i = end;
        }
        // A swap keeps the storage of both lists for the next step.
        m_Touching.swap(m_NextTouching);
    }

    PhysicsEvent BeginEvent(const Touch& touch, std::size_t first, std::size_t end) {
        const BulletBody& a = *m_Bodies.Find(touch.a);
        const BulletBody& b = *m_Bodies.Find(touch.b);
        PhysicsEvent event = MakeEvent(a, b, touch, true);
        // After the step the solver has already changed the speeds, so they would no longer show
        // how hard the bodies met.
        event.relativeVelocity = a.velocityBeforeStep - b.velocityBeforeStep;
        if (event.type == PhysicsEventType::ContactBegin) {
            if (!m_SparePoints.empty()) {
                // Spare lists were emptied in Step and bring just their storage with them.
                event.points = std::move(m_SparePoints.back());
                m_SparePoints.pop_back();
            }
            // The range covers every manifold of the pair. The indices still hold, because nothing
            // has changed the dispatcher since they were collected.
            for (std::size_t c = first; c < end; ++c) {
                const btPersistentManifold* manifold =
                    m_Dispatcher.getManifoldByIndexInternal(m_Candidates[c].manifold);
                for (int p = 0; p < manifold->getNumContacts(); ++p) {
                    const btManifoldPoint& point = manifold->getContactPoint(p);
                    // The two surfaces report slightly different places, and the event gets the
                    // point halfway between them.
                    event.points.push_back(
                        ToGlm((point.getPositionWorldOnA() + point.getPositionWorldOnB()) * 0.5f));
                }
            }
        }
        return event;
    }

    // Bullet's memory is pooled before the first of its objects is made.
    static btDefaultCollisionConstructionInfo PooledConfiguration() {
        UsePooledBulletMemory();
        return {};
    }

    // One manifold with contact points. The index refers to the dispatcher's present list, so it
    // means something only within one CollectTouches call.
    struct Candidate {
        Touch touch;
        float nearest = 0.0f;
        int manifold = 0;
    };

    // The order of these five matters: the world is built from pointers to the four before it and,
    // being last, is destroyed first.
    btDefaultCollisionConfiguration m_Configuration;
    btCollisionDispatcher m_Dispatcher;
    btDbvtBroadphase m_Broadphase;
    ExactSolver m_Solver;
    ExactDynamicsWorld m_World;
    glm::vec3 m_Gravity = kDefaultGravity;
    // The last serial given out. The first body gets 1, so 0 is free for the search in
    // ForgetHistory.
    uint64_t m_Serial = 0;
    // ForgetHistory's lists: the bodies with the order they were found in, and old serials
    // with their new ones.
    std::vector<std::pair<BulletBody*, std::size_t>> m_Present;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> m_Renumbered;
    BodyTable<BulletBody> m_Bodies;
    // Sorted by serials.
    std::vector<Touch> m_Touching;
    // Working lists for CollectTouches, kept as members so that their storage is reused from step
    // to step.
    std::vector<Touch> m_NextTouching;
    std::vector<Candidate> m_Candidates;
    // Ends of pairs broken by BodyDestroy, reported after the next step.
    std::vector<std::pair<Touch, PhysicsEvent>> m_Pending;
    std::vector<PhysicsEvent> m_Events;
    // Emptied lists of points of earlier events, for the next contacts.
    std::vector<std::vector<glm::vec3>> m_SparePoints;
};

}  // namespace

// The class is local to this source file, so callers get it through the interface alone.
std::unique_ptr<PhysicsServer> CreateBulletPhysicsServer() {
    return std::make_unique<BulletPhysicsServer>();
}

}  // namespace Engine
