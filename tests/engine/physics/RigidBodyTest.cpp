/*
 * Drives rigid bodies through the Bullet backend one fixed step at a time and compares their state
 * with values worked out by hand or read earlier. Tests place boxes with the fixture's helpers,
 * usually change them through the body's setters, and call Steps() to let the world act. Locks,
 * drag, force modes and bad input run as parameter tables, so a new case is a new row. The last
 * tests hash a whole run twice to compare the results, and check the trace output against the
 * body's state bit for bit.
 */
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sstream>

#include <gtest/gtest.h>

#include "engine/core/BitCast.hpp"
#include "tests/engine/physics/PhysicsTestSupport.hpp"
#include "tests/support/LogCapture.hpp"

namespace {

using Engine::AxisLock;
using Engine::ForceMode;

using RigidBodyTest = Testing::PhysicsScene;

// Expected values are built from the same constant that Steps() passes to each frame, so they
// follow a change of the step length.
constexpr float kStep = Engine::Time::kFixedDeltaTime;

// Names each parameterized test after its row. The names must be unique within a suite and use
// only letters, digits and underscores, or GoogleTest rejects them. DragCase has no name field, so
// its suite keeps the default numbering.
template <class Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& tested) {
    return tested.param.name;
}

// A body in empty space: no gravity, no drag.
Engine::RigidBody* Floating(Engine::RigidBody* body) {
    body->SetUseGravity(false);
    body->SetDrag(0.0f);
    body->SetAngularDrag(0.0f);
    // Returned so the call can wrap Box() in a single expression.
    return body;
}

struct LockCase {
    const char* name;
    AxisLock locks;
};

class LockTest : public Testing::PhysicsScene, public ::testing::WithParamInterface<LockCase> {};

TEST_P(LockTest, LockedAxesStayExactlyFixedUnderImpulsesTorquesAndContacts) {
    const AxisLock locks = GetParam().locks;
    Road();
    // Sunk 0.1 m into the road, so the contact pushes it too.
    Engine::RigidBody* body = Box("Car", {1.0f, 0.4f, 3.0f}, glm::vec3(1.0f), 100.0f);
    // Turned 30 degrees about y, the box's own x and z axes no longer match the world axes that
    // the checks below read.
    body->SetRotation(Engine::EulerToQuaternion({0.0f, 30.0f, 0.0f}));
    body->SetLocks(locks);
    // Read back from the body instead of repeating the literals, because the comparisons are exact
    // and storing a rotation may round it.
    const glm::vec3 startPosition = body->Position();
    const glm::quat startRotation = body->Rotation();

    for (int frame = 0; frame < 30; ++frame) {
        // Per frame the two forces leave -500 + 400 = -100 along z, which is -1 m/s for 100 kg,
        // while x gains 3 m/s and y 8 m/s unless locked. The off-centre push also turns the box:
        // (0.5, 0.5, 0) × (0, 0, 400) = (200, -200, 0).
        body->AddForce({300.0f, 800.0f, -500.0f}, ForceMode::Impulse);
        body->AddTorque({200.0f, -150.0f, 250.0f}, ForceMode::Impulse);
        body->AddForceAtPosition({0.0f, 0.0f, 400.0f},
                                 body->Position() + glm::vec3(0.5f, 0.5f, 0.0f),
                                 ForceMode::Impulse);
        Steps(1);
        const glm::vec3 position = body->Position();
        const glm::vec3 velocity = body->Velocity();
        const glm::vec3 angular = body->AngularVelocity();
        for (int axis = 0; axis < 3; ++axis) {
            // Position locks are bits 1, 2 and 4 for x, y and z; rotation locks are 8, 16 and 32.
            // For z, axis 2, that gives 1 << 2 = 4 here and 8 << 2 = 32 below.
            auto bit = static_cast<AxisLock>(1u << axis);
            if (Engine::HasLock(locks, bit)) {
                // Exact equality is intended: a locked axis may not drift even by a rounding
                // error, and its velocity has to read exactly 0 after each step.
                ASSERT_EQ(position[axis], startPosition[axis]) << "axis " << axis;
                ASSERT_EQ(velocity[axis], 0.0f) << "axis " << axis;
            }
            if (Engine::HasLock(locks, static_cast<AxisLock>(8u << axis))) {
                ASSERT_EQ(angular[axis], 0.0f) << "turn axis " << axis;
            }
        }
        // The orientation is compared only when all three turn axes are locked. TurnAboutYOnly
        // holds two of the bits and is still free to turn about y, so HasLock must require the
        // full mask.
        if (Engine::HasLock(locks, AxisLock::Rotation)) {
            ASSERT_EQ(body->Rotation(), startRotation);
        }
        ASSERT_EQ(body->GetTransform().Position(), position) << "the object follows its body";
    }
    // Free axes did move, so the locks are not just freezing the body.
    EXPECT_NE(body->Position().z, startPosition.z);
}

