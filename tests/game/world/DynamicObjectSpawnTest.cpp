/*
 * Runs the spawner of oncoming cars, gull flocks, planes, perching birds and pedestrians, and
 * checks its timing, movement and pooling. The fixtures build a scene with a pool and a player
 * car, wait until the spawner's templates are loaded, and then advance in fixed steps while
 * counting the time that has passed. Most checks watch objects from outside: when they switch on
 * or off, how far they move in a frame, and whose children they are. The last two tests cover
 * small behaviours that work without the spawner.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "engine/animation/AnimationComponents.hpp"
#include "engine/assets/Assets.hpp"
#include "engine/core/Random.hpp"
#include "engine/physics/BoxCollider.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/physics/RigidBody.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"
#include "framework/pool/ObjectPoolComponent.hpp"
#include "game/world/AutoCar.hpp"
#include "game/world/AutoRotation.hpp"
#include "game/world/ControlEulerAngle.hpp"
#include "game/world/ControlPosition.hpp"
#include "game/world/DynamicObjectGenerator.hpp"
#include "game/world/DynamicObjectSpawnComponent.hpp"

namespace {

using Skarden::DynamicObjectSpawnComponent;

// How far a limb that hangs (or sticks out) along `rest` from its joint points along `axis`
// now: its joint's turn read from the pose, whatever Euler angles it went through.
float Swing(const Engine::SceneObject& model, const char* joint, const glm::vec3& rest,
            const glm::vec3& axis) {
    // The result is the share of the turned limb that points along the axis: a leg hanging down
    // and turned 30 degrees forward gives sin 30° = 0.5 along the forward axis. A joint that is
    // not found gives 0, which the tests for a visible swing would reject.
    const Engine::SceneObject* limb = model.Find(joint);
    return limb != nullptr ? glm::dot(limb->GetTransform().LocalRotation() * rest, axis) : 0.0f;
}

// Scene with a spawner that has finished loading. The player's car stays at the origin unless a
// test gives it a speed, so positions along z are also distances from it.
class SpawnTest : public ::testing::Test {
  protected:
    SpawnTest() {
        // A fixed seed makes the random places, intervals and flock sizes the same on every run.
        Engine::Random::Shared().SetSeed(7);
        Engine::RegisterAnimationComponents();
        scene.AddSystem<Engine::PhysicsWorld>("null");
        scene.CreateObject("ObjectPool")
            ->AddComponent<QuorvelFramework::Runtime::ObjectPoolComponent>();
        body = scene.CreateObject("Car")->AddComponent<Engine::RigidBody>();
        spawn =
            scene.CreateObject("DynamicObjectSpawn")->AddComponent<DynamicObjectSpawnComponent>();
        spawn->m_Car = body;
        // Templates load in the background, so frames run until the spawner is ready, at most 100
        // of them (5 s of scene time). The first test asserts that this was enough.
        for (int frame = 0; frame < 100 && !spawn->Ready(); ++frame) {
            Frame();
        }
    }

    // A frame as the application runs it: loads asked for earlier complete first.
    void Frame() {
        Engine::Assets::PollRequests();
        scene.Frame(kStep);
        // Counts from the first frame, including those spent on loading; tests that need a
        // relative time remember their own start.
        now += kStep;
    }
    void Run(float seconds) {
        // The half step absorbs the rounding error of the summed times: for 1 s the limit is
        // 0.975, so exactly 20 frames run and not 21.
        for (float t = 0.0f; t < seconds - kStep / 2.0f; t += kStep) {
            Frame();
        }
    }
    // Everything made from a template of that name under the spawner.
    std::vector<Engine::SceneObject*> Made(const std::string& name) const {
        std::vector<Engine::SceneObject*> found;
        const Engine::SceneObject& root = spawn->Owner();
        // Goes through direct children and takes switched-off ones too, so pooled objects are in
        // the result and callers have to test ActiveSelf() themselves.
        for (std::size_t i = 0; i < root.ChildCount(); ++i) {
            if (root.Child(i)->Name() == name) {
                found.push_back(root.Child(i));
            }
        }
        return found;
    }

    static constexpr float kStep = 0.05f;
    Engine::Scene scene;
    Engine::RigidBody* body = nullptr;
    DynamicObjectSpawnComponent* spawn = nullptr;
    float now = 0.0f;
};

TEST_F(SpawnTest, StartUpLeavesTenOncomingCarsOneInEachHundredUnitBand) {
    ASSERT_TRUE(spawn->Ready());
    // A timed car may already have joined during start-up, so more than ten are allowed; the first
    // ten entries are the ones placed at the start.
    ASSERT_GE(spawn->ActiveOtherCar.size(), 10u);
    std::vector<float> ahead;
    for (std::size_t i = 0; i < 10; ++i) {
        const Engine::Transform& car = spawn->ActiveOtherCar[i]->GetTransform();
        const glm::vec3 position = car.Position();
        ahead.push_back(position.z);
        EXPECT_GE(position.x, -13.0f);
        EXPECT_LE(position.x, -7.0f);
        // Oncoming cars face the player: their forward direction is -z.
        EXPECT_NEAR(glm::dot(car.Forward(), glm::vec3(0.0f, 0.0f, -1.0f)), 1.0f, 1e-5f);
        EXPECT_EQ(car.LocalScale(), glm::vec3(1.5f));
        EXPECT_TRUE(car.Owner().ActiveSelf());
    }
    // The list need not be ordered by distance. Once sorted, entry i must lie in band i, for
    // example between 305 and 390 for i = 3.
    std::sort(ahead.begin(), ahead.end());
    for (std::size_t i = 0; i < ahead.size(); ++i) {
        // Placed 10 to 89 units into its band; driving since then takes off at most a few.
        EXPECT_GT(ahead[i], 100.0f * static_cast<float>(i) + 5.0f) << i;
        EXPECT_LT(ahead[i], 100.0f * static_cast<float>(i) + 90.0f) << i;
    }
}

TEST_F(SpawnTest, WithTheCarAtRestACarComesEveryThreeToFiveSecondsAndLeavesOneHundredBehind) {
    // Cars on the road with the time each arrived. The start's cars get -1, because their arrival
    // was not at the far end and says nothing about a lifetime.
    std::map<const Engine::SceneObject*, float> placed;
    std::vector<float> arrivals;
    std::vector<float> lifetimes;
    for (const auto& car : spawn->ActiveOtherCar) {
        placed[car.Get()] = -1.0f;  // the close cars of the start
    }
    while (now < 120.0f) {
        Frame();
        // Rebuilt at each frame from the active list, so a car that is in the old map and missing
        // here has just been recycled. A reused car then counts as a new arrival.
        std::map<const Engine::SceneObject*, float> still;
        for (const auto& ref : spawn->ActiveOtherCar) {
            const Engine::SceneObject* car = ref.Get();
            auto known = placed.find(car);
            if (known == placed.end()) {
                // A new car may already have driven for one frame, 30 × 0.05 = 1.5 units, when it
                // is first seen.
                EXPECT_NEAR(car->GetTransform().Position().z, 1000.0f, 2.0f);
                arrivals.push_back(now);
                still[car] = now;
            } else {
                still[car] = known->second;
            }
        }
        for (const auto& [car, since] : placed) {
            if (!still.contains(car)) {
                EXPECT_FALSE(car->ActiveSelf()) << "a recycled car is switched off";
                if (since >= 0.0f) {
                    lifetimes.push_back(now - since);
                }
            }
        }
        placed = std::move(still);
    }
    ASSERT_GE(arrivals.size(), 20u);
    for (std::size_t i = 1; i < arrivals.size(); ++i) {
        EXPECT_GE(arrivals[i] - arrivals[i - 1], 3.0f - 1e-3f);
        // Arrivals are noticed at frame ends, so a gap may look up to one step longer than the
        // interval that was drawn.
        EXPECT_LE(arrivals[i] - arrivals[i - 1], 5.0f + kStep + 1e-3f);
    }
    ASSERT_FALSE(lifetimes.empty());
    for (float lifetime : lifetimes) {
        // 1100 units at 30 units per second.
        EXPECT_NEAR(lifetime, 1100.0f / 30.0f, 2.0f * kStep);
    }
    // At most about 13 timed cars share the road, one every 3 s for 37 s, so with reuse the pool
    // has no need to pass 20.
    EXPECT_LE(spawn->OtherCarPool()->Count(), 20) << "cars are reused, not made anew";
}

TEST_F(SpawnTest, TrafficBeyondItsPoolsCapacityStillPlacesEveryCar) {
    // The pool's capacity limits nothing: with every car on the road, ten more are placed.
    constexpr auto kCapacity =
        static_cast<std::size_t>(DynamicObjectSpawnComponent::kOtherCarsMadeAhead);
    // Adds ten to the start's ten, which fills the capacity exactly; the next call has to go
    // beyond it.
    spawn->GenerateCloseOtherCar();
    ASSERT_EQ(spawn->ActiveOtherCar.size(), kCapacity);
    spawn->GenerateCloseOtherCar();
    ASSERT_EQ(spawn->ActiveOtherCar.size(), kCapacity + 10);
    // A set drops repeats, so its size matches the list only if each entry is a different car.
    std::set<const Engine::SceneObject*> cars;
    for (const auto& car : spawn->ActiveOtherCar) {
        cars.insert(car.Get());
        EXPECT_TRUE(car->ActiveSelf());
    }
    EXPECT_EQ(cars.size(), kCapacity + 10) << "no car is on the road twice";
    EXPECT_EQ(static_cast<std::size_t>(spawn->OtherCarPool()->Count()), kCapacity + 10);
}

TEST_F(SpawnTest, TheCountdownToTheNextCarRunsFasterWithTheCarsSpeed) {
    struct Case {
        float speed;
        float perSecond;
    };
    for (const Case c : {Case{0.0f, 1.0f}, Case{100.0f, 4.0f}}) {
        SCOPED_TRACE(c.speed);
        body->SetVelocity(glm::vec3(0.0f, 0.0f, c.speed));
        // Far above what one second can take off, so the countdown cannot run out and be drawn
        // anew while it is measured.
        spawn->GenerateOtherCarInterval = 100.0f;
        // One frame at the new speed passes before the first reading, so the measured second is
        // entirely at that speed.
        Frame();
        const float before = spawn->GenerateOtherCarInterval;
        Run(1.0f);
        EXPECT_NEAR(before - spawn->GenerateOtherCarInterval, c.perSecond, 0.01f);
    }
}

TEST_F(SpawnTest, AFlockGoesBackToItsPoolOnlyWhenItsTwentySecondFlightEnds) {
    struct Seen {
        bool active = false;
        float since = 0.0f;
        glm::vec3 last{0.0f};
    };
    // Keyed by object, because a pooled flock flies many times and its state has to carry over
    // from one flight to the next.
    std::map<const Engine::SceneObject*, Seen> flocks;
    int flights = 0;
    int landings = 0;
    std::map<int, int> shown;
    while (now < 200.0f) {
        Frame();
        for (Engine::SceneObject* flock : Made("SeagullGroup")) {
            Seen& seen = flocks[flock];
            const glm::vec3 position = flock->GetTransform().Position();
            // Switched on since the last look: a new flight begins. The birds are counted here,
            // once per flight.
            if (flock->ActiveSelf() && !seen.active) {
                ++flights;
                seen.since = now;
                int birds = 0;
                for (std::size_t i = 0; i < flock->ChildCount(); ++i) {
                    birds += flock->Child(i)->ActiveSelf() ? 1 : 0;
                }
                ++shown[birds];
            } else if (flock->ActiveSelf()) {
                // 600 units in 20 s: a flock handed out again mid-flight would jump.
                EXPECT_LT(glm::length(position - seen.last), 30.0f * kStep * 1.5f)
                    << "at " << now << " s";
            } else if (seen.active) {
                // Switched off since the last look: the flight is over and its full length can be
                // checked.
                ++landings;
                EXPECT_GE(now - seen.since, 20.0f - 1e-3f) << "a flock left the sky early";
            }
            // Stored after the comparisons above, which need the state of the previous frame.
            seen.active = flock->ActiveSelf();
            seen.last = position;
        }
    }
    EXPECT_GT(flights, 35);
    // Lower than the number of flights, because some flocks are still in the air when the time
    // ends.
    EXPECT_GT(landings, 30);
    EXPECT_LE(flocks.size(), 8u) << "at most as many flocks as are in the air at once";
    for (const auto& [birds, count] : shown) {
        EXPECT_GE(birds, 2);
        EXPECT_LE(birds, 5);
    }
    EXPECT_EQ(shown.size(), 4u) << "2, 3, 4 and 5 seagulls all occur";
}

TEST_F(SpawnTest, MovingTheWorldBackMovesTheTrafficAndEveryFlightWithIt) {
    // Asked for directly, so that a plane is surely in the air and the test need not wait for one.
    spawn->GeneratePlane();
    Run(1.0f);
    struct Tracked {
        Engine::SceneObject* object;
        glm::vec3 before;
        glm::vec3 step;  // its motion in one frame before the move
    };
    std::vector<Engine::SceneObject*> moving;
    for (const auto& car : spawn->ActiveOtherCar) {
        moving.push_back(car.Get());
    }
    for (Engine::SceneObject* flock : Made("SeagullGroup")) {
        // Flocks resting in the pool are left out; they have no flight that could go on.
        if (flock->ActiveSelf()) {
            moving.push_back(flock);
        }
    }
    ASSERT_FALSE(Made("Plane01").empty());
    moving.push_back(Made("Plane01").front());
    ASSERT_TRUE(moving.back()->ActiveSelf());
    std::vector<Tracked> tracked;
    for (Engine::SceneObject* object : moving) {
        const glm::vec3 position = object->GetTransform().Position();
        tracked.push_back({object, position, glm::vec3(0.0f)});
    }
    // One undisturbed frame gives each object's usual step, to be compared with its step after the
    // move.
    Frame();
    for (Tracked& t : tracked) {
        t.step = t.object->GetTransform().Position() - t.before;
        t.before = t.object->GetTransform().Position();
    }
    spawn->MoveBack(2000.0f);
    for (const Tracked& t : tracked) {
        // Checked before another frame runs, so the shift itself is measured without any driving
        // or flying.
        EXPECT_LT(glm::length(t.object->GetTransform().Position() - t.before +
                              glm::vec3(0.0f, 0.0f, 2000.0f)),
                  1e-2f)
            << t.object->Name();
    }
    // A flight computed from stored path points would spring back here if just its transform had
    // been shifted, so the points have to move too.
    Frame();
    for (const Tracked& t : tracked) {
        // Goes on from where it was moved to (the plane's fixed steps vary by one a frame).
        const glm::vec3 expected = t.before + t.step - glm::vec3(0.0f, 0.0f, 2000.0f);
        // Six units allow for uneven steps and are still tiny beside the 2000 of a missed shift. A
        // car at 500 with a step of -1.5 is expected at -1501.5.
        EXPECT_LT(glm::length(t.object->GetTransform().Position() - expected), 6.0f)
            << t.object->Name();
    }
}

TEST_F(SpawnTest, BirdsLandOnThePerchesOneAMinuteAndFlyOffWhenTheRoundStarts) {
    Engine::SceneObject* perches = scene.CreateObject("BirdPoints");
    perches->CreateChild("P0")->GetTransform().SetPosition(glm::vec3(0.5f, 1.6f, 0.0f));
    perches->CreateChild("P1")->GetTransform().SetPosition(glm::vec3(-0.5f, 1.6f, 0.5f));
    spawn->GenerateSittingBirds(perches);
    // The first bird comes after 30 s, and the next ones follow a minute apart.
    Run(29.0f);
    EXPECT_TRUE(spawn->SittingOnTheCarBirds.empty());
    Run(1.0f);
    ASSERT_EQ(spawn->SittingOnTheCarBirds.size(), 1u);
    Engine::SceneObject* first = spawn->SittingOnTheCarBirds.front().Get();
    // Flapping on the way in: the wings rise and fall about their roots, both alike.
    const glm::vec3 out(-1.0f, 0.0f, 0.0f);
    const glm::vec3 up(0.0f, 1.0f, 0.0f);
    float lowest = 1.0f;
    float highest = -1.0f;
    for (int frame = 0; frame < 12; ++frame) {
        Frame();
        const float left = Swing(*first, "WingL", out, up);
        // The right wing sticks out the other way, so its resting direction is negated; equal
        // lifts then mean that the wings beat together.
        EXPECT_NEAR(left, Swing(*first, "WingR", -out, up), 1e-4f);
        lowest = std::min(lowest, left);
        highest = std::max(highest, left);
    }
    EXPECT_LT(lowest, -0.3f);
    EXPECT_GT(highest, 0.3f);
    // The landing lasts 2.5 s and the 12 frames above have used 0.6 s of it.
    Run(2.5f - 12 * kStep);
    EXPECT_LT(glm::length(first->GetTransform().Position() - glm::vec3(0.5f, 1.6f, 0.0f)), 1e-3f);
    // Sitting, the wings lie folded and still.
    const float folded = Swing(*first, "WingL", out, up);
    EXPECT_LT(std::abs(folded), 0.2f);
    Run(1.0f);
    EXPECT_FLOAT_EQ(Swing(*first, "WingL", out, up), folded);
    // 93.5 s have now passed since the call, so the second bird, due at 90 s, has landed as well.
    Run(60.0f);
    ASSERT_EQ(spawn->SittingOnTheCarBirds.size(), 2u);
    Engine::SceneObject* second = spawn->SittingOnTheCarBirds.back().Get();
    EXPECT_NE(first, second);

    // The second bird is still landing when the round starts: it turns away, not both ways.
    spawn->GenerateSittingBirds(perches);
    // Stops half a second into the 2.5 s landing, so the bird is still on its way in. The single
    // entry shows that the new call began a new list.
    Run(30.5f);
    ASSERT_EQ(spawn->SittingOnTheCarBirds.size(), 1u);
    Engine::SceneObject* landing = spawn->SittingOnTheCarBirds.front().Get();
    spawn->RemoveAllSittingBirds();
    // The list is emptied at once, while the bird itself still needs its flight away before it is
    // switched off.
    EXPECT_TRUE(spawn->SittingOnTheCarBirds.empty());
    Run(2.5f);
    EXPECT_FALSE(landing->ActiveSelf()) << "flown off and back in the pool";
    const glm::vec3 gone = landing->GetTransform().Position();
    // The perch is at 1.6, so a landing that was still running would have drawn the bird down from
    // this height.
    EXPECT_FLOAT_EQ(gone.y, 10.0f);
    Run(60.0f);
    EXPECT_TRUE(spawn->SittingOnTheCarBirds.empty()) << "removing the birds stops the landings";
    // The unchanged position proves that no movement is left running on a bird that is back in the
    // pool.
    EXPECT_EQ(landing->GetTransform().Position(), gone);
}

// A chunk with one generator walking people along z; the spawner's pool is shared.
class GeneratorTest : public SpawnTest {
  protected:
    GeneratorTest() {
        chunk = scene.CreateObject("Chunk");
        // Away from the origin, so that mixing up chunk and world coordinates would show as an
        // error of 500.
        chunk->GetTransform().SetPosition(glm::vec3(0.0f, 0.0f, 500.0f));
        generator = chunk->CreateChild("Walkers")->AddComponent<Skarden::DynamicObjectGenerator>();
        generator->m_WayPoints = {glm::vec3(11.0f, 0.0f, 48.0f), glm::vec3(11.0f, 0.0f, -48.0f)};
        // Equal limits fix the random interval at 4 s, so the number of walkers at a given time is
        // known.
        generator->GeneratorInterval = glm::vec2(4.0f, 4.0f);
        // Waits until the whole crowd is made, so that the pool's count can later be compared with
        // kPeople.
        while (spawn->PeopleObjectPool == nullptr ||
               spawn->PeopleObjectPool->Count() < DynamicObjectSpawnComponent::kPeople) {
            Frame();
        }
    }
    std::vector<Engine::SceneObject*> Walking() const {
        std::vector<Engine::SceneObject*> people;
        for (std::size_t i = 0; i < chunk->ChildCount(); ++i) {
            // People become children of the chunk while they walk, beside the generator's own
            // object, which is skipped by name.
            if (chunk->Child(i)->ActiveSelf() && chunk->Child(i)->Name() != "Walkers") {
                people.push_back(chunk->Child(i));
            }
        }
        return people;
    }

    Engine::SceneObject* chunk = nullptr;
    Skarden::DynamicObjectGenerator* generator = nullptr;
};

TEST_F(GeneratorTest, PeopleWalkThePathInTheChunkAndGoBackToThePoolAtItsEnd) {
    const float start = now;
    generator->StartGenerate();
    Frame();
    std::vector<Engine::SceneObject*> walking = Walking();
    ASSERT_EQ(walking.size(), 1u);
    Engine::SceneObject* first = walking.front();
    // The first walker of a placed chunk starts 5 s (25 units) into the walk.
    const glm::vec3 local = first->GetTransform().LocalPosition();
    EXPECT_NEAR(local.x, 11.0f, 1e-3f);
    EXPECT_NEAR(local.z, 48.0f - 25.0f, 5.0f * kStep + 1e-3f);
    EXPECT_NEAR(first->GetTransform().Position().z, 500.0f + local.z, 1e-3f);
    EXPECT_NEAR(glm::dot(first->GetTransform().Forward(), glm::vec3(0, 0, -1)), 1.0f, 1e-4f);
    // Runs up to 4.5 s after the start, not for a further 4.5 s, so the frames already run are not
    // counted twice. The second walker set out at 4 s.
    Run(start + 4.5f - now);
    EXPECT_EQ(Walking().size(), 2u);
    EXPECT_EQ(generator->PeopleOut(), 2u);
    // 96 units at 5 units a second, the first 25 skipped.
    Run(start + 71.0f / 5.0f + 0.2f - now);
    EXPECT_FALSE(first->ActiveSelf());
    EXPECT_EQ(first->Parent(), &spawn->Owner()) << "back under the spawner";
    // A person who returns is reused, so the pool has made no one new.
    EXPECT_EQ(spawn->PeopleObjectPool->Count(), DynamicObjectSpawnComponent::kPeople);

    // Those who set out at 4, 8 and 12 s walk the full 96 units, or 19.2 s, and are still out, so
    // RecycleAll() has people to call back.
    const std::size_t out = Walking().size();
    ASSERT_GT(out, 0u);
    EXPECT_EQ(generator->PeopleOut(), out);
    generator->RecycleAll();
    EXPECT_TRUE(Walking().empty());
    EXPECT_EQ(generator->PeopleOut(), 0u);
    // More than two intervals, so a generator still running would have sent somebody.
    Run(10.0f);
    EXPECT_TRUE(Walking().empty()) << "a released chunk sends nobody";
}

TEST_F(GeneratorTest, WalkersSwingLegsAndArmsAboutHipsAndShoulders) {
    generator->StartGenerate();
    Frame();
    ASSERT_EQ(Walking().size(), 1u);
    const Engine::SceneObject& walker = *Walking().front();
    // The joint's own place, kept to show at the end that the leg turned about the hip and did not
    // slide.
    const glm::vec3 hip = walker.Find("LegL")->GetTransform().LocalPosition();
    const glm::vec3 down(0.0f, -1.0f, 0.0f);
    const glm::vec3 ahead(0.0f, 0.0f, 1.0f);
    float back = 1.0f;
    float forward = -1.0f;
    for (int frame = 0; frame < 20; ++frame) {
        Frame();
        const float left = Swing(walker, "LegL", down, ahead);
        // Each leg swings against the other, and each arm against its leg.
        EXPECT_NEAR(left, -Swing(walker, "LegR", down, ahead), 1e-4f);
        // Opposite signs give a negative product; the tiny allowance covers the moment when both
        // pass through zero.
        EXPECT_LT(left * Swing(walker, "ArmL", down, ahead), 1e-6f);
        back = std::min(back, left);
        forward = std::max(forward, left);
    }
    EXPECT_LT(back, -0.3f);
    EXPECT_GT(forward, 0.3f);
    EXPECT_EQ(walker.Find("LegL")->GetTransform().LocalPosition(), hip) << "turned at the hip";
}

TEST_F(GeneratorTest, ParkingTheChunkCallsEveryoneBackAndAnEmptyPoolSendsNobody) {
    generator->StartGenerate();
    // Walkers set out at 0, 4 and 8 s, which makes three.
    Run(9.0f);
    ASSERT_EQ(Walking().size(), 3u);
    chunk->SetActive(false);
    EXPECT_EQ(generator->PeopleOut(), 0u);
    for (std::size_t i = 0; i < chunk->ChildCount(); ++i) {
        EXPECT_FALSE(chunk->Child(i)->ActiveInHierarchy());
        // A person called back may still hang under the parked chunk but has to be switched off
        // itself, or it would reappear as soon as the chunk is switched on again.
        EXPECT_TRUE(chunk->Child(i)->Name() == "Walkers" || !chunk->Child(i)->ActiveSelf());
    }
    chunk->SetActive(true);

    // Everyone else is out: the generator waits for a free person.
    std::vector<Engine::SceneObject*> taken;
    // Takes everyone, including those just called back. Unlike the traffic pool, this one gives
    // null when nobody is free, and that ends the loop.
    while (Engine::SceneObject* person = spawn->PeopleObjectPool->Spawn()) {
        taken.push_back(person);
    }
    generator->StartGenerate();
    // Longer than one interval, so the generator has come due and found the pool empty.
    Run(5.0f);
    EXPECT_EQ(generator->PeopleOut(), 0u);
    spawn->PeopleObjectPool->Recycle(taken.back());
    // One more interval is enough for it to try again, and the one person returned is the one it
    // sends.
    Run(4.0f);
    EXPECT_EQ(generator->PeopleOut(), 1u);
}

TEST(AmbientBehaviours, TurningAndPinningKeepTheirAxesWhateverTheParentDoes) {
    Engine::Scene scene;
    Engine::SceneObject* parent = scene.CreateObject("Tumbling");
    Engine::SceneObject* sign = parent->CreateChild("Sign");
    auto* upright = sign->AddComponent<Skarden::ControlEulerAngle>();
    // X and Z are held while Y is left free, so the sign stands upright and still takes its
    // heading from the parent.
    upright->X = true;
    upright->Z = true;
    auto* ground = sign->AddComponent<Skarden::ControlPosition>();
    ground->Y = true;
    ground->YValue = 0.5f;
    Engine::SceneObject* wheel = scene.CreateObject("Windmill");
    wheel->AddComponent<Skarden::AutoRotation>()->Speed = 3.0f;
    parent->GetTransform().SetPosition(glm::vec3(1.0f, 7.0f, 2.0f));
    // Tilted about all three axes, so that holding an axis in the parent's space instead of the
    // world's would show.
    parent->GetTransform().SetEulerAngles(glm::vec3(30.0f, 40.0f, 20.0f));
    for (int frame = 0; frame < 10; ++frame) {
        scene.Frame(0.1f);
    }
    const glm::vec3 position = sign->GetTransform().Position();
    EXPECT_NEAR(position.x, 1.0f, 1e-4f);
    // The parent is at height 7, so the sign is held at 0.5 in world units and not relative to it.
    EXPECT_NEAR(position.y, 0.5f, 1e-4f);
    EXPECT_NEAR(position.z, 2.0f, 1e-4f);
    // Upright: its up is the world's, its heading the parent's.
    EXPECT_NEAR(glm::dot(sign->GetTransform().Up(), glm::vec3(0.0f, 1.0f, 0.0f)), 1.0f, 1e-4f);
    EXPECT_NEAR(sign->GetTransform().EulerAngles().y, 40.0f, 1e-2f);
    // Ten frames of 0.1 s at Speed 3 add up to 30 degrees.
    EXPECT_NEAR(wheel->GetTransform().EulerAngles().y, 30.0f, 1e-3f);
}

TEST(AmbientBehaviours, AnAutoCarDrivesTowardsMinusZUntilThePlayerHitsItThenIsThrown) {
    Engine::Scene scene;
    // A real physics backend, because the hit has to come from an actual contact between the two
    // boxes.
    scene.AddSystem<Engine::PhysicsWorld>("bullet");
    Engine::SceneObject* car = scene.CreateObject("AutoCar");
    car->GetTransform().SetPosition(glm::vec3(0.0f, 1.0f, 6.0f));
    auto* body = car->AddComponent<Engine::RigidBody>();
    body->SetUseGravity(false);
    // The lock and the missing gravity keep the car at height 1, level with the player, so it
    // cannot miss.
    body->SetLocks(Engine::AxisLock::PositionY);
    car->AddComponent<Engine::BoxCollider>();
    auto* driver = car->AddComponent<Skarden::AutoCar>();
    driver->Speed = 20.0f;
    Engine::SceneObject* player = scene.CreateObject("Player");
    player->SetTag("Player");
    player->GetTransform().SetPosition(glm::vec3(0.0f, 1.0f, 0.0f));
    // A kinematic body is not pushed by contacts, so the player stays in the car's way.
    player->AddComponent<Engine::RigidBody>()->SetIsKinematic(true);
    player->AddComponent<Engine::BoxCollider>();
    float lastZ = body->Velocity().z;
    // At most 4 s; the assertion after the loop fails if no contact has happened by then.
    for (int frame = 0; frame < 120 && !driver->Hit(); ++frame) {
        scene.Frame(1.0f / 30.0f);
        // The frame of the hit is left out, because the impact changes the speed the other way.
        if (!driver->Hit()) {
            EXPECT_LT(body->Velocity().z, lastZ + 1e-3f) << "pushed towards -z every frame";
            lastZ = body->Velocity().z;
        }
    }
    ASSERT_TRUE(driver->Hit());
    for (int frame = 0; frame < 5; ++frame) {
        scene.Frame(1.0f / 30.0f);
    }
    // While the height was locked, this speed could not rise above zero, so a positive value shows
    // that the hit released the lock.
    EXPECT_GT(body->Velocity().y, 0.0f) << "thrown up: its height is free now";
}

}  // namespace
