/*
 * Plays autoplayed rounds of the real main scene in steps of 1/30 s and checks that the road
 * streaming stays unnoticed: there is road under and ahead of the car, z stays bounded, and
 * objects and memory stay flat. LongRound builds the session on a temporary data folder with fixed
 * random seeds, and its Play steps the game and hands each frame in the round to the test's
 * callback. The callbacks mostly gather peaks and counts in local variables, and the expectations
 * on them follow once Play has returned. Two tests leave the long flight aside and look at the
 * order in which chunks are laid and at the camera shake database after a landing.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/play/AutoPlayer.hpp"
#include "app/play/GameSession.hpp"
#include "engine/assets/Assets.hpp"
#include "engine/core/Random.hpp"
#include "engine/physics/RigidBody.hpp"
#include "engine/platform/DataFolder.hpp"
#include "engine/platform/Preferences.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"
#include "framework/camera/CameraShake.hpp"
#include "framework/core/UtilityRandom.hpp"
#include "framework/services/SettingComponent.hpp"
#include "game/Game.hpp"
#include "game/round/CarControl.hpp"
#include "game/round/CentralControlComponent.hpp"
#include "game/world/CameraTracker.hpp"
#include "game/world/DynamicObjectSpawnComponent.hpp"
#include "game/world/NewChunkComponent.hpp"
#include "tests/support/TempDir.hpp"

namespace {

// Counts the object itself and then its children recursively, so an object without children gives
// 1. Active state is not looked at: a pooled object counts the same idle or in use, and only
// making or destroying objects changes the sum.
std::size_t CountObjects(const Engine::SceneObject& object) {
    std::size_t count = 1;
    for (std::size_t i = 0; i < object.ChildCount(); ++i) {
        count += CountObjects(*object.Child(i));
    }
    return count;
}

// Every object but the audio service's voices, which are made on demand up to a bound (a
// landing while the nitrous still sounds takes a second voice), whatever the streaming does.
std::size_t CountObjects(const Engine::Scene& scene) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < scene.RootCount(); ++i) {
        // The name is compared at the roots only, and a match drops the whole subtree below it.
        if (scene.Root(i)->Name() != "Audio") {
            count += CountObjects(*scene.Root(i));
        }
    }
    return count;
}

#if defined(__SANITIZE_ADDRESS__)
// GCC announces the sanitizer with a macro, Clang through __has_feature. The Clang test is nested
// in its own #if because a compiler without __has_feature could not parse the call in the same
// condition.
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// The resident memory of this process, in bytes.
std::size_t ResidentBytes() {
    // The first two fields of statm are the total and the resident size, both in pages, hence the
    // multiplication: 25600 resident pages of 4096 bytes are 104857600 bytes. If the file cannot
    // be read, the result is 0.
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    std::size_t resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// The objects of the ambient pools: the oncoming cars (all under "DynamicObjectSpawn/OtherCars",
// those on the road active) and the seagull flocks (a flock is in the air 20 s).
struct Ambient {
    // Whole subtrees, with the "OtherCars" object itself and its inactive cars, so that
    // subtracting this from a count of the scene removes the pools entirely.
    std::size_t objects = 0;
    // On the road.
    std::size_t cars = 0;
    // Counted by their presence under the spawn object, active or not, unlike the cars.
    std::size_t flocks = 0;
};
Ambient CountAmbient(const Engine::Scene& scene) {
    Ambient ambient;
    const Engine::SceneObject* spawn = scene.FindObject("DynamicObjectSpawn");
    if (spawn == nullptr) {
        return ambient;
    }
    for (std::size_t i = 0; i < spawn->ChildCount(); ++i) {
        const Engine::SceneObject& child = *spawn->Child(i);
        if (child.Name() == "OtherCars") {
            for (std::size_t car = 0; car < child.ChildCount(); ++car) {
                ambient.cars += child.Child(car)->ActiveSelf() ? 1u : 0u;
            }
            ambient.objects += CountObjects(child);
        } else if (child.Name() == "SeagullGroup") {
            ++ambient.flocks;
            ambient.objects += CountObjects(child);
        }
    }
    return ambient;
}

// One autoplayed round of the real main scene with the upgrades at `level`, watched frame by
// frame through `watch` (called after every frame of the round).
struct LongRound {
    // The order matters: the data folder and both seeds are set before the scene loads, and the
    // pointers to the round's components are fetched after a first step. The upgrade levels are
    // written last, into the user data of the running game.
    explicit LongRound(std::int32_t level) {
        Skarden::RegisterAllComponents();
        Engine::DataFolder::Use(data.Path());
        // The framework and the engine each have a random generator of their own; both need a
        // fixed seed for a round to draw the same numbers on each run.
        QuorvelFramework::Runtime::Utility::Random::SetSeed(5);
        Engine::Random::Shared().SetSeed(5);
        std::string error;
        EXPECT_TRUE(session.Load("Scenes/Main", error)) << error;
        for (auto* settings :
             session.Scene().FindComponents<QuorvelFramework::Runtime::SettingComponent>()) {
            settings->UseStore(store);
        }
        options.taps = Skarden::TapStyle::Perfect;
        options.buy = Skarden::BuyChoice::None;
        player.Watch(session.Scene());
        // The driver keeps `this`, so a LongRound must stay where it was built for as long as its
        // session is stepped.
        session.Input().SetDriver([this](Engine::InputState& state, const Engine::Time& time) {
            player.Drive(state, time);
        });
        session.App().Step(1.0f / 30.0f);
        central = Skarden::Game::CentralControl();
        chunk = dynamic_cast<Skarden::NewChunkComponent*>(Skarden::Game::Chunk());
        central->UserData.N2OSystemLevel = level;
        central->UserData.PropellerLevel = level;
    }

    // Steps until the player reports that it is done. The limit of 200000 frames, about 6667 s of
    // game time, turns a round that never ends into a failed expectation instead of a hang. Frames
    // outside a round are stepped but not shown to `watch`.
    void Play(const std::function<void()>& watch) {
        for (int frame = 0; frame < 200000 && !player.Done(); ++frame) {
            session.App().Step(1.0f / 30.0f);
            if (central->InRound()) {
                lastDistance = central->CarControl->Distance;
                watch();
            }
        }
        EXPECT_TRUE(player.Done());
    }

    // The order of the members counts: the folder exists before the store that is placed in it,
    // and the options before the player built from them. Destruction runs backwards, so the
    // session goes before the store its settings use, and the folder goes last.
    Testing::TempDir data;
    Engine::Preferences store{data / "preferences.json"};
    Skarden::GameSession session;
    Skarden::AutoPlayOptions options;
    Skarden::AutoPlayer player{options, [](const std::string&) {}};
    Skarden::CentralControlComponent* central = nullptr;
    // Belongs to the scene, like `central`; null if the game's chunk object is not a
    // NewChunkComponent, so a test checks it before use or relies on it.
    Skarden::NewChunkComponent* chunk = nullptr;
    // Taken on each frame in the round, so after Play it still holds the distance of the last one.
    double lastDistance = 0.0;
};

// Levels high enough that a round flies past 100 km.
constexpr std::int32_t kFarLevel = 150;

TEST(WorldStreaming, ALongRoundKeepsRoadUnderTheCarItsPositionBoundedAndItsObjectsFlat) {
    LongRound round(kFarLevel);
    ASSERT_NE(round.chunk, nullptr);
    const Skarden::CarControl* car = round.central->CarControl.Get();
    const Skarden::NewChunkComponent& chunk = *round.chunk;
    // A chunk's position is the middle of its stretch of road. With a size of 100, a car at z =
    // 240 is on the chunk at 200, as 40 is within the half of 50.
    const float half = static_cast<float>(chunk.ChunkSize) / 2.0f;
    // From the first visible chunk to the last: 700 for eight chunks of 100. The check below
    // allows one chunk less, so the last chunk must then lie at least 600 ahead of the car.
    const float ahead = static_cast<float>(chunk.ChunkSize * (chunk.VisibleCount - 1));
    float highestZ = 0.0f;
    float lastZ = 0.0f;
    int shifts = 0;
    std::size_t objectsAtFirstKilometre = 0;
    std::size_t mostObjects = 0;
    std::size_t memoryAtFirstKilometre = 0;
    std::size_t mostMemory = 0;
    Ambient mostAmbient;
    int framesWithoutRoad = 0;
    round.Play([&] {
        const float z = car->GetTransform().Position().z;
        highestZ = std::max(highestZ, z);
        // The car flies towards larger z, so a drop of more than 100 within one frame is taken as
        // the world having moved back.
        shifts += z < lastZ - 100.0f ? 1 : 0;
        lastZ = z;
        bool under = false;
        for (const auto& active : chunk.ActiveChunk) {
            under = under || std::fabs(active->GetTransform().Position().z - z) <= half;
        }
        const float last = chunk.ActiveChunk.back()->GetTransform().Position().z;
        framesWithoutRoad +=
            under && last >= z + ahead - static_cast<float>(chunk.ChunkSize) ? 0 : 1;
        // The baselines are taken on the first frame past 1000 m, so what is made while the round
        // gets going does not count as growth. In the baselines 0 means not yet taken.
        if (car->Distance > 1000.0) {
            const Ambient ambient = CountAmbient(round.session.Scene());
            mostAmbient.cars = std::max(mostAmbient.cars, ambient.cars);
            mostAmbient.flocks = std::max(mostAmbient.flocks, ambient.flocks);
            // The ambient pools vary with the traffic and get bounds of their own further down;
            // left in, they would blur the count that has to stay flat.
            const std::size_t objects = CountObjects(round.session.Scene()) - ambient.objects;
            objectsAtFirstKilometre =
                objectsAtFirstKilometre == 0 ? objects : objectsAtFirstKilometre;
            mostObjects = std::max(mostObjects, objects);
            const std::size_t memory = ResidentBytes();
            memoryAtFirstKilometre = memoryAtFirstKilometre == 0 ? memory : memoryAtFirstKilometre;
            mostMemory = std::max(mostMemory, memory);
        }
    });
    const auto line = round.player.Lines();
    ASSERT_EQ(line.size(), 1u);
    EXPECT_GT(round.lastDistance, 100000.0) << line.front();
    EXPECT_EQ(framesWithoutRoad, 0);
    // The margin of 100 leaves room for the car to be seen a little past the mark.
    EXPECT_LE(highestZ, chunk.EndPos.z + 100.0f)
        << "the world moved back whenever the car passed the mark";
    EXPECT_GT(shifts, 40);
    // Streaming makes nothing, nor do the bursts, made at start-up as many as can play at once.
    EXPECT_LE(mostObjects, objectsAtFirstKilometre + 10);
    // The flocks are as many as are out at once: a flock every 3 s or more for 20 s; the cars on
    // the road stay between 1000 ahead and 100 behind however fast the car flies.
    EXPECT_LE(mostAmbient.flocks, 8u);
    // These are peaks over the sampled frames: the lower bound shows that there was traffic at
    // all, without which the upper bound would prove nothing.
    EXPECT_GE(mostAmbient.cars, 10u);
    EXPECT_LE(mostAmbient.cars, 30u);
    // The address sanitizer holds freed memory in its quarantine, so there the process grows
    // with every object freed and lent again, whatever the game does.
    if (!kAddressSanitizer) {
        // The peak may exceed the baseline by 16 MiB, so a small leak per chunk would add up over
        // the 100 km and show here.
        EXPECT_LE(mostMemory, memoryAtFirstKilometre + 16u * 1024u * 1024u)
            << "memory stays flat: " << memoryAtFirstKilometre << " bytes, then at most "
            << mostMemory;
    }
}

// Compares the largest change between neighbouring frames with a shift to the largest without one.
// If moving the world back disturbed a value, the shift frames would stand out.
TEST(WorldStreaming, MovingTheWorldBackChangesNeitherDistanceNorVelocityNorTheCameraView) {
    LongRound round(kFarLevel);
    Skarden::CarControl* car = round.central->CarControl.Get();
    const Engine::SceneObject* camera = round.central->CameraTracker->Owner().Find("Camera");
    ASSERT_NE(camera, nullptr);
    const auto* spawn =
        dynamic_cast<Skarden::DynamicObjectSpawnComponent*>(Skarden::Game::DynamicObjectSpawn());
    ASSERT_NE(spawn, nullptr);
    struct Frame {
        float z = 0.0f;
        double distance = 0.0;
        glm::vec3 velocity{0.0f};
        glm::vec3 seen{0.0f};  // the car in the camera's own coordinates
        // Serves as the identity of the car that was measured; null when no oncoming car is
        // active.
        const Engine::SceneObject* oncoming = nullptr;
        float gap = 0.0f;  // from that oncoming car to the car along z
    };
    auto now = [&] {
        const glm::vec3 position = car->GetTransform().Position();
        Frame frame{position.z, car->Distance, car->Rigidbody->Velocity(),
                    camera->GetTransform().InverseTransformPoint(position)};
        if (!spawn->ActiveOtherCar.empty()) {
            frame.oncoming = spawn->ActiveOtherCar.front().Get();
            // Both cars move back by the same amount, so a shift leaves the gap alone: from 1050
            // and 1250 to 50 and 250 it stays -200.
            frame.gap = position.z - frame.oncoming->GetTransform().Position().z;
        }
        return frame;
    };
    // The largest change from one frame to the next, in frames with and without a shift.
    struct Change {
        double distance = 0.0;
        float velocity = 0.0f;
        float seen = 0.0f;
        float gap = 0.0f;
    } plain, shifted;
    int shiftsWithTraffic = 0;
    int shifts = 0;
    // Sampled before the round, so that the first watched frame already has one to be compared
    // with.
    Frame before = now();
    round.Play([&] {
        const Frame after = now();
        const bool shift = after.z < before.z - 100.0f;
        shifts += shift ? 1 : 0;
        Change& change = shift ? shifted : plain;
        // The difference keeps its sign, so a distance that fell would leave the maximum at 0; the
        // check for more than 0 after the round relies on this.
        change.distance = std::max(change.distance, after.distance - before.distance);
        change.velocity = std::max(change.velocity, glm::length(after.velocity - before.velocity));
        change.seen = std::max(change.seen, glm::length(after.seen - before.seen));
        // When another car comes to the front of the list, the gap jumps by itself. Only two
        // frames that measured the same car say something about the shift.
        if (after.oncoming != nullptr && after.oncoming == before.oncoming) {
            change.gap = std::max(change.gap, std::fabs(after.gap - before.gap));
            shiftsWithTraffic += shift ? 1 : 0;
        }
        before = after;
    });
    // Without a shift the maxima for shift frames would still be 0 and the comparisons below would
    // pass with nothing tested.
    ASSERT_GT(shifts, 0);
    EXPECT_LE(shifted.distance, plain.distance);
    EXPECT_GT(shifted.distance, 0.0);
    EXPECT_LE(shifted.velocity, plain.velocity);
    // View and gap are computed from float positions, which round differently at a large and a
    // small z, hence the small tolerance.
    EXPECT_LE(shifted.seen, plain.seen + 0.01f);
    // The oncoming traffic moves back with the world.
    ASSERT_GT(shiftsWithTraffic, 0);
    EXPECT_LE(shifted.gap, plain.gap + 0.01f);
}

TEST(WorldStreaming, TheRoadFollowsTheLandscapeOrderAndARoundEndLaysItAfresh) {
    LongRound round(0);
    Skarden::NewChunkComponent& chunk = *round.chunk;
    // Waits up to 300 frames, 10 s of game time, for the first chunks to be laid.
    for (int frame = 0; frame < 300 && chunk.ActiveChunk.empty(); ++frame) {
        round.session.App().Step(1.0f / 30.0f);
    }
    auto names = [&] {
        std::vector<std::string> laid;
        for (const auto& active : chunk.ActiveChunk) {
            laid.push_back(active->Owner().Name());
        }
        return laid;
    };
    // City's four templates, its first two again, then the next landscape.
    const std::vector<std::string> fromTheStart = {"City0", "City1", "City2", "City3",
                                                   "City0", "City1", "Town0", "Town1"};
    EXPECT_EQ(names(), fromTheStart);
    // Chunks are laid from the origin 100 apart without gaps, so the eighth, i = 7, is at z = 700.
    for (std::size_t i = 0; i < chunk.ActiveChunk.size(); ++i) {
        EXPECT_EQ(chunk.ActiveChunk[i]->GetTransform().Position(),
                  glm::vec3(0.0f, 0.0f, static_cast<float>(i) * 100.0f));
    }
    // A reset must return all chunks to their pools: none active, none still counted as passed,
    // and City's idle ones as many as the pool's Count, each at the parked position.
    chunk.ResetChunk();
    EXPECT_TRUE(chunk.ActiveChunk.empty());
    const Skarden::ChunkPool* city = chunk.Pool(Skarden::ChunkType::City);
    ASSERT_NE(city, nullptr);
    EXPECT_TRUE(city->PassChunks().empty());
    EXPECT_EQ(city->IdleChunks().size(), static_cast<std::size_t>(city->Count));
    for (const auto& idle : city->IdleChunks()) {
        EXPECT_EQ(idle->GetTransform().Position(), Skarden::ChunkPool::kParkedPosition);
    }
    // One step is enough to lay the road again, and it begins with City0 at the start of the
    // order, not where the last road stopped.
    round.session.App().Step(1.0f / 30.0f);
    EXPECT_EQ(names(), fromTheStart);
}

// A shake runs on the component's shakeConfig, whose count of shakes the landing changes. The
// database entries must not change with it, or later shakes would start from altered values.
TEST(WorldStreaming, ARoundWithALandingLeavesTheShakeDatabaseAsAuthored) {
    LongRound round(3);
    auto shakes =
        round.session.Scene().FindComponents<QuorvelFramework::Runtime::CameraShake>(true);
    ASSERT_EQ(shakes.size(), 1u);
    const QuorvelFramework::Runtime::CameraShake& shake = *shakes.front();
    bool shook = false;
    // Asked on each frame, since the shake is over by the time Play returns.
    round.Play([&] { shook = shook || shake.IsShaking(); });
    EXPECT_TRUE(shook);
    EXPECT_EQ(shake.shakeConfig.numberOfShakes, 6) << "the landing's contacts asked for shakes";
    // The authored values are read afresh from the asset, so the expectation cannot have been
    // touched by the round.
    const auto authored = Engine::Assets::LoadJson("Database/CameraShakeDatabase");
    ASSERT_TRUE(authored);
    QuorvelFramework::Runtime::CameraShakeDatabase expected;
    std::string error;
    ASSERT_TRUE(QuorvelFramework::Runtime::CameraShakeDatabase::Fields().Read(
        expected, *authored, Engine::FieldContext{}, error));
    ASSERT_NE(shake.Database(), nullptr);
    // Stops the test on a different number of entries, as the loop uses one index for both lists.
    ASSERT_EQ(shake.Database()->Configs.size(), expected.Configs.size());
    for (std::size_t i = 0; i < expected.Configs.size(); ++i) {
        const auto& now = shake.Database()->Configs[i];
        const auto& then = expected.Configs[i];
        EXPECT_EQ(now.numberOfShakes, then.numberOfShakes) << i;
        EXPECT_EQ(now.shakeAmount, then.shakeAmount) << i;
        EXPECT_EQ(now.rotationAmount, then.rotationAmount) << i;
        EXPECT_EQ(now.speed, then.speed) << i;
        EXPECT_EQ(now.decay, then.decay) << i;
    }
    EXPECT_FALSE(shake.IsSwitchedOn()) << "off between rounds";
}

}  // namespace
