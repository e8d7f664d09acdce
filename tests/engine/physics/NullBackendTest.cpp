/*
 * Runs rigid bodies through worlds that do not simulate and then builds bodies from JSON templates
 * in a Bullet world. The fixture picks its backend by name, and its test sets values on a body,
 * advances frames and reads the same values back unchanged. A world given an unknown backend name
 * has to behave the same way after logging one error. In the template test a LogCapture shared by
 * a good and a bad template separates a clean load from a rejected value.
 */
#include <gtest/gtest.h>

#include "engine/assets/Template.hpp"
#include "tests/engine/physics/PhysicsTestSupport.hpp"
#include "tests/support/LogCapture.hpp"

namespace {

using Engine::AxisLock;

class NullBackendTest : public Testing::PhysicsScene {
  protected:
    NullBackendTest() : Testing::PhysicsScene("null") {}
};

TEST_F(NullBackendTest, FieldsRoundTripAndNothingMoves) {
    Engine::RigidBody* body = Box("Car", {1.0f, 2.0f, 3.0f}, {2.0f, 1.0f, 4.0f});
    body->SetMass(1000.0f);
    body->SetDrag(0.4f);
    body->SetAngularDrag(0.1f);
    body->SetUseGravity(false);
    body->SetLocks(AxisLock::PositionX | AxisLock::Rotation);
    body->SetVelocity({0.0f, 1.0f, 30.0f});
    body->SetAngularVelocity({0.5f, 0.0f, 0.0f});
    body->SetCenterOfMass({0.0f, -0.25f, 0.5f});
    const glm::quat turned = Engine::EulerToQuaternion({-10.0f, 0.0f, 0.0f});
    body->SetRotation(turned);
    // With simulation this impulse would add 450 / 1000 = 0.45 to the z velocity, so the exact 30
    // expected below shows that it had no effect.
    body->AddForce({0.0f, 0.0f, 450.0f}, Engine::ForceMode::Impulse);

    Steps(10);

    EXPECT_EQ(body->Mass(), 1000.0f);
    EXPECT_EQ(body->Drag(), 0.4f);
    EXPECT_EQ(body->AngularDrag(), 0.1f);
    EXPECT_FALSE(body->UseGravity());
    EXPECT_EQ(body->Locks(), AxisLock::PositionX | AxisLock::Rotation);
    EXPECT_EQ(body->Velocity(), glm::vec3(0.0f, 1.0f, 30.0f));
    EXPECT_EQ(body->AngularVelocity(), glm::vec3(0.5f, 0.0f, 0.0f));
    EXPECT_EQ(body->CenterOfMass(), glm::vec3(0.0f, -0.25f, 0.5f));
    EXPECT_EQ(body->Position(), glm::vec3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(body->GetTransform().Position(), glm::vec3(1.0f, 2.0f, 3.0f));
    // The dot product of two unit quaternions is 1 when they are equal, and the tolerance leaves
    // room for rounding when the rotation is stored.
    EXPECT_NEAR(glm::dot(body->Rotation(), turned), 1.0f, 1e-6f);

    body->SetIsKinematic(true);
    EXPECT_TRUE(body->IsKinematic());
    body->SetIsKinematic(false);
    body->Sleep();
    EXPECT_TRUE(body->IsSleeping());
    // Sleep() also clears the velocity set at the start, which ten frames had left alone.
    EXPECT_EQ(body->Velocity(), glm::vec3(0.0f));
    body->WakeUp();
    EXPECT_FALSE(body->IsSleeping());

    // Code still moves objects, and their bodies follow.
    body->GetTransform().SetPosition({5.0f, 0.0f, 0.0f});
    Steps(1);
    EXPECT_EQ(body->Position(), glm::vec3(5.0f, 0.0f, 0.0f));
}

TEST(PhysicsBackend, UnknownNameIsAnErrorAndRunsWithoutSimulation) {
    // The capture has to exist before AddSystem, because the error is logged while the world is
    // being added.
    Testing::LogCapture log;
    Engine::Scene scene;
    scene.AddSystem<Engine::PhysicsWorld>("havoc");
    // An ASSERT, since the next line indexes the first error.
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("'havoc'"), std::string::npos);
    Engine::SceneObject* object = scene.CreateObject("Box");
    object->AddComponent<Engine::BoxCollider>();
    auto* body = object->AddComponent<Engine::RigidBody>();
    body->SetVelocity({1.0f, 0.0f, 0.0f});
    for (int i = 0; i < 5; ++i) {
        scene.Frame(Engine::Time::kFixedDeltaTime);
    }
    EXPECT_EQ(object->GetTransform().Position(), glm::vec3(0.0f));
    EXPECT_EQ(body->Velocity(), glm::vec3(1.0f, 0.0f, 0.0f));
}

TEST(PhysicsContent, TemplatesConfigureRegisteredComponents) {
    Engine::RegisterPhysicsComponents();
    Engine::Scene scene;
    scene.AddSystem<Engine::PhysicsWorld>("bullet");
    // Opened after the world is added, so the list holds only what loading the templates logs.
    Testing::LogCapture log;
    Engine::Template car("Prefabs/TestCar", nlohmann::json::parse(R"({
        "name": "Car", "position": [0, 5, 0],
        "components": [
            {"type": "RigidBody", "m_Mass": 1000, "m_Drag": 0.4, "m_AngularDrag": 0.2,
             "m_UseGravity": false, "m_IsKinematic": false, "m_Locks": 59},
            {"type": "BoxCollider", "m_Size": [2, 1.5, 4.5], "m_Center": [0, 0.75, 0]}
        ],
        "children": [{"name": "Wheel", "components": [
            {"type": "BoxCollider", "m_Size": [0.4, 0.8, 0.8], "m_IsTrigger": true}]}]
    })"));
    Engine::SceneObject* root = car.Instantiate(scene);
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(log.Errors().empty());
    auto* body = root->GetComponent<Engine::RigidBody>();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->Mass(), 1000.0f);
    EXPECT_FLOAT_EQ(body->Drag(), 0.4f);
    EXPECT_FLOAT_EQ(body->AngularDrag(), 0.2f);
    EXPECT_FALSE(body->UseGravity());
    // The template's 59 is 1 + 2 + 8 + 16 + 32: position x and y, plus all three rotation bits.
    // Position z, bit 4, stays free.
    EXPECT_EQ(body->Locks(), AxisLock::PositionX | AxisLock::PositionY | AxisLock::Rotation);
    // Only the car's own box counts. If the trigger on Wheel (volume 0.256, centred at 0) were
    // weighed against the car's 13.5, the result would be about 0.736.
    EXPECT_NEAR(body->CenterOfMass().y, 0.75f, 1e-6f);
    auto* wheel = root->Find("Wheel")->GetComponent<Engine::BoxCollider>();
    EXPECT_TRUE(wheel->IsTrigger());
    EXPECT_EQ(wheel->AttachedRigidBody(), body);

    Engine::Template broken("Prefabs/Broken", nlohmann::json::parse(R"({
        "name": "Feather", "components": [{"type": "RigidBody", "m_Mass": 0}]})"));
    Engine::SceneObject* feather = broken.Instantiate(scene);
    ASSERT_NE(feather, nullptr);
    // A mass of 0 is refused and the body keeps mass 1; the object is still created, and the error
    // names it.
    EXPECT_EQ(feather->GetComponent<Engine::RigidBody>()->Mass(), 1.0f);
    ASSERT_FALSE(log.Errors().empty());
    EXPECT_NE(log.Errors().back().find("'Feather'"), std::string::npos);
}

}  // namespace
