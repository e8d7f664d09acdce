/*
 * Checks how the camera rig follows a car, by stepping a bare scene a known number of frames and
 * comparing the rig's position with worked-out values. In offset mode the rig keeps a distance
 * along z, which DoMove and StartTrack vary for a while through m_Offset; in lerp mode it closes a
 * share of the gap to a point near the car, and that share grows up to a cap. CanUpdate gates the
 * following in both modes. The tests write the tracker's fields directly, so each starts from a
 * state it knows.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"
#include "game/world/CameraTracker.hpp"
#include "tests/support/LogCapture.hpp"

namespace {

using Skarden::CameraTracker;
using Skarden::TrackType;

constexpr float kFrame = 1.0f / 30.0f;

// A car the rig follows: an object that stays where it is put.
struct CarScene {
    // The car has no behaviour of its own, so every change of distance comes from the test or from
    // the tracker.
    CarScene() { car = scene.CreateObject("Car"); }
    void Run(int frames, float step = kFrame) {
        for (int i = 0; i < frames; ++i) {
            scene.Frame(step);
        }
    }
    Engine::Scene scene;
    Engine::SceneObject* car = nullptr;
};

// The camera rig behind the round's car.
class CameraTrackerTest : public ::testing::Test {
  protected:
    // CanUpdate is left at its default, which the tests that expect a resting rig rely on. The
    // rig's x and y differ from the car's, so following on a wrong axis would show.
    CameraTrackerTest() {
        rig = round.scene.CreateObject("CameraRig");
        rig->GetTransform().SetPosition(glm::vec3(3.0f, 5.0f, -40.0f));
        tracker = rig->AddComponent<CameraTracker>();
        tracker->m_Car = round.car;
        tracker->DefaultOffset = 12.0f;
        tracker->MinOffset = -2.0f;
        tracker->MaxOffset = 6.0f;
        tracker->LerpOffsetPos = glm::vec3(0.0f, 4.0f, -12.0f);
    }

    glm::vec3 RigPosition() const { return rig->GetTransform().Position(); }
    void PlaceCar(const glm::vec3& position) { round.car->GetTransform().SetPosition(position); }

    CarScene round;
    Engine::SceneObject* rig = nullptr;
    CameraTracker* tracker = nullptr;
};

TEST_F(CameraTrackerTest, OffsetModeKeepsTheDefaultDistanceBehindTheCarAlongZOnly) {
    tracker->CanUpdate = true;
    for (int i = 0; i < 5; ++i) {
        PlaceCar(glm::vec3(1.0f, 2.0f, 7.5f * static_cast<float>(i)));
        round.Run(1);
        // With the car at z 15 (i = 2) the rig stands at z 3, while its x and y stay at 3 and 5.
        // These values are exact in floating point, so plain equality works.
        EXPECT_EQ(RigPosition(), glm::vec3(3.0f, 5.0f, 7.5f * static_cast<float>(i) - 12.0f));
    }
}

TEST_F(CameraTrackerTest, DoMoveHeadsForTheDistanceWithinTheBoundsAndComesBack) {
    struct Case {
        float distance;
        float bound;
    };
    // 100 is cut to MaxOffset 6 and -100 to MinOffset -2, while 4 lies within the bounds and is
    // reached as asked.
    for (const Case c : {Case{100.0f, 6.0f}, Case{-100.0f, -2.0f}, Case{4.0f, 4.0f}}) {
        SCOPED_TRACE(c.distance);
        tracker->m_Offset = 0.0f;
        // Two seconds are 60 frames: the offset heads out in the first half and returns in the
        // second. Each case runs 70 frames, so its move is over before the next one begins.
        tracker->DoMove(2.0f, c.distance);
        float furthest = 0.0f;
        for (int i = 0; i < 30; ++i) {
            round.Run(1);
            // Keeps the sign of the offset with the greatest size, so the same check works for the
            // negative bound.
            furthest =
                std::abs(tracker->m_Offset) > std::abs(furthest) ? tracker->m_Offset : furthest;
        }
        // After a second the move has covered 1 − 0.9^30 of the way and never overshot.
        EXPECT_NEAR(furthest, c.bound * 0.9576f, 0.05f);
        EXPECT_LE(std::abs(furthest), std::abs(c.bound));
        round.Run(40);
        // For the bound 6 the peak is about 5.75, so less than about 1.44 may be left.
        EXPECT_LT(std::abs(tracker->m_Offset), std::abs(furthest) * 0.25f);
    }
}

TEST_F(CameraTrackerTest, DoMoveWithoutTimeChangesNothing) {
    for (float time : {0.0f, -1.0f}) {
        // Starts away from zero, so that a call which reset the offset would be noticed.
        tracker->m_Offset = 1.5f;
        tracker->DoMove(time, 5.0f);
        round.Run(3);
        EXPECT_EQ(tracker->m_Offset, 1.5f);
    }
}

TEST_F(CameraTrackerTest, StartTrackWaitsOneSecondAndThenSlidesTheRigIn) {
    PlaceCar(glm::vec3(0.0f, 0.0f, 10.0f));
    // The rig is 38 units further back than it belongs (car z − DefaultOffset = −2).
    tracker->StartTrack(3.5f);
    // 29 frames are 0.97 s and the two that follow make 1.03 s, so the switch is caught on either
    // side of one second without depending on rounding.
    round.Run(29);
    EXPECT_FALSE(tracker->CanUpdate);
    EXPECT_EQ(RigPosition().z, -40.0f);
    round.Run(2);
    EXPECT_TRUE(tracker->CanUpdate);
    round.Run(30);
    // Each frame keeps 95 % of the excess: after a second about a fifth of it is left.
    const float excess = 10.0f - 12.0f - RigPosition().z;
    // Positive while the rig is still behind its place. 38 × 0.95^30 is about 8.2, between the
    // limits 3.8 and 11.4.
    EXPECT_GT(excess, 38.0f * 0.1f);
    EXPECT_LT(excess, 38.0f * 0.3f);
}

TEST_F(CameraTrackerTest, StartTrackOfOneSecondOrLessOnlyEnablesTracking) {
    for (float time : {1.0f, 0.5f}) {
        SCOPED_TRACE(time);
        tracker->CanUpdate = false;
        // An offset that is not zero and stays put shows that no slide was started, even after
        // tracking is on.
        tracker->m_Offset = 2.5f;
        tracker->StartTrack(time);
        // The wait is one second for the 0.5 s call as well; the time given does not shorten it.
        round.Run(29);
        EXPECT_FALSE(tracker->CanUpdate);
        round.Run(2);
        EXPECT_TRUE(tracker->CanUpdate);
        round.Run(10);
        EXPECT_EQ(tracker->m_Offset, 2.5f);
    }
}

TEST_F(CameraTrackerTest, LerpModeHalvesTheGapInOnePhysicsStepAtFactorOneHalf) {
    PlaceCar(glm::vec3(0.0f, 0.0f, 20.0f));
    // The car's position plus LerpOffsetPos: z is 20 − 12 = 8.
    const glm::vec3 target(0.0f, 4.0f, 8.0f);
    // The gap (6, 0, -8) is 10 long, so one step at factor 0.5 must leave 5.
    rig->GetTransform().SetPosition(target + glm::vec3(6.0f, 0.0f, -8.0f));
    tracker->CanUpdate = true;
    tracker->TrackType = TrackType::Lerp;
    tracker->m_Lerp = 0.5f;
    round.Run(1, 0.02f);
    EXPECT_NEAR(glm::length(RigPosition() - target), 5.0f, 1e-4f);
    EXPECT_FLOAT_EQ(tracker->m_Lerp, 0.5f);
}

TEST_F(CameraTrackerTest, LerpFactorGrowsToItsCapInEightSecondsAndStays) {
    tracker->CanUpdate = true;
    tracker->SwitchTrackType(TrackType::Lerp);
    // Written after the switch, so the growth starts from 0.1 whatever the switch leaves in the
    // factor.
    tracker->m_Lerp = 0.1f;
    // Four seconds take the factor from 0.1 to 0.3, which is 0.05 a second; the cap 0.5 is thus
    // due after 240 frames, and the next run ends at 245.
    round.Run(120);
    EXPECT_NEAR(tracker->m_Lerp, 0.3f, 1e-4f);
    round.Run(125);
    EXPECT_FLOAT_EQ(tracker->m_Lerp, 0.5f);
    round.Run(150);
    EXPECT_FLOAT_EQ(tracker->m_Lerp, 0.5f);
}

TEST_F(CameraTrackerTest, WithoutCanUpdateNeitherTheRigNorTheFactorMoves) {
    PlaceCar(glm::vec3(0.0f, 0.0f, 50.0f));
    tracker->m_Lerp = 0.2f;
    for (TrackType mode : {TrackType::Offset, TrackType::Lerp}) {
        tracker->TrackType = mode;
        round.Run(10);
        EXPECT_EQ(RigPosition(), glm::vec3(3.0f, 5.0f, -40.0f));
        EXPECT_EQ(tracker->m_Lerp, 0.2f);
    }
}

TEST(CameraTracker, WithoutACarItSaysSoAndStaysPut) {
    CarScene round;
    Engine::SceneObject* rig = round.scene.CreateObject("CameraRig");
    rig->AddComponent<CameraTracker>()->CanUpdate = true;
    Testing::LogCapture log;
    // Three frames but one expected message: the missing car is reported once and not at every
    // frame.
    round.Run(3);
    EXPECT_EQ(log.Errors(),
              std::vector<std::string>{
                  "CameraTracker on 'CameraRig': there is no car to follow (m_Car)."});
    EXPECT_EQ(rig->GetTransform().Position(), glm::vec3(0.0f));
}

}  // namespace
