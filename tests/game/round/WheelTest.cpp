#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/particles/ParticleSystem.hpp"
#include "engine/physics/BoxCollider.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/physics/RigidBody.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/scene/Transform.hpp"
#include "game/Game.hpp"
#include "game/round/Wheel.hpp"
#include "tests/game/round/ShakeRecorder.hpp"
#include "tests/support/LogCapture.hpp"

namespace {

using Skarden::Wheel;

// A car body with one wheel above a road, dropped onto it by real physics. The wheel's trigger
// box reaches a metre below the body, so even a fast fall overlaps the road one physics step
// before the body lands on it. Shake requests are collected while the rig lives.
class WheelRig {
  public:
    explicit WheelRig(bool tireMarks = false, bool cameraShake = true) {
        scene.AddSystem<Engine::PhysicsWorld>("bullet");
        Engine::SceneObject* road = scene.CreateObject("Road");
        road->SetTag("Road");
        auto* ground = road->AddComponent<Engine::BoxCollider>();
        ground->SetSize(glm::vec3(20.0f, 1.0f, 100.0f));
        ground->SetCenter(glm::vec3(0.0f, -0.5f, 0.0f));

        car = scene.CreateObject("Car");
        car->GetTransform().SetPosition(glm::vec3(0.0f, 1.0f, 0.0f));
        body = car->AddComponent<Engine::RigidBody>();
        auto* shell = car->AddComponent<Engine::BoxCollider>();
        shell->SetSize(glm::vec3(1.7f, 1.0f, 3.8f));
        shell->SetCenter(glm::vec3(0.0f, 0.5f, 0.0f));
        Engine::SceneObject* object = car->CreateChild("Wheel_FL");
        object->GetTransform().SetLocalPosition(glm::vec3(-0.8f, 0.35f, 1.2f));
        auto* trigger = object->AddComponent<Engine::BoxCollider>();
        trigger->SetSize(glm::vec3(0.3f, 2.6f, 2.6f));
        trigger->SetIsTrigger(true);
        wheel = object->AddComponent<Wheel>();
        if (tireMarks) {
            marks = object->CreateChild("TireMarks")->AddComponent<Engine::ParticleSystem>();
            marks->SetPlayOnAwake(false);
            marks->Stop();
            wheel->TireMarks = marks;
        }
        // The camera shake's place, filled by the hub.
        if (cameraShake) {
            shakes =
                &scene.CreateObject("CameraShake")->AddComponent<Testing::ShakeRecorder>()->shakes;
        }
        scene.CreateObject("Game")->AddComponent<Skarden::Game>();
    }
    WheelRig(const WheelRig&) = delete;
    WheelRig& operator=(const WheelRig&) = delete;

    // Let the car fall from the height until the wheel has touched the road, and one frame more.
    void Drop(float height) {
        body->SetPosition(glm::vec3(0.0f, height, 0.0f));
        body->SetVelocity(glm::vec3(0.0f));
        // Without a camera shake to hear the touch, two seconds are enough to land.
        const std::size_t before = shakes != nullptr ? shakes->size() : 0;
        const int frames = shakes != nullptr ? 300 : 100;
        for (int i = 0; i < frames && (shakes == nullptr || shakes->size() == before); ++i) {
            scene.Frame(0.02f);
        }
        scene.Frame(0.02f);
    }

    Engine::Scene scene;
    Engine::SceneObject* car = nullptr;
    Engine::RigidBody* body = nullptr;
    Wheel* wheel = nullptr;
    Engine::ParticleSystem* marks = nullptr;
    const std::vector<QuorvelFramework::Runtime::CameraShakeRequest>* shakes = nullptr;
};

TEST(Wheel, TouchingGroundShakesTheCameraAndDrawsTireMarksOnlyAfterTheLanding) {
    struct Case {
        bool tireMarks;
        bool showTireMark;
    };
    for (const Case c :
         {Case{false, false}, Case{false, true}, Case{true, false}, Case{true, true}}) {
        SCOPED_TRACE(testing::Message() << "marks " << c.tireMarks << ", shown " << c.showTireMark);
        WheelRig rig(c.tireMarks);
        rig.wheel->ShowTireMark = c.showTireMark;
        rig.Drop(1.5f);
        ASSERT_FALSE(rig.shakes->empty());
        const QuorvelFramework::Runtime::CameraShakeRequest& shake = rig.shakes->front();
        EXPECT_EQ(shake.numberOfShakes, 6);
        EXPECT_EQ(shake.speed, 50);
        EXPECT_DOUBLE_EQ(shake.decay, 0.6);
        EXPECT_TRUE(shake.multiplyByTimeScale);
        EXPECT_EQ(shake.rotationAmount, glm::vec3(0.0f));
        if (rig.marks != nullptr) {
            EXPECT_EQ(rig.marks->IsEmitting(), c.showTireMark);
        }
    }
}

TEST(Wheel, ShakeGrowsWithTheFallingSpeedAboveItsFloor) {
    struct Case {
        float height;
        float least;
        float most;
    };
    // From 0.3 m the wheel touches the road almost at once: the floor of 0.05 holds. From 45 m
    // it comes at about 30 m/s, a hundredth of which is the amount.
    for (const Case c : {Case{0.3f, 0.05f, 0.05f}, Case{45.0f, 0.25f, 0.32f}}) {
        SCOPED_TRACE(c.height);
        WheelRig rig;
        rig.Drop(c.height);
        ASSERT_FALSE(rig.shakes->empty());
        const glm::vec3 amount = rig.shakes->front().shakeAmount;
        EXPECT_GE(amount.x, c.least);
        EXPECT_LE(amount.x, c.most);
        EXPECT_EQ(amount.y, amount.x);
        EXPECT_EQ(amount.z, amount.x);
    }
}

TEST(Wheel, LeavingTheGroundOrTheRoundEndStopsTheMarks) {
    WheelRig rig(true);
    rig.wheel->ShowTireMark = true;
    rig.Drop(1.5f);
    ASSERT_TRUE(rig.marks->IsEmitting());

    rig.body->SetPosition(glm::vec3(0.0f, 10.0f, 0.0f));
    rig.scene.Frame(0.02f);
    EXPECT_FALSE(rig.marks->IsEmitting());

    rig.Drop(1.5f);
    ASSERT_TRUE(rig.marks->IsEmitting());
    rig.wheel->StopTireMarksParticleSystem();
    EXPECT_FALSE(rig.marks->IsEmitting());
    EXPECT_FALSE(rig.wheel->ShowTireMark);
}

TEST(Wheel, SpinsBySpeedDegreesEveryFrame) {
    WheelRig rig;
    rig.wheel->Speed = 10.0f;
    for (int i = 0; i < 3; ++i) {
        rig.scene.Frame(1.0f / 30.0f);
    }
    EXPECT_NEAR(rig.wheel->GetTransform().LocalEulerAngles().x, 30.0f, 1e-3f);
}

TEST(Wheel, WithoutACameraShakeALandingShakesNothingAndNamesTheEmptySlot) {
    WheelRig rig(false, false);
    Testing::LogCapture log;
    rig.Drop(1.5f);
    const std::vector<std::string> errors = log.Errors();
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.front().find("Skarden.Game.CameraShake is empty"), std::string::npos);
}

}  // namespace