// Every row leaves position z free, which the final check of the test relies on. A row that locks
// z would fail there.
INSTANTIATE_TEST_SUITE_P(
    RunUpJumpAndFree, LockTest,
    ::testing::Values(LockCase{"RunUp",
                               AxisLock::PositionX | AxisLock::PositionY | AxisLock::Rotation},
                      LockCase{"Jump", AxisLock::PositionX | AxisLock::Rotation},
                      LockCase{"Free", AxisLock::PositionX},
                      LockCase{"TurnAboutYOnly", AxisLock::RotationX | AxisLock::RotationZ}),
    CaseName<LockCase>);

TEST_F(RigidBodyTest, LocksSetLaterHoldTheAxesWhereTheyAreThenAndFollowTeleports) {
    Engine::RigidBody* body = Floating(Box("Body", {0.0f, 5.0f, 0.0f}));
    body->SetVelocity({1.0f, 2.0f, 3.0f});
    Steps(10);
    // By now the body has risen from y = 5, so this differs from its starting height and shows
    // that the lock takes the current place.
    const float lockedY = body->Position().y;
    body->SetLocks(AxisLock::PositionY);
    // No step has run since SetLocks, so the call itself has to clear the velocity along the newly
    // locked axis.
    EXPECT_EQ(body->Velocity().y, 0.0f);
    body->AddForce({0.0f, 50.0f, 0.0f}, ForceMode::VelocityChange);
    Steps(10);
    EXPECT_EQ(body->Position().y, lockedY);

    // Code may still place the body; the lock then holds the new value.
    body->GetTransform().SetPosition({0.0f, 9.0f, 0.0f});
    Steps(10);
    EXPECT_EQ(body->Position().y, 9.0f);
    // The teleport put x back to 0, so only the ten steps after it count, at the 1 m/s set at the
    // start. Neither the lock on y nor the teleport may disturb that speed.
    EXPECT_NEAR(body->Position().x, 0.0f + 10 * kStep * 1.0f, 1e-4f) << "velocity kept";
}

struct DragCase {
    float drag;
    float angularDrag;
};

class DragTest : public Testing::PhysicsScene, public ::testing::WithParamInterface<DragCase> {};

// Each step multiplies the velocity by 1 / (1 + drag × step), so after 50 steps the factor is that
// value to the power of 50. A drag of 0 gives a factor of 1, and the velocity must then stay as it
// was set.
TEST_P(DragTest, VelocityShrinksByOneOverOnePlusDragTimesStepEachStep) {
    const DragCase drag = GetParam();
    Engine::RigidBody* body = Floating(Box("Cube", {0.0f, 10.0f, 0.0f}));
    body->SetDrag(drag.drag);
    body->SetAngularDrag(drag.angularDrag);
    const glm::vec3 v0(3.0f, 0.0f, -4.0f);
    const glm::vec3 w0(0.0f, 2.0f, 0.0f);
    body->SetVelocity(v0);
    body->SetAngularVelocity(w0);
    constexpr int kSteps = 50;
    Steps(kSteps);
    // Computed in double so that the expected value adds next to no rounding of its own to the
    // tolerance.
    const double linear = std::pow(1.0 / (1.0 + double(drag.drag) * double(kStep)), kSteps);
    const double angular = std::pow(1.0 / (1.0 + double(drag.angularDrag) * double(kStep)), kSteps);
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_NEAR(body->Velocity()[axis], double(v0[axis]) * linear, 1e-4) << "axis " << axis;
        EXPECT_NEAR(body->AngularVelocity()[axis], double(w0[axis]) * angular, 1e-4)
            << "axis " << axis;
    }
}

