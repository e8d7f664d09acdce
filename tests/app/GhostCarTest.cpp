/*
 * Checks that the ghost of the best round follows its recorded track in the real scene, and stays
 * hidden when it should. A Session sets up the scene with the ghost and a Watcher, which notes
 * after the ghost has posed where car and ghost stand in that frame. The tests fill the data
 * folder first, either by playing a round or by writing a track by hand, then run a session on it
 * and go through the Watcher's frames. Times are counted in physics steps from the start of the
 * round, the clock against which the poses are compared.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>

#include "app/play/AutoPlayer.hpp"
#include "app/play/GameSession.hpp"
#include "app/play/ReplayRun.hpp"
#include "engine/core/Random.hpp"
#include "engine/platform/DataFolder.hpp"
#include "engine/platform/Preferences.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"
#include "framework/core/UtilityRandom.hpp"
#include "framework/services/SettingComponent.hpp"
#include "game/ConstantSetting.hpp"
#include "game/Game.hpp"
#include "game/replay/GhostCar.hpp"
#include "game/replay/GhostTrack.hpp"
#include "game/replay/Replay.hpp"
#include "game/replay/ReplayRecorder.hpp"
#include "game/round/Car.hpp"
#include "game/round/CarControl.hpp"
#include "game/round/CentralControlComponent.hpp"
#include "tests/support/LogCapture.hpp"
#include "tests/support/TempDir.hpp"

// The best round's ghost in the real main scene, headless.
namespace {

using Skarden::GhostCar;

constexpr float kStep = 1.0f / 30.0f;

// What one frame showed once the ghost had posed: the car's model and the ghost's.
struct Seen {
    // Tells lobby frames from round frames; the ghost may be visible only in the latter.
    bool inRound = false;
    // Seconds of the physics world since the round started.
    double time = 0.0;
    // Keeps its zero default in a frame where the control has no car.
    glm::vec3 car{0.0f};
    glm::quat carRotation{1.0f, 0.0f, 0.0f, 0.0f};
    bool shown = false;
    glm::vec3 ghost{0.0f};
    glm::quat ghostRotation{1.0f, 0.0f, 0.0f, 0.0f};
};

// Looks at the scene after the ghost, every frame.
class Watcher : public Engine::SceneSystem {
  public:
    Engine::SystemOrder Order() const override { return Engine::SystemOrder::Renderer; }
    void Animate(Engine::Scene& scene) override {
        const Skarden::CentralControlComponent* central = Skarden::Game::CentralControl();
        const GhostCar* ghost = scene.GetSystem<GhostCar>();
        // Such frames add no entry, so the list can be shorter than the number of steps taken.
        if (central == nullptr || ghost == nullptr) {
            return;
        }
        Seen seen;
        seen.inRound = central->InRound();
        const std::uint64_t now = scene.GetTime().FixedStepCount();
        // The first frame in a round, after a lobby frame or in an empty list, sets the zero of
        // the clock. Testing for an empty list lets a test clear the frames just before a round
        // and still get a right start.
        if (seen.inRound && (frames.empty() || !frames.back().inRound)) {
            m_RoundStart = now;
        }
        // Between rounds the clock runs on from the last start, so the time means something only
        // while inRound is true.
        seen.time = static_cast<double>(Skarden::GhostTrack::Seconds(now - m_RoundStart));
        if (const Skarden::Car* car = central->CarControl->Car.Get()) {
            seen.car = car->Owner().GetTransform().Position();
            seen.carRotation = car->Owner().GetTransform().Rotation();
        }
        if (const Engine::SceneObject* model = ghost->Model()) {
            seen.shown = model->ActiveInHierarchy();
            seen.ghost = model->GetTransform().Position();
            seen.ghostRotation = model->GetTransform().Rotation();
        }
        frames.push_back(seen);
    }

    std::vector<Seen> frames;

  private:
    // Physics step count at which the latest round was first seen, 0 before there was one.
    std::uint64_t m_RoundStart = 0;
};

// The main scene with the ghost and a watcher (and the recorder when asked for), in the test's
// data folder, its settings in a store of the test's own.
struct Session {
    // Use runs while the first member, store, is being initialised. Components, data folder and
    // seeds are thus set before the game member is constructed, so store must stay declared ahead
    // of game.
    explicit Session(const Testing::TempDir& data, bool recorder = false)
        : store(Use(data) / "preferences.json") {
        if (recorder) {
            game.Scene().AddSystem<Skarden::ReplayRecorder>();
        }
        game.Scene().AddSystem<GhostCar>();
        // The systems are added before Load, so they are in place when the scene comes in. The
        // pointer is good only as long as the game member lives.
        watcher = &game.Scene().AddSystem<Watcher>();
        std::string error;
        EXPECT_TRUE(game.Load("Scenes/Main", error)) << error;
        for (auto* settings :
             game.Scene().FindComponents<QuorvelFramework::Runtime::SettingComponent>()) {
            settings->UseStore(store);
        }
    }

    // Static because it runs before any member of the Session exists.
    static std::filesystem::path Use(const Testing::TempDir& data) {
        Skarden::RegisterAllComponents();
        Engine::DataFolder::Use(data.Path());
        QuorvelFramework::Runtime::Utility::Random::SetSeed(5);
        Engine::Random::Shared().SetSeed(5);
        return data.Path();
    }

    // Wait out the car's arrival and start a round.
    Skarden::CentralControlComponent& StartRound() {
        // 60 steps are two seconds of game time.
        for (int frame = 0; frame < 60; ++frame) {
            game.App().Step(kStep);
        }
        Skarden::CentralControlComponent& central = *Skarden::Game::CentralControl();
        central.RoundStart();
        return central;
    }

    // Declared first, so it is also destroyed last, after the settings components that use it.
    Engine::Preferences store;
    Skarden::GameSession game;
    Watcher* watcher = nullptr;
};

// The stream is a temporary that closes at the end of its statement, so the file is complete on
// return. Binary mode keeps the line ends as given.
void WriteGhost(const Testing::TempDir& data, const std::string& text) {
    std::filesystem::create_directories(data / "Save");
    std::ofstream(data / "Save" / "Best.ghost", std::ios::binary) << text;
}

// A turn about the vertical y axis.
glm::quat Yaw(float degrees) {
    return glm::angleAxis(glm::radians(degrees), glm::vec3(0.0f, 1.0f, 0.0f));
}

// The angle between two rotations.
float Degrees(const glm::quat& a, const glm::quat& b) {
    // The dot product of two unit quaternions is the cosine of half the angle between them: 0.7071
    // gives 45 degrees, doubled to 90. The absolute value is needed because q and -q are the same
    // rotation, and the cap at 1 keeps a rounding excess from turning acos into NaN.
    return glm::degrees(2.0f * std::acos(std::min(1.0f, std::fabs(glm::dot(a, b)))));
}

// Upgrades that fly a round of perfect taps past the point where the world moves back.
constexpr std::int32_t kFarLevel = 20;

TEST(GhostCar, TheBestRoundsGhostDrivesBesideItsReplayAllRoundAndMovesBackWithTheWorld) {
    Testing::TempDir data;
    {
        // The block ends the recorded session before the second one is made, since
        // Game::CentralControl() is a single static lookup that both rely on.
        Session played(data, /*recorder=*/true);
        Skarden::AutoPlayOptions options;
        options.taps = Skarden::TapStyle::Perfect;
        options.buy = Skarden::BuyChoice::None;
        Skarden::AutoPlayer player(options, [](const std::string&) {});
        ASSERT_TRUE(player.Watch(played.game.Scene()));
        played.game.Input().SetDriver(
            [&player](Engine::InputState& state, const Engine::Time& time) {
                player.Drive(state, time);
            });
        played.game.App().Step(kStep);
        Skarden::CentralControlComponent& central = *Skarden::Game::CentralControl();
        // The levels are written straight into the record, as the player is told to buy nothing.
        central.UserData.N2OSystemLevel = kFarLevel;
        central.UserData.PropellerLevel = kFarLevel;
        for (int frame = 0; frame < 100000 && !player.Done(); ++frame) {
            played.game.App().Step(kStep);
        }
        ASSERT_TRUE(player.Done());
    }
    std::string error;
    const auto best = Skarden::Replay::Load(data / "Save" / "Best.replay", error);
    ASSERT_TRUE(best) << error;
    ASSERT_TRUE(std::filesystem::exists(data / "Save" / "Best.ghost"));

    // The same round again, with its own ghost beside it.
    Session replayed(data);
    // This session uses the same data folder, and so finds the ghost file the first one left.
    const auto outcome = Skarden::PlayReplay(*best, replayed.game, error);
    ASSERT_TRUE(outcome) << error;
    // The ghost changed nothing the round reads.
    EXPECT_TRUE(Skarden::SameDistance(outcome->distance, best->distance))
        << outcome->distance << " m, not " << best->distance;

    const auto track = Skarden::GhostTrack::Load(data / "Save" / "Best.ghost", error);
    ASSERT_TRUE(track) << error;
    const std::vector<Seen>& frames = replayed.watcher->frames;
    int inRound = 0;
    int shown = 0;
    int onAPose = 0;
    int shifts = 0;
    int shownOutside = 0;
    float farthest = 0.0f;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const Seen& seen = frames[i];
        if (!seen.inRound) {
            shownOutside += seen.shown ? 1 : 0;
            continue;
        }
        ++inRound;
        // At 180 m/s the car covers 6 m in a frame, so a drop of over 100 m in z is the world
        // moving back and not the car. Both frames must be in the round, or a reset between rounds
        // would count too.
        shifts += i > 0 && frames[i - 1].inRound && seen.car.z < frames[i - 1].car.z - 100.0f;
        if (!seen.shown) {
            continue;
        }
        ++shown;
        SCOPED_TRACE(seen.time);
        // Taking the fixed sideways offset off the ghost leaves its distance from the car, ideally
        // zero.
        const float off = glm::distance(seen.ghost - GhostCar::kBeside, seen.car);
        farthest = std::max(farthest, off);
        // Frames are 1/30 s apart, far more than the tolerance, so this picks just the frames that
        // fall on a recorded pose and allows for rounding.
        const bool kept =
            std::any_of(track->poses.begin(), track->poses.end(), [&](const auto& pose) {
                return std::fabs(static_cast<double>(pose.time) - seen.time) < 1e-6;
            });
        if (kept) {
            // Where a pose was kept the ghost is the car, moved aside, wherever the world stands.
            ++onAPose;
            EXPECT_LT(off, 0.01f);
            EXPECT_LT(Degrees(seen.ghostRotation, seen.carRotation), 0.5f);
        }
    }
    EXPECT_GT(shifts, 0) << "the round flew past the point where the world moves back";
    // Every frame of the round but its last, whose pose the round's end replaced.
    EXPECT_GE(shown, inRound - 1);
    // Makes sure that the strict checks in the loop really ran, on over a hundred poses.
    EXPECT_GT(onAPose, 100);
    EXPECT_EQ(shownOutside, 0);
    // Between its poses, a tenth of a second apart, the ghost is interpolated: within a few
    // metres of the car even as it tumbles at 180 m/s.
    EXPECT_LT(farthest, 3.0f);
}

