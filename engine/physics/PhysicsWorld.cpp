/*
 * Ties rigid bodies and box colliders to a physics server and runs the fixed step. Attaching or
 * detaching either kind settles which body carries which collider: solid boxes join their
 * carrier's shape, while triggers and boxes without a carrier get a body of their own. Carriers
 * whose boxes changed are first gathered in a list, and Reshape then rebuilds each one once. A
 * step pushes poses and scales changed by code to the server, simulates, pulls the results into
 * the transforms and then tells components about contacts.
 */
#include "engine/physics/PhysicsWorld.hpp"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/core/BitCast.hpp"

#include "engine/physics/BoxCollider.hpp"
#include "engine/physics/PhysicsChecks.hpp"
#include "engine/physics/RigidBody.hpp"

namespace Engine {

namespace {

// Half of the thinnest box the world accepts (1 cm).
constexpr float kMinimumHalfExtent = 0.005f;

// The cast is unchecked, so the id must be that of a SceneObject; the owners given to BodyCreate
// here are.
SceneObject* Resolve(ObjectId id) {
    return static_cast<SceneObject*>(Object::Find(id));
}

// Has to be asked before Remember, which makes the two poses agree again.
bool Moved(const Transform& transform, const BodyLink& link) {
    return transform.Position() != link.syncedPosition ||
           transform.Rotation() != link.syncedRotation;
}

void Remember(const Transform& transform, BodyLink& link) {
    // Read back from the transform instead of taken from the caller, so that rounding while a
    // world pose is stored under a parent does not look like a move later.
    link.syncedPosition = transform.Position();
    link.syncedRotation = transform.Rotation();
}

void Call(Component& component, PhysicsEventType type, const Contact& contact) {
    switch (type) {
        case PhysicsEventType::ContactBegin:
            component.OnContactBegin(contact);
            break;
        case PhysicsEventType::ContactEnd:
            component.OnContactEnd(contact);
            break;
        case PhysicsEventType::TriggerEnter:
            component.OnTriggerEnter(contact);
            break;
        case PhysicsEventType::TriggerExit:
            component.OnTriggerExit(contact);
            break;
    }
}

// Every component of the object that is active now hears it; one destroyed by an earlier
// listener in this step does not.
void Tell(SceneObject* object, PhysicsEventType type, const Contact& contact) {
    // An owner can be gone by now, since a pair broken by BodyDestroy is reported only after the
    // step that follows.
    if (object == nullptr) {
        return;
    }
    // The count and the component are looked up afresh each round, because a listener may add or
    // remove components while it is being told.
    for (std::size_t i = 0; i < object->ComponentCount(); ++i) {
        Component* component = object->ComponentAt(i);
        if (component->IsActiveAndEnabled() && !component->IsDestroyed()) {
            Call(*component, type, contact);
        }
    }
}

}  // namespace

PhysicsWorld::PhysicsWorld(std::string_view backend) : m_Server(CreatePhysicsServer(backend)) {
    // Names the objects whose bodies TraceBodies prints after each step; without the variable
    // FixedStep skips the trace.
    if (const char* traced = std::getenv("SKARDEN_TRACE_BODY")) {
        m_TracedName = traced;
    }
}

PhysicsWorld::~PhysicsWorld() {
    // The scene detaches every component before its services go; this only guards handles.
    for (RigidBody* body : m_Bodies) {
        body->m_Link = {};
    }
    for (BoxCollider* collider : m_Colliders) {
        // With its link cleared, a collider that is disabled or changed later finds no world and
        // does not call into this one.
        collider->m_Link = {};
        collider->m_Carrier = nullptr;
    }
}

// ---- Joining and leaving ----

void PhysicsWorld::Attach(RigidBody& body) {
    Transform& transform = body.GetTransform();
    BodyDesc desc;
    desc.type = body.m_IsKinematic ? BodyType::Kinematic : BodyType::Dynamic;
    desc.owner = body.Owner().Id();
    desc.position = transform.Position();
    desc.rotation = transform.Rotation();
    // Settled before BodyCreate, so the server never receives the bad pose; the object itself is
    // moved too, so both sides start out equal.
    if (!PhysicsChecks::IsFinite(desc.position) || !PhysicsChecks::IsFinite(desc.rotation)) {
        PhysicsChecks::Report(body, "RigidBody",
                              "the object's pose is not finite; using the origin");
        transform.SetPosition(glm::vec3(0.0f));
        transform.SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        desc.position = transform.Position();
        desc.rotation = transform.Rotation();
    }
    m_Bodies.push_back(&body);
    // The link must be complete before Reattach: CarrierOf accepts only bodies linked to this
    // world, and a carried trigger copies the body's handle when it is placed.
    body.m_Link = {this, m_Server->BodyCreate(desc), {}, {}, transform.LossyScale()};
    Remember(transform, body.m_Link);
    BodyHandle handle = body.m_Link.body;
    m_Server->BodySetMass(handle, body.m_Mass);
    m_Server->BodySetDrag(handle, body.m_Drag, body.m_AngularDrag);
    m_Server->BodySetGravityEnabled(handle, body.m_UseGravity);
    // The body is on the list from the start, so its shapes and built scale are set even when no
    // collider joins it. Colliders that do join add it again, and Reshape drops the repeats.
    std::vector<RigidBody*> reshape{&body};
    Reattach(body.Owner(), reshape);
    Reshape(reshape);
    // Comes after Reshape because mass properties follow from the shapes; a custom centre has to
    // be laid over the one computed from the boxes.
    if (body.m_CustomCenterOfMass) {
        m_Server->BodySetCenterOfMass(handle, body.m_CenterOfMass);
    }
    m_Server->BodySetLocks(handle, body.m_Locks);
    m_Server->BodySetLinearVelocity(handle, body.m_Velocity);
    m_Server->BodySetAngularVelocity(handle, body.m_AngularVelocity);
    // Sleep comes last, so that none of the setup calls above can wake the body again. The flag is
    // used up here, and a later attach starts awake unless it is set again.
    if (body.m_Sleeping) {
        m_Server->BodySleep(handle);
        body.m_Sleeping = false;
    }
}

void PhysicsWorld::Detach(RigidBody& body) {
    // The link is cleared before Reattach so that CarrierOf passes this body over and finds one
    // further up, or none. Its colliders still name it as carrier, so Release puts it on the list,
    // but Reshape skips it for want of a handle.
    std::erase(m_Bodies, &body);
    m_Server->BodyDestroy(body.m_Link.body);
    body.m_Link = {};
    std::vector<RigidBody*> reshape;
    Reattach(body.Owner(), reshape);
    Reshape(reshape);
}

void PhysicsWorld::Attach(BoxCollider& collider) {
    // Must be in m_Colliders before Reshape, since BuildShapes collects a carrier's boxes from
    // that list.
    m_Colliders.push_back(&collider);
    collider.m_Link.world = this;
    collider.m_Carrier = CarrierOf(collider);
    std::vector<RigidBody*> reshape;
    Place(collider, reshape);
    Reshape(reshape);
}

void PhysicsWorld::Detach(BoxCollider& collider) {
    // Taken off the list first, so that the carrier is rebuilt without this box. Release still
    // needs the handle and the carrier, which is why the link is cleared only after it.
    std::erase(m_Colliders, &collider);
    std::vector<RigidBody*> reshape;
    Release(collider, reshape);
    collider.m_Link = {};
    Reshape(reshape);
}

void PhysicsWorld::Refresh(BoxCollider& collider) {
    // A collider can keep its body only if it has one, still needs one and the type still fits.
    // Turning a static box into a trigger fails the last test, so its body is destroyed and
    // created anew.
    const bool ownBody = collider.m_Link.body.Valid();
    const bool wantsOwnBody = collider.m_Carrier == nullptr || collider.m_IsTrigger;
    const BodyType ownType = collider.m_IsTrigger ? BodyType::Trigger : BodyType::Static;
    if (ownBody && wantsOwnBody && m_Server->BodyGetType(collider.m_Link.body) == ownType) {
        // Same body, new box: contacts in progress carry on.
        BuildOwnShape(collider);
        return;
    }
    // A member list is reused to save an allocation, and cleared because it still holds the last
    // call's bodies. For a solid box that stays with its carrier, Release and Place both add that
    // carrier, and Reshape rebuilds it once.
    std::vector<RigidBody*>& reshape = m_Reshape;
    reshape.clear();
    Release(collider, reshape);
    collider.m_Carrier = CarrierOf(collider);
    Place(collider, reshape);
    Reshape(reshape);
}

RigidBody* PhysicsWorld::CarrierOf(const BoxCollider& collider) const {
    // The search starts at the collider's own object and goes up, so the nearest body wins. A
    // RigidBody that is not linked to this world is passed over, and the search goes on to the
    // parent.
    for (const SceneObject* object = &collider.Owner(); object != nullptr;
         object = object->Parent()) {
        if (RigidBody* body = object->GetComponent<RigidBody>();
            body != nullptr && body->m_Link.world == this) {
            return body;
        }
    }
    return nullptr;
}

void PhysicsWorld::Reattach(const SceneObject& root, std::vector<RigidBody*>& reshape) {
    for (BoxCollider* collider : m_Colliders) {
        const SceneObject& object = collider->Owner();
        // Only colliders on the root or below it can gain or lose a carrier when a body on the
        // root comes or goes.
        if (&object != &root && !object.IsChildOf(root)) {
            continue;
        }
        RigidBody* carrier = CarrierOf(*collider);
        // Colliders that keep their carrier are left alone, so their bodies and contacts are not
        // disturbed.
        if (carrier == collider->m_Carrier) {
            continue;
        }
        // Release works on the old carrier and then sets it to null, so the new one can be stored
        // only afterwards, and Place needs it stored.
        Release(*collider, reshape);
        collider->m_Carrier = carrier;
        Place(*collider, reshape);
    }
}

void PhysicsWorld::Release(BoxCollider& collider, std::vector<RigidBody*>& reshape) {
    // A valid handle means the collider has a body of its own, even when it is a trigger with a
    // carrier. That carrier needs no rebuild, because its shape leaves triggers out.
    if (collider.m_Link.body.Valid()) {
        m_Server->BodyDestroy(collider.m_Link.body);
        collider.m_Link.body = {};
    } else if (collider.m_Carrier != nullptr) {
        reshape.push_back(collider.m_Carrier);
    }
    collider.m_Carrier = nullptr;
}

void PhysicsWorld::Place(BoxCollider& collider, std::vector<RigidBody*>& reshape) {
    // Expects m_Carrier to be up to date and any earlier body to be released. A solid box with a
    // carrier only queues that carrier; its shape changes when the caller runs Reshape.
    RigidBody* carrier = collider.m_Carrier;
    if (carrier != nullptr && !collider.m_IsTrigger) {
        reshape.push_back(carrier);
        return;
    }
    Transform& transform = collider.GetTransform();
    BodyDesc desc;
    desc.type = collider.m_IsTrigger ? BodyType::Trigger : BodyType::Static;
    desc.owner = collider.Owner().Id();
    desc.position = transform.Position();
    desc.rotation = transform.Rotation();
    // Lets the server leave out overlaps between the trigger and the body that carries it.
    if (carrier != nullptr) {
        desc.carrier = carrier->m_Link.body;
    }
    collider.m_Link.body = m_Server->BodyCreate(desc);
    Remember(transform, collider.m_Link);
    BuildOwnShape(collider);
}

void PhysicsWorld::Reshape(std::vector<RigidBody*>& bodies) {
    // Sorting puts repeats side by side, as std::unique needs: the list {A, B, A} rebuilds A and B
    // once each.
    std::sort(bodies.begin(), bodies.end());
    bodies.erase(std::unique(bodies.begin(), bodies.end()), bodies.end());
    for (RigidBody* body : bodies) {
        // A body that is leaving has no handle any more.
        if (body->m_Link.body.Valid()) {
            BuildShapes(*body);
        }
    }
}

void PhysicsWorld::BuildShapes(RigidBody& body) {
    // The shared buffer is refilled on each call, and the server gets the full set of boxes, not a
    // change to it. A body without solid colliders is given an empty set.
    std::vector<BoxShape>& shapes = m_Shapes;
    shapes.clear();
    for (const BoxCollider* collider : m_Colliders) {
        if (collider->m_Carrier == &body && !collider->m_IsTrigger) {
            shapes.push_back(BoxOf(*collider, body.Owner()));
        }
    }
    m_Server->BodySetShapes(body.m_Link.body, shapes);
    // PushPoses compares this with the current scale to notice that the object was rescaled and
    // the boxes must be built again.
    body.m_Link.builtScale = body.GetTransform().LossyScale();
}

void PhysicsWorld::BuildOwnShape(BoxCollider& collider) {
    // The collider's own object is the frame, so the box gets no rotation and only the scaled
    // centre as its offset.
    BoxShape box = BoxOf(collider, collider.Owner());
    m_Server->BodySetShapes(collider.m_Link.body, std::span<const BoxShape>(&box, 1));
    collider.m_Link.builtScale = collider.GetTransform().LossyScale();
}

BoxShape PhysicsWorld::BoxOf(const BoxCollider& collider, const SceneObject& frame) const {
    const Transform& own = collider.GetTransform();
    const Transform& base = frame.GetTransform();
    const glm::vec3 scale = own.LossyScale();
    BoxShape box;
    // The absolute value lets a mirrored object keep a proper box: size (2, 1, 1) at scale (-1, 3,
    // 0) gives half extents (1, 1.5, 0), and the loop below raises the last one to 0.005.
    box.halfExtents = glm::abs(collider.m_Size * scale) * 0.5f;
    bool usable = PhysicsChecks::IsFinite(box.halfExtents);
    for (int axis = 0; axis < 3; ++axis) {
        // The finite test is needed beside the comparison, because NaN compares false with
        // everything and would slip past it.
        if (!std::isfinite(box.halfExtents[axis]) || box.halfExtents[axis] < kMinimumHalfExtent) {
            box.halfExtents[axis] = kMinimumHalfExtent;
            usable = false;
        }
    }
    if (!usable) {
        PhysicsChecks::Report(collider, "BoxCollider",
                              "size " + PhysicsChecks::Describe(collider.m_Size) + " at scale " +
                                  PhysicsChecks::Describe(scale) +
                                  " is not a box of at least 0.01 on every axis; using 0.01 there");
    }
    // The centre goes to world space and then back through the frame's position and rotation, but
    // not its scale, as bodies are unscaled. With the frame at (10, 0, 0) turned 90 degrees about
    // Y, a centre at world (10, 0, -2) ends up at (2, 0, 0).
    const glm::quat toFrame = glm::inverse(base.Rotation());
    box.position = toFrame * (own.TransformPoint(collider.m_Center) - base.Position());
    // On the same object the two rotations cancel, so the identity is used outright and no
    // rounding creeps in.
    box.rotation = &frame == &collider.Owner() ? glm::quat(1.0f, 0.0f, 0.0f, 0.0f)
                                               : glm::normalize(toFrame * own.Rotation());
    // The size was made usable above; this covers a centre or pose that still yields a bad
    // placement, and drops the rotation along with the offset.
    if (!PhysicsChecks::IsFinite(box.position) || !PhysicsChecks::IsFinite(box.rotation)) {
        PhysicsChecks::Report(collider, "BoxCollider",
                              "centre " + PhysicsChecks::Describe(collider.m_Center) +
                                  " is not usable; using the object's origin");
        box.position = glm::vec3(0.0f);
        box.rotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    }
    return box;
}

// ---- The step ----

void PhysicsWorld::FixedStep(Scene& scene) {
    // The order matters: changes made by code must reach the server before it steps, and the
    // results must be in the transforms before listeners hear of contacts and look at them.
    PushPoses();
    m_Server->Step(scene.GetTime().FixedDeltaTime());
    PullPoses();
    if (!m_TracedName.empty()) {
        TraceBodies(scene);
    }
    // Listeners may make objects leave the world, which queues more events but never touches
    // the list being read.
    for (const PhysicsEvent& event : m_Server->Events()) {
        Deliver(event);
    }
}

void PhysicsWorld::PushPoses() {
    for (RigidBody* body : m_Bodies) {
        Transform& transform = body->GetTransform();
        BodyLink& link = body->m_Link;
        if (transform.LossyScale() != link.builtScale) {
            BuildShapes(*body);
        }
        // Noted before a pose is pushed, because BodySetPose wakes the body. PullPoses needs to
        // know whether it slept before that.
        body->m_SleptBeforeStep = m_Server->BodyIsSleeping(link.body);
        body->m_MovedThisStep = false;
        const bool moved = Moved(transform, link);
        if (moved && (!PhysicsChecks::IsFinite(transform.Position()) ||
                      !PhysicsChecks::IsFinite(transform.Rotation()))) {
            PhysicsChecks::Report(*body, "RigidBody",
                                  "the object was moved to a pose that is not finite; put back");
            // The server still has the last good pose, so the object returns there; Remember then
            // keeps the repair from counting as a move in the next step.
            transform.SetPosition(m_Server->BodyGetPosition(link.body));
            transform.SetRotation(m_Server->BodyGetRotation(link.body));
            Remember(transform, link);
        } else if (body->m_PendingPosition || body->m_PendingRotation) {
            // A half that was not asked for comes from the transform if code moved it, otherwise
            // from the server. With only a position pending on an untouched object, the body keeps
            // its simulated rotation.
            glm::vec3 position = body->m_PendingPosition.value_or(
                moved ? transform.Position() : m_Server->BodyGetPosition(link.body));
            glm::quat rotation = body->m_PendingRotation.value_or(
                moved ? transform.Rotation() : m_Server->BodyGetRotation(link.body));
            if (body->m_IsKinematic) {
                m_Server->BodyMoveKinematic(link.body, position, rotation);
            } else {
                m_Server->BodySetPose(link.body, position, rotation);
            }
            body->m_PendingPosition.reset();
            body->m_PendingRotation.reset();
            // The transform has not been given the pending pose, so this tells PullPoses to fetch
            // it for a kinematic body, which it would otherwise skip.
            body->m_MovedThisStep = true;
        } else if (moved) {
            if (body->m_IsKinematic) {
                m_Server->BodyMoveKinematic(link.body, transform.Position(), transform.Rotation());
            } else {
                m_Server->BodySetPose(link.body, transform.Position(), transform.Rotation());
            }
            // Here the transform already holds the target, so remembering it is enough, and a
            // kinematic body needs no pull after the step.
            Remember(transform, link);
        }
    }
    for (BoxCollider* collider : m_Colliders) {
        BodyLink& link = collider->m_Link;
        // Without a handle the box is part of its carrier's shape and moves with that body.
        if (!link.body.Valid()) {
            continue;
        }
        Transform& transform = collider->GetTransform();
        if (transform.LossyScale() != link.builtScale) {
            BuildOwnShape(*collider);
        }
        // This is also how a carried trigger follows its body: the pose pulled after one step
        // moves the trigger's object, and the difference is pushed before the next.
        if (Moved(transform, link)) {
            if (PhysicsChecks::IsFinite(transform.Position()) &&
                PhysicsChecks::IsFinite(transform.Rotation())) {
                m_Server->BodySetPose(link.body, transform.Position(), transform.Rotation());
            } else {
                PhysicsChecks::Report(*collider, "BoxCollider",
                                      "the object was moved to a pose that is not finite; its "
                                      "collider stays where it was");
            }
            Remember(transform, link);
        }
    }
}

void PhysicsWorld::PullPoses() {
    for (RigidBody* body : m_Bodies) {
        BodyLink& link = body->m_Link;
        // A dynamic body is skipped only if it slept both before and after the step. One that fell
        // asleep during the step is still read, so its object gets the final resting pose.
        const bool moved = body->m_IsKinematic
                               ? body->m_MovedThisStep
                               : !(body->m_SleptBeforeStep && m_Server->BodyIsSleeping(link.body));
        if (!moved) {
            continue;
        }
        Transform& transform = body->GetTransform();
        transform.SetPosition(m_Server->BodyGetPosition(link.body));
        transform.SetRotation(m_Server->BodyGetRotation(link.body));
        // Without this the next PushPoses would take the simulation's own result for a move by
        // code and teleport the body.
        Remember(transform, link);
    }
}

void PhysicsWorld::TraceBodies(const Scene& scene) const {
    for (const RigidBody* body : m_Bodies) {
        // Matched by name, so objects that share the name each print a line per step.
        if (body->Owner().Name() != m_TracedName) {
            continue;
        }
        const BodyHandle handle = body->m_Link.body;
        const glm::vec3 position = m_Server->BodyGetPosition(handle);
        const glm::quat rotation = m_Server->BodyGetRotation(handle);
        const glm::vec3 velocity = m_Server->BodyGetLinearVelocity(handle);
        const glm::vec3 spin = m_Server->BodyGetAngularVelocity(handle);
        const float values[] = {position.x, position.y, position.z, rotation.x, rotation.y,
                                rotation.z, rotation.w, velocity.x, velocity.y, velocity.z,
                                spin.x,     spin.y,     spin.z};
        std::string line = "body " + m_TracedName + " step " +
                           std::to_string(scene.GetTime().FixedStepCount()) + ":";
        for (const float value : values) {
            char word[16];
            // Prints the bits of each float in hex, so two runs can be compared exactly where
            // decimal text would hide small differences; 1.0 comes out as 3f800000. A space, eight
            // digits and the terminator take 10 of the 16 bytes.
            std::snprintf(word, sizeof word, " %08" PRIx32, BitCast<std::uint32_t>(value));
            line += word;
        }
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}

void PhysicsWorld::Deliver(const PhysicsEvent& event) {
    // The contacts told are kept from one event to the next, so their tags and points take no
    // heap once they have held as many; a listener that makes the world deliver again while
    // it hears one (none does) is given contacts of their own.
    thread_local std::array<Contact, 2> kept;
    thread_local bool delivering = false;
    std::array<Contact, 2> own;
    // Remembers whether an outer call is using the kept contacts. The last line puts this value
    // back, so the flag stays set until the outermost call ends.
    const bool nested = delivering;
    std::array<Contact, 2>& contacts = nested ? own : kept;
    delivering = true;
    SceneObject* a = Resolve(event.ownerA);
    SceneObject* b = Resolve(event.ownerB);
    Contact& toA = contacts[0];
    toA.other = b;
    // Kept contacts still hold the previous event's data, so each field is overwritten, and a
    // missing object leaves an empty tag.
    toA.otherTag.assign(b != nullptr ? std::string_view(b->Tag()) : std::string_view());
    toA.points.assign(event.points.begin(), event.points.end());
    // Each side hears how fast the other comes at it: the other's velocity minus its own.
    toA.relativeVelocity = -event.relativeVelocity;
    Tell(a, event.type, toA);
    Contact& toB = contacts[1];
    toB.other = a;
    toB.otherTag.assign(a != nullptr ? std::string_view(a->Tag()) : std::string_view());
    toB.points.assign(event.points.begin(), event.points.end());
    // The event stores A's velocity relative to B, which is already what B should hear. If A comes
    // at 3 along X towards a resting B, B is told (3, 0, 0) and A is told (-3, 0, 0).
    toB.relativeVelocity = event.relativeVelocity;
    Tell(b, event.type, toB);
    delivering = nested;
}

}  // namespace Engine
