#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>

#include "engine/physics/BoxCollider.hpp"
#include "engine/physics/PhysicsTypes.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/scene/Contact.hpp"
#include "engine/scene/SceneObject.hpp"
#include "framework/storage/SaveComponent.hpp"
#include "game/ClickQuality.hpp"
#include "game/Game.hpp"
#include "game/lobby/DataComponent.hpp"
#include "game/lobby/PlayerRecord.hpp"
#include "game/round/Car.hpp"
#include "game/round/Formula.hpp"
#include "game/round/Wheel.hpp"
#include "tests/game/round/RoundScene.hpp"

namespace {

using Skarden::CarState;
using Skarden::ClickQuality;

// Keeps the contacts the car's body begins, with the frame of each, beside the controller.
class ContactRecorder final : public Engine::Component {
  public:
    struct Begun {
        uint64_t frame = 0;
        std::string tag;
    };
    void OnContactBegin(const Engine::Contact& contact) override {
        begun.push_back({GetScene().GetTime().FrameCount(), contact.otherTag});
    }
    bool AnySince(uint64_t frame) const {
        for (const Begun& b : begun) {
            if (b.frame >= frame) {
                return true;
            }
        }
        return false;
    }
    std::vector<Begun> begun;
};

class RoundRulesTest : public Testing::RoundScene {
  protected:
    void SetUp() override { central->UserData.TutorialDone = true; }

    Engine::RigidBody& Body() { return *car->Rigidbody; }
    Engine::PhysicsWorld& Physics() { return *scene.GetSystem<Engine::PhysicsWorld>(); }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            Frame();
        }
    }
    // Three Perfect taps: the car leaves the road.
    void FlyOff() {
        for (int tap = 0; tap < 3; ++tap) {
            TapInWindow(0.9f);
        }
        ASSERT_EQ(car->State, CarState::Flying);
    }
    void HoldFor(int frames) {
        const uint64_t next = scene.GetTime().FrameCount() + 1;
        input.Hold(Engine::Key::Space, next, next + static_cast<uint64_t>(frames));
    }
    // A car that nothing touches or slows: above the road, no gravity, no drag. (At rest in
    // Finish it would end its round at the next frame: give it a spin first.)
    void FloatFree(CarState state) {
        Physics().SetGravity(glm::vec3(0.0f));
        car->State = state;
        Body().SetLocks(Engine::AxisLock::PositionX);
        Body().SetDrag(0.0f);
        Body().SetAngularDrag(0.0f);
        Body().SetPosition(car->GetTransform().Position() + glm::vec3(0.0f, 20.0f, 0.0f));
        Body().SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        Body().SetVelocity(glm::vec3(0.0f));
        Body().SetAngularVelocity(glm::vec3(0.0f));
    }
    // End the running round with the controller's distance at `distance`.
    void EndRoundAt(double distance) {
        StartRound();
        car->State = CarState::Finish;
        Body().SetVelocity(glm::vec3(0.0f));
        Body().Sleep();
        car->Distance = distance;
        ASSERT_TRUE(RunUntil([this] { return !central->InRound(); }));
    }
};

TEST_F(RoundRulesTest, FuelBurnsOnlyWhileHeldAndWhenItRunsOutTheCarFallsFree) {
    StartRound();
    FlyOff();
    // Let the jump push end so only the propeller changes the forward speed.
    Frames(40);
    ASSERT_EQ(car->State, CarState::Flying);
    const float full = car->MaxFuel();
    ASSERT_EQ(car->Fuel(), full);
    const float mass = Body().Mass();
    const float propeller = Skarden::Formula::PropellerPower(0).z;

    struct Phase {
        const char* name;
        int held;
    };
    // Held, released (the rest of the fuel stays), held again.
    const Phase phases[] = {{"hold", 9}, {"release", 0}, {"resume", 6}};
    float fuel = full;
    for (const Phase& phase : phases) {
        SCOPED_TRACE(phase.name);
        const float speed = Body().Velocity().z;
        HoldFor(phase.held);
        Frames(phase.held + 3);
        fuel -= static_cast<float>(phase.held) * kStep;
        EXPECT_NEAR(car->Fuel(), fuel, 1e-4f);
        EXPECT_NEAR(Body().Velocity().z - speed, static_cast<float>(phase.held) * propeller / mass,
                    0.02f);
        EXPECT_EQ(car->State, CarState::Flying);
    }

    // Held until the tank is dry: the car falls free, and holding on pushes no more.
    HoldFor(200);
    ASSERT_TRUE(RunUntil([this] { return car->State != CarState::Flying; }, 2.0f));
    EXPECT_EQ(car->State, CarState::FreeFall);
    EXPECT_LE(car->Fuel(), 0.0f);
    EXPECT_EQ(Body().Locks(), Engine::AxisLock::PositionX);
    const float speed = Body().Velocity().z;
    Frames(10);
    EXPECT_NEAR(Body().Velocity().z, speed, 0.01f);
}