// One run of the track test: the ghost setting and the name it gets in the test's title.
struct Shown {
    const char* name;
    bool setting;
};

class HandMadeTrack : public testing::TestWithParam<Shown> {};

// Plays a track of two known poses for twice its length, so the frames cover both the
// interpolation and the time after the end.
TEST_P(HandMadeTrack, IsFollowedBetweenItsPosesAndLeftWhenItEnds) {
    Testing::TempDir data;
    Skarden::GhostTrack track;
    track.car = 0;
    // A second down the road, 30 m, turning a quarter.
    track.poses = {{0.0f, {1.0, 0.5, 0.0}, Yaw(0.0f)}, {1.0f, {1.0, 0.5, 30.0}, Yaw(90.0f)}};
    // Written before the session exists, so that the file is there whenever the ghost looks for
    // it.
    WriteGhost(data, track.Serialize());
    Session session(data);
    session.store.SetInt(Skarden::Constant::Setting::Ghost, GetParam().setting ? 1 : 0);
    Skarden::CentralControlComponent& central = session.StartRound();
    // Drops the frames of the wait in the lobby; the list then begins with the first frame of the
    // round.
    session.watcher->frames.clear();
    for (int frame = 0; frame < 60; ++frame) {
        session.game.App().Step(kStep);
    }
    ASSERT_TRUE(central.InRound());
    int shown = 0;
    int hidden = 0;
    for (const Seen& seen : session.watcher->frames) {
        ASSERT_TRUE(seen.inRound);
        SCOPED_TRACE(seen.time);
        // The margin keeps the frame at exactly 1.0 s, the last pose, among those that must be
        // shown. With the setting off, every frame must be hidden.
        if (seen.time > 1.0 + 1e-6 || !GetParam().setting) {
            hidden += seen.shown ? 0 : 1;
            EXPECT_FALSE(seen.shown);
            continue;
        }
        ASSERT_TRUE(seen.shown);
        ++shown;
        // The track lasts one second, so the time is also the share covered: at 0.5 s the ghost
        // should be at z 15, turned 45 degrees.
        const float share = static_cast<float>(seen.time);
        EXPECT_NEAR(seen.ghost.x, 1.0f + GhostCar::kBeside.x, 1e-4f);
        EXPECT_NEAR(seen.ghost.y, 0.5f + GhostCar::kBeside.y, 1e-4f);
        EXPECT_NEAR(seen.ghost.z, 30.0f * share, 1e-3f);
        EXPECT_NEAR(Degrees(seen.ghostRotation, Yaw(0.0f)), 90.0f * share, 0.05f);
    }
    // At 30 frames a second about 30 fall within the track, and 25 leaves some slack. With the
    // setting off the count is 0, and both sides are false.
    EXPECT_EQ(shown > 25, GetParam().setting);
    EXPECT_GT(hidden, 0);
}