// Linear and angular drag differ in each row, so mixing up the two would show.
INSTANTIATE_TEST_SUITE_P(Rule, DragTest,
                         ::testing::Values(DragCase{0.4f, 0.0f}, DragCase{0.1f, 2.0f},
                                           DragCase{0.0f, 0.05f}, DragCase{5.0f, 0.5f}));

struct ModeCase {
    const char* name;
    // Chooses between a torque of 10 about y and a force of 10 along x; the matching velocity
    // component is the one compared.
    bool torque;
    ForceMode mode;
    // After one fixed step, for a 2 kg unit cube (moment of inertia 2/6 about each axis).
    float expected;
};

class ForceModeTest : public Testing::PhysicsScene,
                      public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ForceModeTest, ModesChangeVelocityAsDefined) {
    const ModeCase mode = GetParam();
    Engine::RigidBody* cube = Floating(Box("Cube", {0.0f, 10.0f, 0.0f}, glm::vec3(1.0f), 2.0f));
    if (mode.torque) {
        cube->AddTorque({0.0f, 10.0f, 0.0f}, mode.mode);
    } else {
        cube->AddForce({10.0f, 0.0f, 0.0f}, mode.mode);
    }
    // Force and Acceleration act over time, so the result is read after a step for all modes
    // alike.
    Steps(1);
    const float got = mode.torque ? cube->AngularVelocity().y : cube->Velocity().x;
    EXPECT_NEAR(got, mode.expected, 1e-4f);
    // Forces last one step only.
    Steps(1);
    // With no drag or gravity the velocity has to stay the same. A force carried into the second
    // step would double the result in the Force row.
    EXPECT_NEAR(mode.torque ? cube->AngularVelocity().y : cube->Velocity().x, mode.expected, 1e-4f);
}

// Force and Impulse divide by the mass, 10 / 2 = 5, or by the inertia, 10 / (1/3) = 30.
// Acceleration and VelocityChange ignore both. Force and Acceleration are also multiplied by the
// step length, as they act for one step, while the other two apply in full.
INSTANTIATE_TEST_SUITE_P(
    ForcesAndTorques, ForceModeTest,
    ::testing::Values(ModeCase{"Force", false, ForceMode::Force, 10.0f / 2.0f * kStep},
                      ModeCase{"Acceleration", false, ForceMode::Acceleration, 10.0f * kStep},
                      ModeCase{"Impulse", false, ForceMode::Impulse, 10.0f / 2.0f},
                      ModeCase{"VelocityChange", false, ForceMode::VelocityChange, 10.0f},
                      ModeCase{"TorqueForce", true, ForceMode::Force, 10.0f * 3.0f * kStep},
                      ModeCase{"TorqueAcceleration", true, ForceMode::Acceleration, 10.0f * kStep},
                      ModeCase{"TorqueImpulse", true, ForceMode::Impulse, 10.0f * 3.0f},
                      ModeCase{"TorqueVelocityChange", true, ForceMode::VelocityChange, 10.0f}),
    CaseName<ModeCase>);

