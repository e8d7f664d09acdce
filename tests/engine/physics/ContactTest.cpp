/*
 * Runs small physics scenes step by step and checks which contact and trigger events each side is
 * told about. The fixture supplies the road, the boxes and the stepping; ContactLog components on
 * the objects record what they hear, and the tests read those records afterwards. The logs have to
 * be attached before the steps whose events they should catch. Later tests destroy or deactivate
 * an object while it is touching another and check what the remaining side learns.
 */
#include <gtest/gtest.h>

#include "tests/engine/physics/PhysicsTestSupport.hpp"

namespace {

using Engine::PhysicsEventType;
using Testing::ContactLog;

using ContactTest = Testing::PhysicsScene;

TEST_F(ContactTest, DroppedBoxTouchesTheRoadOnceOnEachSideAndFallsAsleep) {
    Engine::SceneObject* road = Road();
    auto* roadLog = road->AddComponent<ContactLog>();
    // About a car: 2 × 1.5 × 4.5 m, 1000 kg, its bottom 1 m above the road.
    Engine::RigidBody* car = Box("Car", {0.0f, 1.75f, 0.0f}, {2.0f, 1.5f, 4.5f}, 1000.0f);
    car->Owner().SetTag("Player");
    auto* carLog = car->Owner().AddComponent<ContactLog>();

    // Stays negative until the car sleeps, which also ends the loop. A step is 0.02 s, so 150
    // steps are 3 s and the limit of 100 is 2 s.
    int asleepAfter = -1;
    for (int step = 1; step <= 150 && asleepAfter < 0; ++step) {
        Steps(1);
        if (car->IsSleeping()) {
            asleepAfter = step;
        }
    }
    ASSERT_GT(asleepAfter, 0) << "still awake after 3 s";
    EXPECT_LE(asleepAfter, 100) << "a resting car should sleep within 2 s of being dropped";

    // A single entry in all: staying in contact and falling asleep report nothing further.
    ASSERT_EQ(carLog->Entries().size(), 1u);
    const Testing::Heard& carSide = carLog->Entries()[0];
    EXPECT_EQ(carSide.type, PhysicsEventType::ContactBegin);
    EXPECT_EQ(carSide.other, road);
    EXPECT_EQ(carSide.otherTag, "Road");
    ASSERT_FALSE(carSide.points.empty());
    // The road's surface is at y = 0 and the car is 2 m wide, so contact points lie within 1 m of
    // its middle; the rest is margin.
    for (const glm::vec3& point : carSide.points) {
        EXPECT_NEAR(point.y, 0.0f, 0.05f);
        EXPECT_LE(std::abs(point.x), 1.05f);
    }
    // Falling onto the road: the road comes up at this body.
    EXPECT_GT(carSide.relativeVelocity.y, 3.0f);

    ASSERT_EQ(roadLog->Entries().size(), 1u);
    const Testing::Heard& roadSide = roadLog->Entries()[0];
    EXPECT_EQ(roadSide.type, PhysicsEventType::ContactBegin);
    EXPECT_EQ(roadSide.other, &car->Owner());
    EXPECT_EQ(roadSide.otherTag, "Player");
    // Each side gets the velocity of the other relative to itself, so the two are exact opposites.
    EXPECT_EQ(roadSide.relativeVelocity, -carSide.relativeVelocity);

    // At rest on the road, and the object shows where the body is.
    EXPECT_NEAR(car->GetTransform().Position().y, 0.75f, 0.02f);
    Steps(25);
    EXPECT_EQ(carLog->Entries().size(), 1u) << "sleeping on the road is no new contact";
}

TEST_F(ContactTest, TriggerReportsEnterAndExitToBothSidesAndPushesNothing) {
    Engine::SceneObject* zone = m_Scene.CreateObject("Zone");
    auto* zoneCollider = zone->AddComponent<Engine::BoxCollider>();
    zoneCollider->SetSize({2.0f, 2.0f, 2.0f});
    zoneCollider->SetIsTrigger(true);
    auto* zoneLog = zone->AddComponent<ContactLog>();

    Engine::RigidBody* ball = Box("Ball", {-4.0f, 0.0f, 0.0f}, glm::vec3(0.5f));
    // Without gravity or drag the ball keeps its speed, so a change in velocity could only come
    // from the trigger.
    ball->SetUseGravity(false);
    ball->SetAngularDrag(0.0f);
    ball->SetVelocity({5.0f, 0.0f, 0.0f});
    auto* ballLog = ball->Owner().AddComponent<ContactLog>();

    // 80 steps are 1.6 s, and at 5 m/s that is 8 m, from x = -4 to x = 4. The ball is 0.5 m wide
    // and the zone reaches 1 m each way, so they overlap between x = -1.25 and x = 1.25.
    Steps(80);  // 4 m in, 4 m out

    for (const auto* log : {zoneLog, ballLog}) {
        ASSERT_EQ(log->Entries().size(), 2u);
        EXPECT_EQ(log->Entries()[0].type, PhysicsEventType::TriggerEnter);
        EXPECT_EQ(log->Entries()[1].type, PhysicsEventType::TriggerExit);
        EXPECT_TRUE(log->Entries()[0].points.empty());
    }
    EXPECT_EQ(zoneLog->Entries()[0].other, &ball->Owner());
    EXPECT_EQ(ballLog->Entries()[0].other, zone);
    EXPECT_EQ(ball->Velocity(), glm::vec3(5.0f, 0.0f, 0.0f));
    EXPECT_NEAR(ball->Position().x, 4.0f, 1e-3f);
}

TEST_F(ContactTest, TriggerCarriedByABodySeesTheRoadButNotItsOwnBody) {
    Engine::SceneObject* road = Road();
    Engine::RigidBody* car = Box("Car", {0.0f, 1.0f, 0.0f}, {2.0f, 1.0f, 4.0f}, 1000.0f);
    auto* carLog = car->Owner().AddComponent<ContactLog>();
    // A wheel: a trigger that reaches 0.2 m below the body and overlaps it.
    Engine::SceneObject* wheel = car->Owner().CreateChild("Wheel");
    // The wheel's box spans 0.1 to 0.9 m below the car's centre, while the car's own box ends at
    // 0.5 m.
    wheel->GetTransform().SetLocalPosition({1.0f, -0.5f, 1.5f});
    auto* wheelCollider = wheel->AddComponent<Engine::BoxCollider>();
    wheelCollider->SetSize({0.4f, 0.8f, 0.8f});
    wheelCollider->SetIsTrigger(true);
    auto* wheelLog = wheel->AddComponent<ContactLog>();

    // The wheel has no body of its own, so its collider belongs to the body of the object above
    // it.
    EXPECT_EQ(wheelCollider->AttachedRigidBody(), car);
    Steps(60);

    // Only the road is reported, although the wheel overlaps the car from the start.
    ASSERT_EQ(wheelLog->Entries().size(), 1u);
    EXPECT_EQ(wheelLog->Entries()[0].type, PhysicsEventType::TriggerEnter);
    EXPECT_EQ(wheelLog->Entries()[0].other, road);
    // The trigger is no part of the body's shape: the body rests on its own box.
    EXPECT_NEAR(car->Position().y, 0.5f, 0.02f);
    // The wheel's trigger event is not passed up to the car, whose log holds just its own contact.
    ASSERT_EQ(carLog->Entries().size(), 1u);
    EXPECT_EQ(carLog->Entries()[0].otherTag, "Road");
}

// Destroys whatever it touches.
class Crusher final : public Engine::Component {
  public:
    void OnContactBegin(const Engine::Contact& contact) override {
        // Destroys the other object from inside the callback, while that contact is still being
        // reported to the remaining listeners.
        GetScene().Destroy(contact.other);
    }
};

TEST_F(ContactTest, ObjectsDestroyedMidContactHearNothingMore) {
    Engine::SceneObject* road = Road();
    // Created after the road, so the road's listeners hear each contact first.
    road->AddComponent<Crusher>();
    // The record is kept outside the component, so it can still be read after the box and its log
    // are destroyed.
    std::vector<Testing::Heard> boxHeard;
    Engine::RigidBody* box = Box("Box", {0.0f, 1.0f, 0.0f});
    box->Owner().AddComponent<ContactLog>(&boxHeard);
    std::vector<Testing::Heard> roadHeard;
    road->AddComponent<ContactLog>(&roadHeard);

    Engine::Ref<Engine::SceneObject> boxRef(&box->Owner());
    Steps(60);

    EXPECT_FALSE(boxRef) << "the crusher destroyed the box";
    EXPECT_TRUE(boxHeard.empty()) << "a destroyed object's components hear no callback";
    ASSERT_EQ(roadHeard.size(), 2u);
    EXPECT_EQ(roadHeard[0].type, PhysicsEventType::ContactBegin);
    // The road learns the contact is over, though the box is gone.
    EXPECT_EQ(roadHeard[1].type, PhysicsEventType::ContactEnd);
    // The box no longer exists when the end is reported, so a listener must expect a null object
    // here.
    EXPECT_EQ(roadHeard[1].other, nullptr);
}

TEST_F(ContactTest, DeactivatingATouchingObjectEndsTheContactForTheOther) {
    Engine::SceneObject* road = Road();
    auto* roadLog = road->AddComponent<ContactLog>();
    Engine::RigidBody* box = Box("Box", {0.0f, 0.6f, 0.0f});
    box->Owner().SetTag("Pooled");
    Steps(20);
    ASSERT_EQ(roadLog->Count(PhysicsEventType::ContactBegin), 1);

    // A deactivated object still exists, so unlike a destroyed one it is named in the end event,
    // with its tag.
    box->Owner().SetActive(false);
    Steps(1);
    ASSERT_EQ(roadLog->Entries().size(), 2u);
    EXPECT_EQ(roadLog->Entries()[1].type, PhysicsEventType::ContactEnd);
    EXPECT_EQ(roadLog->Entries()[1].other, &box->Owner());
    EXPECT_EQ(roadLog->Entries()[1].otherTag, "Pooled");

    // Back from the pool, at rest where it was: a new contact.
    box->Owner().SetActive(true);
    Steps(5);
    EXPECT_EQ(roadLog->Count(PhysicsEventType::ContactBegin), 2);
}

}  // namespace