INSTANTIATE_TEST_SUITE_P(Setting, HandMadeTrack,
                         testing::Values(Shown{"On", true}, Shown{"Off", false}),
                         [](const auto& named) { return std::string(named.param.name); });

TEST(GhostCar, ADamagedTrackIsOneErrorNamingTheFileAndNoGhost) {
    struct Damage {
        const char* name;
        const char* text;
        const char* fault;
    };
    // Each text has one fault: another kind of header, format number 9, two poses promised but one
    // present, and a car number the game doesn't have.
    const Damage damages[] = {
        {"foreign", "{\"replay\":1,\"game\":\"1.0.0\"}\n[0.033333335,0]\n", "not a ghost track"},
        {"version", "{\"ghost\":9,\"car\":0,\"poses\":1}\n[0,0,0,0,0,0,0,1]\n", "format 9"},
        {"truncated", "{\"ghost\":1,\"car\":0,\"poses\":2}\n[0,0,0,0,0,0,0,1]\n", "truncated"},
        {"unknown car", "{\"ghost\":1,\"car\":77,\"poses\":1}\n[0,0,0,0,0,0,0,1]\n", "car 77"},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        Testing::TempDir data;
        WriteGhost(data, damage.text);
        // Captures from before the session is built, so errors logged while it loads count as
        // well.
        Testing::LogCapture log;
        Session session(data);
        session.StartRound();
        for (int frame = 0; frame < 10; ++frame) {
            session.game.App().Step(kStep);
        }
        std::vector<std::string> named;
        for (const std::string& error : log.Messages(Engine::LogType::Error)) {
            // Matches on the full path, so unrelated errors don't disturb the count.
            if (error.find((data / "Save" / "Best.ghost").string()) != std::string::npos) {
                named.push_back(error);
            }
        }
        // Some seventy frames have run by now, so a single message also shows that the error isn't
        // repeated frame after frame.
        ASSERT_EQ(named.size(), 1u);
        EXPECT_NE(named.front().find(damage.fault), std::string::npos) << named.front();
        for (const Seen& seen : session.watcher->frames) {
            EXPECT_FALSE(seen.shown);
        }
    }
}

}  // namespace