TEST_F(RigidBodyTest, ExplosionPushesAwayAndUpWithLinearFalloff) {
    Engine::RigidBody* near = Floating(Box("Near", {3.0f, 0.0f, 0.0f}, glm::vec3(1.0f), 2.0f));
    Engine::RigidBody* far = Floating(Box("Far", {0.0f, 0.0f, 20.0f}, glm::vec3(1.0f), 2.0f));
    // Both bodies get the same blast: strength 100 at the origin, radius 10, with the centre
    // lowered by 2. Far's nearest point is 19.5 m away, outside the radius.
    for (Engine::RigidBody* body : {near, far}) {
        body->AddExplosionForce(100.0f, glm::vec3(0.0f), 10.0f, 2.0f, ForceMode::Impulse);
    }
    // The nearest point of Near is 2.5 m away: 100 × (1 − 2.5 / 10) over 2 kg, along the line
    // from the centre lowered by 2 m to the body's centre.
    const glm::vec3 direction = glm::normalize(glm::vec3(3.0f, 2.0f, 0.0f));
    // The direction is about (0.832, 0.555, 0), so the velocity should be about (31.2, 20.8, 0).
    // It is read before any step, which means the impulse has to show at once.
    const glm::vec3 expected = direction * (75.0f / 2.0f);
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_NEAR(near->Velocity()[axis], expected[axis], 1e-4f);
    }
    EXPECT_EQ(far->Velocity(), glm::vec3(0.0f)) << "beyond the radius";

    // With no lowering, and the centre level with the body, the push runs straight along z: 100 /
    // 2 kg = 50.
    far->AddExplosionForce(100.0f, glm::vec3(0.0f), 0.0f, 0.0f, ForceMode::Impulse);
    EXPECT_NEAR(far->Velocity().z, 50.0f, 1e-4f) << "radius 0: full strength at any distance";
    Steps(1);
    EXPECT_GT(near->Position().x, 3.0f);
    EXPECT_GT(near->Position().y, 0.0f);
}

TEST_F(RigidBodyTest, CollidersOnChildrenFormOneBodyOnTheAncestor) {
    Engine::SceneObject* road = Road();
    auto* roadLog = road->AddComponent<Testing::ContactLog>();
    Engine::SceneObject* root = m_Scene.CreateObject("Dumbbell");
    root->GetTransform().SetPosition({0.0f, 2.0f, 0.0f});
    // The body is added before its children exist, so it has to take in colliders that appear
    // later.
    auto* body = root->AddComponent<Engine::RigidBody>();
    body->SetMass(3.0f);
    Engine::SceneObject* left = root->CreateChild("Left");
    left->GetTransform().SetLocalPosition({-1.0f, 0.0f, 0.0f});
    left->AddComponent<Engine::BoxCollider>();
    Engine::SceneObject* right = root->CreateChild("Right");
    right->GetTransform().SetLocalPosition({1.5f, 0.0f, 0.0f});
    right->AddComponent<Engine::BoxCollider>()->SetSize({2.0f, 1.0f, 1.0f});

    for (Engine::SceneObject* part : {left, right}) {
        EXPECT_EQ(part->GetComponent<Engine::BoxCollider>()->AttachedRigidBody(), body);
    }
    // Volume-weighted: (1 × −1 + 2 × 1.5) / 3.
    EXPECT_NEAR(body->CenterOfMass().x, 2.0f / 3.0f, 1e-5f);
    EXPECT_NEAR(body->CenterOfMass().y, 0.0f, 1e-5f);

    Steps(100);
    // It lands level on both boxes: one body, one contact.
    EXPECT_NEAR(body->Position().y, 0.5f, 0.02f);
    EXPECT_NEAR(left->GetTransform().Position().y, 0.5f, 0.02f);
    // The log hears one begin and nothing else, so the two boxes may not report separately and the
    // landing may not end and restart the contact.
    EXPECT_EQ(roadLog->Count(Engine::PhysicsEventType::ContactBegin), 1);
    ASSERT_EQ(roadLog->Entries().size(), 1u);
    // The other side of the contact is the object that owns the body, not the child whose box
    // touched the road.
    EXPECT_EQ(roadLog->Entries()[0].other, root);

    // Without the body each box is a static collider of its own.
    m_Scene.Destroy(body);
    // One frame runs after the body is destroyed before the colliders are asked which body they
    // belong to.
    Steps(1);
    EXPECT_EQ(left->GetComponent<Engine::BoxCollider>()->AttachedRigidBody(), nullptr);
    const glm::vec3 before = left->GetTransform().Position();
    Steps(20);
    EXPECT_EQ(left->GetTransform().Position(), before);
}