TEST_F(RoundRulesTest, ClimbAndSinkAreDampedAlikeAboveTheHeightLimit) {
    StartRound();
    FloatFree(CarState::FreeFall);
    struct Case {
        float height;
        float vertical;
    };
    const Case cases[] = {{150.0f, 2.0f},  {199.0f, -2.0f}, {250.0f, 2.0f},
                          {250.0f, -2.0f}, {290.0f, 2.0f},  {400.0f, -2.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        const glm::vec3 at = car->GetTransform().Position();
        Body().SetPosition(glm::vec3(at.x, c.height, at.z));
        Body().SetVelocity(glm::vec3(0.0f, c.vertical, 0.0f));
        Frame();
        // 1 at 200 m down to 0.1 at 300 m and above, per 0.016 s of frame time.
        const float m = std::min(c.height, 300.0f);
        const float k = c.height > 200.0f ? ((m - 200.0f) / -100.0f + 1.0f) * 0.9f + 0.1f : 1.0f;
        EXPECT_NEAR(Body().Velocity().y, c.vertical * std::pow(k, kStep / 0.016f),
                    0.01f * std::abs(c.vertical));
    }
}

TEST_F(RoundRulesTest, OnlyTheRoadAfterThirtyFramesIsALanding) {
    auto* contacts = car->Owner().AddComponent<ContactRecorder>();
    struct Case {
        const char* name;
        bool road;
    };
    const Case cases[] = {{"road", true}, {"something else", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartRound();
        const float ground = car->GetTransform().Position().y;
        FlyOff();
        const uint64_t jumped = scene.GetTime().FrameCount();
        // Dropped back onto the road at once: a contact, but before the gate opens.
        Frame();
        const glm::vec3 at = car->GetTransform().Position();
        Body().SetPosition(glm::vec3(at.x, ground + 0.3f, at.z));
        Body().SetVelocity(glm::vec3(0.0f, -6.0f, Body().Velocity().z));
        contacts->begun.clear();
        while (scene.GetTime().FrameCount() < jumped + 28) {
            Frame();
        }
        ASSERT_TRUE(contacts->AnySince(jumped)) << "the drop touched nothing";
        EXPECT_EQ(car->State, CarState::Flying);

        const auto retag = [this] {
            for (auto* collider : scene.FindComponents<Engine::BoxCollider>()) {
                if (collider->Owner().CompareTag("Road")) {
                    collider->Owner().SetTag("Untagged");
                }
            }
        };
        contacts->begun.clear();
        const uint64_t gate = jumped + 31;
        ASSERT_TRUE(RunUntil([&] {
            if (!c.road) {
                retag();
            }
            return car->State == CarState::Finish || contacts->AnySince(gate);
        }));
        Frame();
        if (!c.road) {
            EXPECT_NE(car->State, CarState::Finish);
            break;
        }
        ASSERT_EQ(car->State, CarState::Finish);
        EXPECT_FLOAT_EQ(Body().Drag(), 0.1f);
        EXPECT_EQ(Body().Locks(), Engine::AxisLock::PositionX);
        ASSERT_TRUE(car->Car);
        ASSERT_FALSE(car->Car->Wheels.empty());
        for (const auto& wheel : car->Car->Wheels) {
            EXPECT_TRUE(wheel->ShowTireMark);
        }
        ASSERT_TRUE(RunUntil([this] { return !central->InRound(); }));
    }
}

TEST_F(RoundRulesTest, ABoostPushesTheBodyInProportionToItsGrade) {
    struct Case {
        float from;  // the tap comes in the first frame past this, in the window
        ClickQuality quality;
        float factor;
    };
    const Case cases[] = {{0.1f, ClickQuality::Good, 0.6f},
                          {0.6f, ClickQuality::Great, 0.8f},
                          {0.88f, ClickQuality::Perfect, 1.0f},
                          {1.1f, ClickQuality::Good, 0.6f}};
    const float power = Skarden::Formula::N2OSystemPower(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        // No run-up push, no drag and off the road: the boost alone moves the body.
        central->CarData.HorsePower = 0;
        StartRound();
        Body().SetDrag(0.0f);
        Body().SetPosition(car->GetTransform().Position() + glm::vec3(0.0f, 2.0f, 0.0f));
        Frame();
        while (car->RunningTime() < car->FirstAddForceTime() + c.from) {
            Frame();
        }
        const float before = Body().Velocity().z;
        PressNextFrame(Engine::Key::Space);
        Frames(45);
        ASSERT_EQ(car->TapCount(), 1);
        EXPECT_EQ(car->Taps()[0].quality, c.quality);
        // The push grows to full strength over a second and lasts a second (30 frames):
        // the body receives about 15.5 frames' worth of the full push.
        const float full = power * 1.5f * c.factor;
        const float impulse = (Body().Velocity().z - before) * Body().Mass();
        EXPECT_GT(impulse, 15.0f * full);
        EXPECT_LT(impulse, 17.0f * full);
        car->State = CarState::Finish;
        Body().SetVelocity(glm::vec3(0.0f));
        Body().Sleep();
        ASSERT_TRUE(RunUntil([this] { return !central->InRound(); }));
    }
}

TEST_F(RoundRulesTest, RotationScoreCountsTheDegreesTurnedWhileTumbling) {
    struct Case {
        CarState state;
        glm::vec3 spin;
    };
    const Case cases[] = {{CarState::Finish, {-2.0f, 0.0f, 0.0f}},
                          {CarState::Finish, {0.0f, 3.0f, 0.0f}},
                          {CarState::Finish, {0.0f, 0.0f, 1.5f}},
                          {CarState::FreeFall, {-2.0f, 0.0f, 0.0f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(Skarden::CarStateName(c.state));
        SCOPED_TRACE(c.spin.x + c.spin.y + c.spin.z);
        StartRound();
        FloatFree(c.state);
        Body().SetAngularVelocity(c.spin);
        Frame();
        const double score = car->RotationScore();
        const glm::quat from = Body().Rotation();
        Frames(10);
        const float turned = glm::degrees(glm::angle(glm::inverse(from) * Body().Rotation()));
        if (c.state == CarState::Finish) {
            EXPECT_NEAR(car->RotationScore() - score, turned, 0.01 * static_cast<double>(turned));
        } else {
            EXPECT_EQ(car->RotationScore(), 0.0);
        }
        car->State = CarState::Finish;
        Body().SetAngularVelocity(glm::vec3(0.0f));
        Body().Sleep();
        ASSERT_TRUE(RunUntil([this] { return !central->InRound(); }));
        Physics().SetGravity(Engine::kDefaultGravity);
    }
}

TEST_F(RoundRulesTest, RoundEndUnlocksTheFirstDistanceCarTheBestReachesAndSavesIt) {
    auto& list = Skarden::Game::Data()->CarDataList;
    const Skarden::UserData& record = central->UserData;
    // The first two distance cars not owned yet, both at 500 m; every other distance car out
    // of reach, and a car of another kind that would be free if it were counted.
    std::vector<std::int32_t> reachable;
    std::int32_t other = -1;
    for (Skarden::CarData& config : list) {
        if (record.HasUnlockCar(config.Id)) {
            continue;
        }
        if (config.UnlockType != Skarden::UnlockType::Distance) {
            if (other < 0) {
                other = config.Id;
                config.UnlockValue = 0;
            }
        } else if (reachable.size() < 2) {
            reachable.push_back(config.Id);
            config.UnlockValue = 500;
        } else {
            config.UnlockValue = 1'000'000'000;
        }
    }
    ASSERT_EQ(reachable.size(), 2u);
    ASSERT_GE(other, 0);

    struct Case {
        double distance;
        std::vector<std::int32_t> owned;  // of the two, after the round
    };
    const Case cases[] = {
        {499.9, {}},                           // short of the mark by a fraction
        {500.2, {reachable[0]}},               // at the mark: the first in list order
        {20.0, {reachable[0], reachable[1]}},  // a short round: the best still reaches it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        EndRoundAt(c.distance);
        auto stored =
            Skarden::Game::Save()->JsonLoad<Skarden::UserData>(Skarden::PlayerRecord::FileName);
        ASSERT_TRUE(stored.IsLoaded());
        for (std::int32_t id : reachable) {
            const bool expected = std::find(c.owned.begin(), c.owned.end(), id) != c.owned.end();
            EXPECT_EQ(record.HasUnlockCar(id), expected) << id;
            EXPECT_EQ(stored.Value().HasUnlockCar(id), expected) << id;
        }
        EXPECT_FALSE(record.HasUnlockCar(other));
    }
}

}  // namespace
