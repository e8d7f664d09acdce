/*
 * Plays camera shakes in a small scene at a fixed time step and checks how long they last, where
 * they put the view and what they leave behind. The fixture puts the camera and its shake on one
 * object and counts completions; the tests start shakes through the different request calls and
 * then advance them with scene.Frame. The camera's world-to-camera override is the visible trace:
 * it must be there while a shake plays and gone once it has ended or been cancelled.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/assets/Assets.hpp"
#include "engine/render/Camera.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"
#include "framework/camera/CameraShake.hpp"
#include "tests/support/LogCapture.hpp"

namespace {

using QuorvelFramework::Runtime::CameraShake;
using QuorvelFramework::Runtime::ShakeCameraConfig;

// Short against a cycle: the fastest shake here, speed 100, takes 2π / 100 ≈ 0.063 s a cycle,
// about 12 steps.
constexpr float kStep = 0.005f;

// Moves its object far along z in every per-frame step, as the tracker and the world's move
// back do; in its first step it asks for a shake just before moving, as a contact does.
class Runner final : public Engine::Component {
  public:
    CameraShake* shake = nullptr;

  protected:
    void OnFrame() override {
        if (shake != nullptr) {
            // Ten radians a second make a cycle of about 0.63 s, so 50 undecayed cycles far
            // outlast the 0.2 s the test watches.
            shake->DoShake(50, glm::vec3(0.3f), glm::vec3(0.0f), 10, 0.0f, true);
            // Cleared so that the request is made once and later frames only move the object.
            shake = nullptr;
        }
        GetTransform().SetPosition(GetTransform().Position() + glm::vec3(0.0f, 0.0f, 1000.0f));
    }
};

class CameraShakeTest : public ::testing::Test {
  protected:
    CameraShakeTest() {
        Engine::SceneObject* object = scene.CreateObject("Camera");
        object->SetTag(Engine::Camera::kMainCameraTag);
        camera = object->AddComponent<Engine::Camera>();
        shake = object->AddComponent<CameraShake>();
        // Runs one frame before any test makes a request, so the components have been through
        // their first frame by then.
        scene.Frame(kStep);
        completed = shake->allCameraShakesCompleted.Subscribe([this] { ++completions; });
    }

    // Frames until the shake is over; its length in seconds.
    float RunOut() {
        int frames = 0;
        // The cap, 500 s of game time, turns a shake that never ends into a failed check and not a
        // hang.
        while (shake->IsShaking() && frames < 100000) {
            scene.Frame(kStep);
            ++frames;
        }
        return static_cast<float>(frames) * kStep;
    }

    Engine::Scene scene;
    Engine::Camera* camera = nullptr;
    CameraShake* shake = nullptr;
    int completions = 0;
    int completed = 0;
};

TEST_F(CameraShakeTest, LastsItsCyclesOrUntilItsStrengthHasDecayed) {
    struct Case {
        int shakes;
        int speed;
        double decay;
        float cycles;  // cycles it runs, each 2π / speed seconds
    };
    const Case cases[] = {
        {2, 100, 0.2, 2.0f},
        {20, 50, 0.6, 8.0f},  // 0.4^8 ≈ 0.00066 is below the floor
        {5, 50, 3.0, 1.0f},   // above 1 acts as 1: nothing left after a cycle
        {3, 50, -2.0, 3.0f},  // below 0 acts as 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.decay);
        shake->DoShake(c.shakes, glm::vec3(0.1f), glm::vec3(1.0f), c.speed,
                       static_cast<float>(c.decay), true);
        ASSERT_TRUE(shake->IsShaking());
        // For the first case 2 × 2π / 100 ≈ 0.126 s, about 25 frames.
        const float expected = c.cycles * 6.2831855f / static_cast<float>(c.speed);
        // A shake can only end on a frame, so the tolerance grows with the cycles: two steps for
        // each and one more, 0.025 s for two cycles.
        EXPECT_NEAR(RunOut(), expected, 2.0f * kStep * c.cycles + kStep);
        EXPECT_FALSE(camera->HasWorldToCameraOverride()) << "the normal view comes back";
    }
    // The count runs on through the loop: one completion for each of the four cases.
    EXPECT_EQ(completions, 4);
}

TEST_F(CameraShakeTest, ANoCycleShakeEndsAtOnceAndTellsItsEnd) {
    int called = 0;
    // No frame is run in this test, so the callback and the completion must both come from within
    // DoShake.
    shake->DoShake(0, glm::vec3(1.0f), glm::vec3(0.0f), 100, 0.2f, true, [&] { ++called; });
    EXPECT_FALSE(shake->IsShaking());
    EXPECT_EQ(called, 1);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(camera->HasWorldToCameraOverride());
}

TEST_F(CameraShakeTest, TheViewStaysNearTheCameraWhereverItMovesInTheFrame) {
    camera->Owner().AddComponent<Runner>()->shake = shake;
    const float amount = 0.3f;
    float farthest = 0.0f;
    bool moved = false;
    for (int frame = 0; frame < 40; ++frame) {
        scene.Frame(kStep);
        ASSERT_TRUE(camera->HasWorldToCameraOverride());
        // The camera's own position seen through its view. Without a shake this is the origin, so
        // its length is how far the shake has displaced the view.
        const glm::vec4 seen =
            camera->WorldToCameraMatrix() * glm::vec4(camera->GetTransform().Position(), 1.0f);
        farthest = std::max(farthest, glm::length(glm::vec3(seen)));
        moved = moved || glm::length(glm::vec3(seen)) > 0.01f;
    }
    EXPECT_TRUE(moved) << "the shake shows";
    // With at most 0.3 on each axis the offset can't exceed 0.3 × √3 ≈ 0.52. A view written before
    // the runner's move would be about 1000 units off.
    EXPECT_LE(farthest, amount * std::sqrt(3.0f) + 1e-3f) << "written after the camera moved";
}

TEST_F(CameraShakeTest, SwitchedOffItIgnoresRequestsButNotCallsWithACallback) {
    shake->SetEnabled(false);
    // Gives the plain request cycles to play; with none it would end at once and the check below
    // would prove nothing.
    shake->shakeConfig.numberOfShakes = 3;
    shake->DoShake();
    shake->ShakeOnImpact(0.5f);
    EXPECT_FALSE(shake->IsShaking());
    shake->DoShake([] {});
    EXPECT_TRUE(shake->IsShaking());
    shake->DoCancelShake();
    EXPECT_FALSE(shake->IsShaking());
    EXPECT_FALSE(camera->HasWorldToCameraOverride());
    EXPECT_EQ(completions, 0) << "a cancel is not a completion";
    // Nothing is left to cancel; the call only has to return.
    shake->DoCancelShake();
}

TEST_F(CameraShakeTest, TheGamesRequestsUseCopiesAndLeaveTheDatabaseAsAuthored) {
    // Loaded separately from the component's database, so the comparison below has values the
    // requests can't have changed.
    const auto authored = Engine::Assets::LoadJson("Database/CameraShakeDatabase");
    ASSERT_TRUE(authored);
    ASSERT_NE(shake->Database(), nullptr);
    ASSERT_GE(shake->Database()->Configs.size(), 2u);
    shake->Shake(0);
    EXPECT_EQ(shake->shakeConfig.speed, (*authored)["Configs"][0]["speed"].get<int>());
    shake->ShakeOnImpact(0.7f);
    shake->Shake(1);
    shake->ShakeOnImpact(0.2f);
    EXPECT_EQ(shake->shakeConfig.numberOfShakes, 6);
    // Checks both entries that were requested, since each was followed by an impact that works on
    // the current shake.
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const ShakeCameraConfig& config = shake->Database()->Configs[i];
        const auto& json = (*authored)["Configs"][i];
        EXPECT_EQ(config.numberOfShakes, json["numberOfShakes"].get<int>());
        EXPECT_EQ(config.speed, json["speed"].get<int>());
        EXPECT_DOUBLE_EQ(config.decay, json["decay"].get<double>());
        EXPECT_FLOAT_EQ(config.shakeAmount.x, json["shakeAmount"][0].get<float>());
    }
    // Captures from here on, so the single error counted belongs to this call.
    Testing::LogCapture log;
    shake->Shake(7);
    EXPECT_EQ(log.Errors().size(), 1u);
}

TEST_F(CameraShakeTest, ASmoothCancelBlendsBackToTheNormalView) {
    // 100 cycles at speed 20 last about 31 s, so only the cancel can end this shake.
    shake->DoShake(100, glm::vec3(0.5f), glm::vec3(5.0f), 20, 0.0f, true);
    scene.Frame(kStep);
    scene.Frame(kStep);
    shake->DoCancelShake(0.1f);
    EXPECT_TRUE(shake->IsCancelling());
    shake->DoShake();
    // The blend of 0.1 s takes about 20 steps; 30 leave some room and still stop a blend that
    // never finishes.
    for (int frame = 0; frame < 30 && shake->IsCancelling(); ++frame) {
        scene.Frame(kStep);
    }
    EXPECT_FALSE(shake->IsCancelling());
    EXPECT_TRUE(shake->IsShaking()) << "the shake asked for during the blend goes on";
    RunOut();
    EXPECT_FALSE(camera->HasWorldToCameraOverride());
}

}  // namespace