TEST_F(RigidBodyTest, KinematicBodyFollowsCodeAndPushesDynamicOnes) {
    Engine::RigidBody* pusher = Box("Pusher", {-2.0f, 0.0f, 0.0f});
    pusher->SetIsKinematic(true);
    Engine::RigidBody* crate = Floating(Box("Crate", {0.0f, 0.0f, 0.0f}));
    for (int step = 1; step <= 30; ++step) {
        // The target is computed from the step number, so rounding does not add up. The unit cubes
        // meet when the pusher reaches x = -1, at step 10, and the remaining 20 steps push the
        // crate.
        pusher->MovePosition({-2.0f + 0.1f * float(step), 0.0f, 0.0f});
        Steps(1);
    }
    EXPECT_NEAR(pusher->GetTransform().Position().x, 1.0f, 1e-5f);
    EXPECT_GT(crate->Position().x, 1.0f) << "pushed ahead of the pusher";
    EXPECT_GT(crate->Velocity().x, 1.0f);
    EXPECT_FALSE(pusher->IsSleeping());
}

TEST_F(RigidBodyTest, SleepingBodyStaysAsleepUntilWokenOrPushed) {
    Road();
    Engine::RigidBody* box = Box("Box", {0.0f, 3.0f, 0.0f});
    box->Sleep();
    Steps(10);
    EXPECT_TRUE(box->IsSleeping());
    // Exact equality: gravity is on, and a single simulated step would already lower the box.
    EXPECT_EQ(box->Position().y, 3.0f) << "asleep in the air until something wakes it";
    box->WakeUp();
    Steps(10);
    EXPECT_LT(box->Position().y, 3.0f);

    // The fall has given the box speed, so it is stopped and set upright before being put to sleep
    // again.
    box->SetVelocity(glm::vec3(0.0f));
    box->SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    box->Sleep();
    EXPECT_TRUE(box->IsSleeping());
    box->AddForce({0.0f, 10.0f, 0.0f}, ForceMode::Impulse);
    // The impulse has to wake the body immediately, as no step runs in between.
    EXPECT_FALSE(box->IsSleeping());
}

// ---- Bad input ----

struct BadInput {
    const char* name;
    // Makes the bad call. Through the body it can also reach the collider, the transform and the
    // scene. Where the bad value sits in a transform, it runs a frame itself, because the log is
    // searched before the test runs any frame of its own.
    std::function<void(Engine::RigidBody&)> apply;
    // Text expected in the same error as the object's name.
    const char* message;
};

class BadInputTest : public Testing::PhysicsScene,
                     public ::testing::WithParamInterface<BadInput> {};

TEST_P(BadInputTest, GivesAnErrorNamingTheObjectAndKeepsTheWorldFinite) {
    Road();
    Engine::RigidBody* body = Box("Crate", {0.0f, 2.0f, 0.0f});
    // Opened after the scene is built, so errors from the setup cannot satisfy the search.
    Testing::LogCapture log;
    GetParam().apply(*body);
    bool named = false;
    for (const std::string& error : log.Errors()) {
        // Name and message must appear in one and the same error; further errors are allowed.
        named = named || (error.find("'Crate'") != std::string::npos &&
                          error.find(GetParam().message) != std::string::npos);
    }
    EXPECT_TRUE(named) << "no error naming 'Crate' and \"" << GetParam().message << '"';
    // Further impulses follow the bad call, so a bad value that got into the body would have 60
    // steps to spread.
    for (int frame = 0; frame < 60; ++frame) {
        body->AddForce({1.0f, 0.0f, 0.0f}, ForceMode::Impulse);
        body->AddTorque({0.0f, 1.0f, 0.0f}, ForceMode::Impulse);
        Steps(1);
        // One NaN or infinite term makes the whole sum non-finite, so a single check covers all
        // three coordinates.
        ASSERT_TRUE(std::isfinite(body->Position().x + body->Position().y + body->Position().z));
        ASSERT_TRUE(std::isfinite(body->Velocity().x + body->AngularVelocity().y));
    }
    // The road's top face is at y = 0, so a box that had fallen through would end below it.
    EXPECT_GT(body->Position().y, 0.0f) << "still resting on the road";
}

