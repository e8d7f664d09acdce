/*
 * Checks that a tween carries an object along waypoints and has it at the right place after a
 * known time. The fixture owns a scene with the tween system and one walker; a test starts a path
 * tween, steps the scene frame by frame and compares the walker's world position with points
 * worked out by hand. The curve's length and distance lookup are also tested alone, without a
 * scene.
 */
#include <gtest/gtest.h>

#include <glm/gtx/norm.hpp>

#include "engine/scene/Scene.hpp"
#include "engine/tween/Tweens.hpp"

namespace {

using Engine::PathOptions;
using Engine::PathType;

constexpr float kStep = 0.125f;

class PathTweenTest : public ::testing::Test {
  protected:
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) {
            scene.Frame(kStep);
        }
    }
    glm::vec3 Position() const { return walker->GetTransform().Position(); }

    // Must stay declared before the members below, whose initialisers call into it.
    Engine::Scene scene;
    Engine::Tweens& tweens = scene.AddSystem<Engine::Tweens>();
    Engine::SceneObject* walker = scene.CreateObject("Walker");
    // An L of two 10-unit legs from the origin.
    std::vector<glm::vec3> corner{{10.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 10.0f}};
};

void ExpectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST_F(PathTweenTest, TimedPathCoversEqualLengthsInEqualTimes) {
    PathOptions options;
    options.orient = true;
    bool done = false;
    // The path begins at the walker's own position, so two waypoints give two legs: 20 units in 2
    // s at an even pace, 1.25 units a frame.
    tweens.Path(*walker, corner, 2.0f, options).OnComplete([&] { done = true; });
    Run(4);
    ExpectNear(Position(), {5.0f, 0.0f, 0.0f});
    ExpectNear(walker->GetTransform().Forward(), {1.0f, 0.0f, 0.0f});
    // Twelve frames make 1.5 s and 15 units: the first leg of 10, then 5 along the second.
    Run(8);
    ExpectNear(Position(), {10.0f, 0.0f, 5.0f});
    ExpectNear(walker->GetTransform().Forward(), {0.0f, 0.0f, 1.0f});
    Run(4);
    EXPECT_TRUE(done);
    EXPECT_EQ(Position(), glm::vec3(10.0f, 0.0f, 10.0f));
}

// People walk paths in their parent's space at a speed, kept for reuse, and may be sent ahead.
TEST_F(PathTweenTest, SpeedBasedLocalPathKeptForReuse) {
    Engine::SceneObject* chunk = scene.CreateObject("Chunk");
    chunk->GetTransform().SetPosition(glm::vec3(0.0f, 0.0f, 100.0f));
    walker->SetParent(chunk, false);
    PathOptions options;
    options.speedBased = true;
    options.local = true;
    options.startAtCurrent = false;
    std::vector<glm::vec3> route{{0.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 0.0f}, {10.0f, 0.0f, 10.0f}};
    int completions = 0;
    Engine::Tween walk =
        tweens.Path(*walker, route, 5.0f, options).SetAutoKill(false).OnComplete([&] {
            ++completions;
        });
    Run(4);  // 0.5 s at 5 units a second
    EXPECT_FLOAT_EQ(walk.Duration(), 4.0f);
    ExpectNear(Position(), {2.5f, 0.0f, 100.0f});
    // 3 s is 15 units, 5 into the second leg, and the chunk adds 100 to z. The walk plays on from
    // here, so the last second completes it.
    walk.Goto(3.0f, true);
    ExpectNear(Position(), {10.0f, 0.0f, 105.0f});
    Run(8);
    EXPECT_EQ(completions, 1);
    // Without auto-kill the finished tween stays alive, which Restart needs.
    EXPECT_TRUE(walk.IsActive());
    walk.Restart();
    ExpectNear(Position(), {0.0f, 0.0f, 100.0f});
    Run(32);
    EXPECT_EQ(completions, 2);
}

TEST_F(PathTweenTest, SmoothPathPassesThroughItsWaypoints) {
    tweens.Path(*walker, corner, 2.0f, PathOptions{.type = PathType::CatmullRom});
    float closest = 1e9f;
    for (int i = 0; i < 64; ++i) {
        // 64 such frames fill the 2 s exactly, at roughly a third of a unit each.
        scene.Frame(1.0f / 32.0f);
        closest = std::min(closest, glm::distance(Position(), corner[0]));
    }
    EXPECT_LT(closest, 0.4f);
    EXPECT_EQ(Position(), corner[1]);
}

TEST(PathCurveTest, LengthAndEnds) {
    Engine::PathCurve line({{0, 0, 0}, {3, 4, 0}, {3, 4, 5}}, PathType::Linear);
    EXPECT_FLOAT_EQ(line.Length(), 10.0f);
    ExpectNear(line.PointAtDistance(7.5f), {3.0f, 4.0f, 2.5f});
    EXPECT_EQ(line.PointAtDistance(-1.0f), glm::vec3(0.0f));
    EXPECT_EQ(line.PointAtDistance(99.0f), glm::vec3(3, 4, 5));
    Engine::PathCurve curve({{0, 0, 0}, {5, 0, 5}, {10, 0, 0}}, PathType::CatmullRom);
    // The curve must be longer than the two straight chords, each the square root of 50.
    EXPECT_GT(curve.Length(), 2.0f * std::sqrt(50.0f));
    // A single point has no length, so any distance gives that point.
    EXPECT_EQ(Engine::PathCurve({{1, 2, 3}}, PathType::Linear).PointAtDistance(1.0f),
              glm::vec3(1, 2, 3));
}

}  // namespace
