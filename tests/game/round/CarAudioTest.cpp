/*
 * Checks how the engine sound of a car follows its speed, its state and the distance of the main
 * camera. The fixture builds a car with four loop clips on a silent device; a test sets a velocity
 * and a state, runs a few frames and reads volume and pitch from the sources. Options have to be
 * set before the first drive, since the sources do not exist until the sound starts.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.hpp"
#include "engine/audio/AudioDevice.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Renderer.hpp"
#include "game/round/CarAudio.hpp"
#include "tests/game/round/CarTestScene.hpp"

namespace {

using Skarden::CarAudio;
using Skarden::CarState;

// The samples are constant because the tests read the settings of the sources and never the sound
// itself. The names tell the four clips apart.
std::shared_ptr<const Engine::AudioClip> Loop(const char* name) {
    return std::make_shared<Engine::AudioClip>(name, 8000, 1, std::vector<std::int16_t>(8000, 100));
}

// A car model with the engine sound under the controller, and the main camera beside it.
class CarAudioTest : public ::testing::Test {
  protected:
    CarAudioTest() {
        // The null device needs no sound hardware, so the tests run on machines without any.
        round.scene.AddSystem<Engine::AudioDevice>("null");
        Engine::Renderer::Of(round.scene);
        camera = round.scene.CreateObject("Camera");
        // The tag marks this as the main camera, whose distance to the car matters in the last
        // test.
        camera->SetTag(Engine::Camera::kMainCameraTag);
        camera->AddComponent<Engine::Camera>();
        camera->GetTransform().SetPosition(glm::vec3(0.0f, 3.0f, -10.0f));
        audio = round.car->CreateChild("Model")->AddComponent<CarAudio>();
        audio->lowAccelClip = Loop("LowAccel");
        audio->lowDecelClip = Loop("LowDecel");
        audio->highAccelClip = Loop("HighAccel");
        audio->highDecelClip = Loop("HighDecel");
    }

    // Sets the velocity once, then lets the frames run so that the audio component can react. Two
    // frames are enough for the mix; a fade needs more.
    void Drive(float speed, CarState state, int frames = 2) {
        round.body->SetVelocity(glm::vec3(0.0f, 0.0f, speed));
        round.control->State = state;
        round.Run(frames);
    }

    Testing::CarTestScene round;
    Engine::SceneObject* camera = nullptr;
    CarAudio* audio = nullptr;
};

TEST_F(CarAudioTest, FourLoopsMixBySpeed) {
    struct Case {
        float speed;
        float lowAccel, lowDecel, highAccel, highDecel;
    };
    // Standing still leaves the low deceleration loop alone, and top speed leaves the high
    // acceleration loop alone. Halfway, at 40, the four are equally loud. The values for 120 equal
    // those for 80, so the mix does not go beyond its end.
    const Case cases[] = {
        {0.0f, 0.0f, 1.0f, 0.0f, 0.0f},
        {40.0f, 0.5625f, 0.5625f, 0.5625f, 0.5625f},
        {80.0f, 0.0f, 0.0f, 1.0f, 0.0f},
        {120.0f, 0.0f, 0.0f, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speed);
        Drive(c.speed, CarState::Wait);
        ASSERT_TRUE(audio->StartedSound());
        EXPECT_NEAR(audio->LowAccel()->Volume(), c.lowAccel, 1e-5f);
        EXPECT_NEAR(audio->LowDecel()->Volume(), c.lowDecel, 1e-5f);
        EXPECT_NEAR(audio->HighAccel()->Volume(), c.highAccel, 1e-5f);
        EXPECT_NEAR(audio->HighDecel()->Volume(), c.highDecel, 1e-5f);
    }
    // Pitch rises from lowPitchMin to lowPitchMax at top speed; the high loops a quarter of it.
    EXPECT_FLOAT_EQ(audio->LowAccel()->Pitch(), 6.0f);
    // The last case drove at 120, yet the pitch is still the maximum of 6, so it is capped too. A
    // quarter of 6 is 1.5.
    EXPECT_FLOAT_EQ(audio->HighAccel()->Pitch(), 1.5f);
    EXPECT_FLOAT_EQ(audio->HighAccel()->DopplerLevel(), 1.0f);
    EXPECT_TRUE(audio->HighAccel()->IsPlaying());
    EXPECT_TRUE(audio->HighAccel()->Loop());
}

TEST_F(CarAudioTest, SimpleStyleHasOneLoopAtFullVolume) {
    // Chosen before the first drive, so the other three sources are never created and stay null.
    audio->engineSoundStyle = CarAudio::EngineAudioOptions::Simple;
    audio->useDoppler = false;
    Drive(40.0f, CarState::Wait);
    EXPECT_EQ(audio->LowAccel(), nullptr);
    EXPECT_EQ(audio->HighDecel(), nullptr);
    ASSERT_NE(audio->HighAccel(), nullptr);
    // The same speed gives 0.5625 in the four-loop style; a single loop has nothing to be mixed
    // with.
    EXPECT_FLOAT_EQ(audio->HighAccel()->Volume(), 1.0f);
    // pitch 1 × 0.5 + 6 × 0.5, times the high-loop factor.
    EXPECT_FLOAT_EQ(audio->HighAccel()->Pitch(), 3.5f * 0.25f);
    EXPECT_FLOAT_EQ(audio->HighAccel()->DopplerLevel(), 0.0f);
}

TEST_F(CarAudioTest, InTheAirItPlaysWhileTheCameraIsNearAndFadesOutWhenItIsFar) {
    // The camera still stands where the fixture put it, close to the car, so the sound starts in
    // this state as well.
    Drive(40.0f, CarState::Finish);
    EXPECT_TRUE(audio->StartedSound());
    EXPECT_NEAR(audio->HighAccel()->Volume(), 0.5625f, 1e-5f);

    camera->GetTransform().SetPosition(glm::vec3(0.0f, 0.0f, -600.0f));
    // At 600 units away the sound fades over several frames instead of stopping at once, so this
    // runs 45 of them.
    Drive(40.0f, CarState::Finish, 45);
    EXPECT_FALSE(audio->StartedSound());
    // The sources still exist after the sound has stopped; they are silent, not removed.
    for (Engine::AudioSource* loop :
         {audio->LowAccel(), audio->LowDecel(), audio->HighAccel(), audio->HighDecel()}) {
        EXPECT_FLOAT_EQ(loop->Volume(), 0.0f);
    }

    // Back in Wait the engine sounds again, wherever the camera is.
    Drive(0.0f, CarState::Wait);
    // The camera has not moved back, so the state alone restarts the sound. At speed 0 the low
    // deceleration loop is at full volume, as in the first row of the mix.
    EXPECT_TRUE(audio->StartedSound());
    EXPECT_FLOAT_EQ(audio->LowDecel()->Volume(), 1.0f);
}

}  // namespace