// Rows with a finite bad value expect that value in the message. Rows with NaN or infinity expect
// only words, since the printed form of NaN differs between platforms.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadInputTest,
    ::testing::Values(
        BadInput{"ZeroMass", [](Engine::RigidBody& b) { b.SetMass(0.0f); }, "mass 0"},
        BadInput{"NegativeMass", [](Engine::RigidBody& b) { b.SetMass(-5.0f); }, "mass -5"},
        BadInput{"NaNMass", [](Engine::RigidBody& b) { b.SetMass(std::nanf("")); }, "mass"},
        BadInput{"NegativeDrag", [](Engine::RigidBody& b) { b.SetDrag(-100.0f); }, "drag -100"},
        BadInput{"ZeroSize",
                 [](Engine::RigidBody& b) {
                     b.Owner().GetComponent<Engine::BoxCollider>()->SetSize({0.0f, 1.0f, 1.0f});
                 },
                 "size (0, 1, 1)"},
        BadInput{"FlatScale",
                 [](Engine::RigidBody& b) {
                     b.GetTransform().SetLocalScale({1.0f, 0.0f, 1.0f});
                     // The frame makes the world read the changed transform, and the error about
                     // the scale is expected from that.
                     b.GetScene().Frame(kStep);
                 },
                 "at scale (1, 0, 1)"},
        BadInput{"NaNVelocity",
                 [](Engine::RigidBody& b) {
                     b.SetVelocity({std::nanf(""), 0.0f, 0.0f});
                 },
                 "velocity"},
        BadInput{"InfiniteForce",
                 [](Engine::RigidBody& b) {
                     b.AddForce({0.0f, INFINITY, 0.0f}, ForceMode::Impulse);
                 },
                 "force"},
        BadInput{"NaNTransform",
                 [](Engine::RigidBody& b) {
                     b.GetTransform().SetPosition({0.0f, std::nanf(""), 0.0f});
                     b.GetScene().Frame(kStep);
                 },
                 "not finite"}),
    CaseName<BadInput>);

// ---- Determinism ----

uint64_t HashRun() {
    // Builds its own scene rather than using the fixture, so one test can run it twice with no
    // bodies shared between the runs.
    Engine::Scene scene;
    scene.AddSystem<Engine::PhysicsWorld>("bullet");
    Engine::SceneObject* road = scene.CreateObject("Road");
    road->SetTag("Road");
    road->GetTransform().SetPosition({0.0f, -0.5f, 0.0f});
    road->AddComponent<Engine::BoxCollider>()->SetSize({50.0f, 1.0f, 50.0f});
    std::vector<Testing::Heard> heard;
    road->AddComponent<Testing::ContactLog>(&heard);
    std::vector<Engine::RigidBody*> bodies;
    for (int i = 0; i < 12; ++i) {
        Engine::SceneObject* object = scene.CreateObject("Box" + std::to_string(i));
        object->SetTag("Box" + std::to_string(i));
        // A leaning tower: x cycles through 0, 0.3 and 0.6, y climbs by 1.05, and z alternates
        // between 0 and 0.2. Box 4, for example, starts at (0.3, 4.8, 0). Together with the
        // growing tilt and mass this gives many uneven contacts.
        object->GetTransform().SetPosition(
            {0.3f * float(i % 3), 0.6f + 1.05f * float(i), 0.2f * float(i % 2)});
        object->GetTransform().SetEulerAngles({7.0f * float(i), 11.0f * float(i), 0.0f});
        object->AddComponent<Engine::BoxCollider>();
        auto* body = object->AddComponent<Engine::RigidBody>();
        body->SetMass(1.0f + float(i));
        bodies.push_back(body);
    }
    uint64_t hash = 1469598103934665603ull;
    // Folds raw bytes into the hash one at a time. The multiplication after each byte makes the
    // order matter, and even a difference in the last bit of a float changes the input.
    auto mix = [&hash](const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            hash = (hash ^ bytes[i]) * 1099511628211ull;
        }
    };
    for (int step = 0; step < 200; ++step) {
        if (step == 50) {
            bodies[3]->AddExplosionForce(400.0f, {0.0f, 0.0f, 0.0f}, 20.0f, 1.0f);
        }
        // The boxes take turns being twisted: at step 50 it is box 50 % 12 = 2, while the
        // explosion hits box 3.
        bodies[static_cast<std::size_t>(step % 12)]->AddTorque({0.0f, 5.0f, 0.0f},
                                                               ForceMode::Impulse);
        scene.Frame(kStep);
        for (Engine::RigidBody* body : bodies) {
            glm::vec3 position = body->Position();
            glm::quat rotation = body->Rotation();
            mix(&position, sizeof position);
            mix(&rotation, sizeof rotation);
        }
    }
    // Events are mixed in the order they were heard, so a reordered callback changes the hash. The
    // tag stands for the other object because its pointer may differ from run to run.
    for (const Testing::Heard& entry : heard) {
        mix(&entry.type, sizeof entry.type);
        mix(entry.otherTag.data(), entry.otherTag.size());
    }
    // Without contacts the hash would cover only motion, so a run that heard nothing fails.
    EXPECT_FALSE(heard.empty());
    return hash;
}

