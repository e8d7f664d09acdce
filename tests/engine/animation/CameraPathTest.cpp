/*
 * Tests a component that moves its object along timed keys, either by playing frame by frame or by
 * seeking straight to a time. The fixture builds simple one-second paths and notes the name of
 * each path that reports its end. Play called before a frame makes that very frame count, so eight
 * steps of 0.125 s cover such a path.
 */
#include <gtest/gtest.h>

#include "engine/animation/CameraPath.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"
#include "tests/support/LogCapture.hpp"

namespace {

using Engine::CameraPathKey;

constexpr float kStep = 0.125f;

class CameraPathTest : public ::testing::Test {
  protected:
    // The path runs straight from zFrom to zTo in one second while turning by 90 degrees, so z at
    // time t is zFrom + (zTo - zFrom) * t. The listener keeps the bare name pointer, which must
    // outlive the path; string literals do.
    Engine::CameraPath* MakePath(const char* name, float zFrom, float zTo) {
        Engine::SceneObject* object = scene.CreateObject(name);
        auto* path = object->AddComponent<Engine::CameraPath>();
        path->SetKeys(
            {CameraPathKey{0.0f, {0.0f, 0.0f, zFrom}, Engine::EulerToQuaternion({0, 0, 0})},
             CameraPathKey{1.0f, {0.0f, 0.0f, zTo}, Engine::EulerToQuaternion({0, 90, 0})}});
        path->AddFinishedListener([this, name] { finished.push_back(name); });
        return path;
    }
    float Z(const Engine::CameraPath* path) const {
        return path->Owner().GetTransform().LocalPosition().z;
    }
    void Run(int frames) {
        for (int i = 0; i < frames; ++i) {
            scene.Frame(kStep);
        }
    }

    Engine::Scene scene;
    std::vector<std::string> finished;
};

TEST_F(CameraPathTest, PlaysForwardAndTellsWhenFinished) {
    Engine::CameraPath* path = MakePath("Flight", 0.0f, 8.0f);
    path->Play();
    Run(4);  // time runs from the first frame after Play
    EXPECT_FLOAT_EQ(Z(path), 4.0f);
    EXPECT_NEAR(path->Owner().GetTransform().LocalEulerAngles().y, 45.0f, 1e-3f);
    EXPECT_TRUE(finished.empty());
    // These four frames reach 1 s exactly, and that is enough to finish. The four after them check
    // that the pose holds and the listener is not called again.
    Run(4);
    EXPECT_EQ(finished, std::vector<std::string>{"Flight"});
    EXPECT_FALSE(path->IsPlaying());
    Run(4);
    EXPECT_EQ(finished.size(), 1u);
    EXPECT_FLOAT_EQ(Z(path), 8.0f);
}

// Into the garage and back: seek to the end, play reversed.
TEST_F(CameraPathTest, ReversedPlayGoesBackToTheStart) {
    Engine::CameraPath* path = MakePath("Garage", 0.0f, 8.0f);
    // Reversed play starts from the current time, so the path must stand at its end first.
    path->SeekToEnd();
    EXPECT_FLOAT_EQ(Z(path), 8.0f);
    path->SetReversed(true);
    path->Play();
    // Three steps back from 1 s leave 0.625 s, and 0.625 * 8 is 5.
    Run(3);
    EXPECT_FLOAT_EQ(Z(path), 5.0f);
    // Five frames would reach the start; the others show that it stops there.
    Run(8);
    EXPECT_FLOAT_EQ(Z(path), 0.0f);
    EXPECT_EQ(finished, std::vector<std::string>{"Garage"});
}

TEST_F(CameraPathTest, SeekTakesThePoseWithoutPlaying) {
    Engine::CameraPath* path = MakePath("Ready", 2.0f, 10.0f);
    // Seek takes seconds and moves the object at once, without a frame: 2 + 0.25 * 8 is 4.
    path->Seek(0.25f);
    EXPECT_FLOAT_EQ(Z(path), 4.0f);
    path->SeekToStart();
    Run(4);
    EXPECT_FLOAT_EQ(Z(path), 2.0f);
    EXPECT_FALSE(path->IsPlaying());
    EXPECT_TRUE(finished.empty());
}

// The two legs back to the lobby: the first one's end starts the second.
TEST_F(CameraPathTest, FinishedListenerStartsTheNextLeg) {
    Engine::CameraPath* one = MakePath("One", 0.0f, 8.0f);
    Engine::CameraPath* two = MakePath("Two", 8.0f, 16.0f);
    // Added after the fixture's own listener, so a path has to keep several and call them all.
    one->AddFinishedListener([two] {
        two->SeekToStart();
        two->Play();
    });
    one->Play();
    // Each leg needs eight frames, so 25 leave room to spare.
    Run(25);
    EXPECT_EQ(finished, (std::vector<std::string>{"One", "Two"}));
    EXPECT_FLOAT_EQ(Z(two), 16.0f);
}

TEST_F(CameraPathTest, SmoothPathPassesThroughItsKeys) {
    Engine::SceneObject* object = scene.CreateObject("Smooth");
    auto* path = object->AddComponent<Engine::CameraPath>();
    Testing::LogCapture capture;
    path->SetKeys({CameraPathKey{1.0f, {10, 0, 10}, {}}, CameraPathKey{0.0f, {0, 0, 0}, {}},
                   CameraPathKey{2.0f, {20, 0, 0}, {}}});
    EXPECT_EQ(capture.Errors().size(), 1u);  // out of order: reported, then sorted
    // Time 1 belongs to the key listed first, which only works once the keys are sorted.
    path->Seek(1.0f);
    EXPECT_EQ(object->GetTransform().LocalPosition(), glm::vec3(10, 0, 10));
    path->Seek(0.5f);
    EXPECT_FLOAT_EQ(object->GetTransform().LocalPosition().x, 5.0f);
}

}  // namespace