TEST(PhysicsDeterminism, SameSceneGivesTheSameResultEveryRun) {
    const uint64_t first = HashRun();
    // Objects of the second run take other slots in the handle table; results must not care.
    Engine::Scene unrelated;
    // These objects stay alive during the second run, since their scene lasts until the test ends.
    for (int i = 0; i < 7; ++i) {
        unrelated.CreateObject("Filler");
    }
    // Compared with a run in the same process, not with a stored number, so the hash itself may
    // change between builds.
    EXPECT_EQ(HashRun(), first);
}

using TraceTest = Testing::PhysicsScene;

// The bits of a float as the trace writes them.
std::string Bits(float value) {
    char word[16];
    // Eight hex digits with leading zeros, so 1.0f becomes 3f800000 and 0.0f becomes 00000000. The
    // buffer has room for them and the terminator.
    std::snprintf(word, sizeof word, "%08" PRIx32, Engine::BitCast<std::uint32_t>(value));
    return word;
}

TEST_F(TraceTest, WritesTheNamedBodysStateBitForBitAfterEachStepWhileAsked) {
    Road();
    Engine::RigidBody* car = Box("Car", {0.0f, 2.0f, 0.0f});
    car->SetVelocity({0.0f, 0.0f, 3.0f});
    car->SetAngularVelocity({0.5f, 0.0f, 0.0f});
    Box("Other", {4.0f, 2.0f, 0.0f});
    m_World.TraceBody("Car");
    testing::internal::CaptureStderr();
    Steps(2);
    // Read before the third step, so these values belong to the second traced line.
    const glm::vec3 p = car->Position();
    const glm::quat q = car->Rotation();
    const glm::vec3 v = car->Velocity();
    const glm::vec3 w = car->AngularVelocity();
    // Ends the trace before one more step, which must then write no line.
    m_World.TraceBody("");
    Steps(1);
    const std::string written = testing::internal::GetCapturedStderr();

    std::string expected = "body Car step 2:";
    // The trace lists the quaternion as x, y, z, w, while the glm::quat constructor takes w first.
    for (float value : {p.x, p.y, p.z, q.x, q.y, q.z, q.w, v.x, v.y, v.z, w.x, w.y, w.z}) {
        expected += " " + Bits(value);
    }
    std::istringstream lines(written);
    std::string first;
    std::string second;
    std::string more;
    ASSERT_TRUE(std::getline(lines, first) && std::getline(lines, second)) << written;
    EXPECT_EQ(first.rfind("body Car step 1: ", 0), 0U) << first;
    // The header "body Car step 1:" is 16 characters long. Skipping it compares only the values,
    // as the step numbers differ in any case.
    EXPECT_NE(first.substr(16), second.substr(16)) << "the body moved between the steps";
    EXPECT_EQ(second, expected);
    EXPECT_FALSE(std::getline(lines, more))
        << "another body's or an untraced step's line: " << more;
}

}  // namespace
