/*
 * Drives audio sources through a scene on the "null" backend and checks when they play and where
 * their position stands. The fixture puts the device into the scene first, then builds sources on
 * inactive objects and advances time in fixed frame steps, so the expected positions follow from
 * the number of frames run. Two tests work without the fixture: one plays in a scene that has no
 * device, the other asks the backend factory directly. Errors are checked by capturing the log
 * around the calls that should cause them.
 */
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/assets/Template.hpp"
#include "engine/audio/AudioComponents.hpp"
#include "engine/audio/AudioDevice.hpp"
#include "engine/audio/AudioListener.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/scene/Scene.hpp"
#include "tests/support/LogCapture.hpp"

namespace {

using Engine::AudioSource;

// Seconds per frame. The durations given to Run are whole multiples of it, so 0.1 s is exactly 5
// frames and 1 s is 50.
constexpr float kStep = 0.02f;

// One second of silence at 1000 frames per second: long enough to see time pass, small to hold.
std::shared_ptr<const Engine::AudioClip> OneSecondClip() {
    // 1000 mono samples at 1000 per second make 1 s, so a position in seconds is also the fraction
    // of the clip played.
    return std::make_shared<const Engine::AudioClip>("Beep", 1000, 1,
                                                     std::vector<std::int16_t>(1000, 0));
}

// Sources on the null backend, which keeps time from the frame steps alone.
class AudioSourceTest : public ::testing::Test {
  protected:
    // The device has to be in the scene before a source is activated, since a source that plays on
    // activation needs it at that moment.
    AudioSourceTest() { scene.AddSystem<Engine::AudioDevice>("null"); }

    // The object stays inactive while the source is set up, so that its activation, which is what
    // starts a play-on-awake source, finds both the flag and the clip in place.
    AudioSource* MakeSource(bool playOnAwake = false) {
        Engine::SceneObject* object = scene.CreateObject("Voice");
        object->SetActive(false);
        auto* source = object->AddComponent<AudioSource>();
        source->SetPlayOnAwake(playOnAwake);
        source->SetClip(OneSecondClip());
        object->SetActive(true);
        return source;
    }

    // Rounds to the nearest frame count, because a float quotient can land just under a whole
    // number and truncation would then lose a frame. Run(0.3f) gives 15 frames.
    void Run(float seconds) {
        int frames = static_cast<int>(std::lround(seconds / kStep));
        for (int i = 0; i < frames; ++i) {
            scene.Frame(kStep);
        }
    }

    Engine::Scene scene;
};

TEST_F(AudioSourceTest, AClipStopsPlayingWhenItsLengthOverPitchHasPassed) {
    // At pitch 2 the clip lasts 0.5 s: after 0.4 s the position is 0.4 * 2 = 0.8, and 0.2 s later
    // the end has passed. At pitch 0.5 it lasts 2 s, and 1.9 s in the position is 0.95.
    for (float pitch : {1.0f, 2.0f, 0.5f}) {
        SCOPED_TRACE("pitch " + std::to_string(pitch));
        AudioSource* source = MakeSource();
        source->SetPitch(pitch);
        source->Play();
        const float playsFor = 1.0f / pitch;
        Run(playsFor - 0.1f);
        EXPECT_TRUE(source->IsPlaying());
        EXPECT_NEAR(source->Time(), (playsFor - 0.1f) * pitch, 1e-3f);
        Run(0.2f);
        EXPECT_FALSE(source->IsPlaying());
        // Running out rewinds the source just as Stop does, so the position reads 0 and not the
        // clip's length.
        EXPECT_EQ(source->Time(), 0.0f);
    }
}

TEST_F(AudioSourceTest, ALoopingClipPlaysOnAndWrapsAlsoWhileTheGameIsPaused) {
    AudioSource* source = MakeSource();
    source->SetLoop(true);
    source->Play();
    // 1.5 s through a 1 s clip wraps once and leaves the position at 0.5.
    Run(1.5f);
    scene.GetTime().SetTimeScale(0.0f);
    Run(1.0f);
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_NEAR(source->Time(), 0.5f, 1e-3f) << "sound follows real time, not game time";
}

TEST_F(AudioSourceTest, PauseHoldsThePositionAndStopRewinds) {
    AudioSource* source = MakeSource();
    source->Play();
    Run(0.3f);
    source->Pause();
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_TRUE(source->IsPaused());
    // These 100 frames must add nothing to the held 0.3 s. The 0.2 s run after UnPause then brings
    // the position to 0.5.
    Run(2.0f);
    EXPECT_NEAR(source->Time(), 0.3f, 1e-3f);
    source->UnPause();
    Run(0.2f);
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_NEAR(source->Time(), 0.5f, 1e-3f);

    // The source is still playing at about 0.5 s here, so this shows Play going back to the start
    // where UnPause carried on.
    source->Play();
    EXPECT_NEAR(source->Time(), 0.0f, 1e-6f) << "Play on a playing source restarts it";
    // Moves off zero first, so that the check after Stop proves a rewind.
    Run(0.2f);
    source->Stop();
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_EQ(source->Time(), 0.0f);
}

TEST_F(AudioSourceTest, ATimeSetBeforePlayIsWherePlayStarts) {
    AudioSource* source = MakeSource();
    // The source has not played yet, so the position must be kept by the source itself and read
    // back before playback begins.
    source->SetTime(0.75f);
    EXPECT_FLOAT_EQ(source->Time(), 0.75f);
    source->Play();
    Run(0.1f);
    EXPECT_NEAR(source->Time(), 0.85f, 1e-3f);
    // 0.85 + 0.2 goes past the 1 s end, although only 0.3 s have been played in all.
    Run(0.2f);
    EXPECT_FALSE(source->IsPlaying()) << "only the rest of the clip was left to play";

    source->SetTime(5.0f);
    EXPECT_FLOAT_EQ(source->Time(), 1.0f) << "clamped to the clip";
    source->Play();
    EXPECT_FALSE(source->IsPlaying()) << "nothing left of a clip started at its end";

    // With looping on, the end position 1.0 counts as the start, so five frames later the position
    // is 0.1. Without looping the same start ended at once above.
    source->SetLoop(true);
    source->SetTime(1.0f);
    source->Play();
    Run(0.1f);
    EXPECT_TRUE(source->IsPlaying()) << "a loop started at its end starts over";
    EXPECT_NEAR(source->Time(), 0.1f, 1e-3f);
}

TEST_F(AudioSourceTest, PlaysOnActivationAndStopsWhenDisabled) {
    AudioSource* source = MakeSource(true);
    EXPECT_TRUE(source->IsPlaying());
    Run(0.2f);
    // Disabling drops the position as well: enabling starts the clip again from 0, not from the
    // 0.2 s reached before.
    source->SetEnabled(false);
    EXPECT_FALSE(source->IsPlaying());
    source->SetEnabled(true);
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_NEAR(source->Time(), 0.0f, 1e-6f);
    // Switching off the owning object stops the sound too, while the source itself stays enabled.
    source->Owner().SetActive(false);
    EXPECT_FALSE(source->IsPlaying());

    AudioSource* quiet = MakeSource(false);
    EXPECT_FALSE(quiet->IsPlaying());
    Testing::LogCapture log;
    quiet->Owner().SetActive(false);
    // A refused Play leaves the source stopped and logs the reason; it does not wait for the
    // object to become active.
    quiet->Play();
    EXPECT_FALSE(quiet->IsPlaying());
    EXPECT_TRUE(log.Contains("cannot play while the source or its object is inactive"));
}

TEST_F(AudioSourceTest, ContentConfiguresASourceAndItsListener) {
    // Comes before the template is instantiated, because the template names its components by
    // their type strings.
    Engine::RegisterAudioComponents();
    Testing::LogCapture log;
    // Whole numbers and fractions are mixed on purpose of the checks below: 5, 300, 0 and 1 must
    // read back as floats just as 0.25 and 1.5 do.
    nlohmann::json root = {{"name", "Car"},
                           {"components",
                            {{{"type", "AudioSource"},
                              {"m_Clip", nullptr},
                              {"m_Volume", 0.25},
                              {"m_Pitch", 1.5},
                              {"m_Loop", true},
                              {"m_MinDistance", 5},
                              {"m_MaxDistance", 300},
                              {"m_DopplerLevel", 0},
                              {"m_SpatialBlend", 1}},
                             {{"type", "AudioListener"}}}}};
    int problems = 0;
    Engine::SceneObject* car =
        Engine::Template("Prefabs/TestCar", root).Instantiate(scene, nullptr, problems);
    // The message shows the first logged error when there is one; the empty check keeps it from
    // indexing an empty list.
    EXPECT_EQ(problems, 0) << (log.Errors().empty() ? "" : log.Errors()[0]);
    auto* source = car->GetComponent<AudioSource>();
    ASSERT_NE(source, nullptr);
    EXPECT_NE(car->GetComponent<Engine::AudioListener>(), nullptr);
    EXPECT_FLOAT_EQ(source->Volume(), 0.25f);
    EXPECT_FLOAT_EQ(source->Pitch(), 1.5f);
    EXPECT_TRUE(source->Loop());
    EXPECT_FLOAT_EQ(source->MinDistance(), 5.0f);
    EXPECT_FLOAT_EQ(source->MaxDistance(), 300.0f);
    EXPECT_FLOAT_EQ(source->DopplerLevel(), 0.0f);
    EXPECT_FLOAT_EQ(source->SpatialBlend(), 1.0f);
    EXPECT_FALSE(source->IsPlaying()) << "no clip, nothing to play on activation";
    // Stepping frames with a listener and a source that has no clip must simply go through.
    Run(0.1f);
}

TEST(AudioDeviceTest, ASourceWithoutADeviceSaysSoOnce) {
    Engine::Scene scene;
    auto* source = scene.CreateObject("Lonely")->AddComponent<AudioSource>();
    source->SetClip(OneSecondClip());
    // Capturing starts after the setup, so the count below covers just the two Play calls. The
    // second one must stay silent, or each attempt would repeat the error.
    Testing::LogCapture log;
    source->Play();
    source->Play();
    EXPECT_FALSE(source->IsPlaying());
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("'Lonely'"), std::string::npos);
    EXPECT_NE(log.Errors()[0].find("no AudioDevice"), std::string::npos);
}

TEST(AudioDeviceTest, BackendsAreChosenByName) {
    EXPECT_EQ(Engine::CreateAudioBackend("null")->Name(), "null");
    Testing::LogCapture log;
    // An unknown name yields a usable null backend and one error quoting the name, so the caller
    // still gets something to play on.
    auto fallback = Engine::CreateAudioBackend("speakers");
    ASSERT_NE(fallback, nullptr);
    EXPECT_EQ(fallback->Name(), "null");
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("unknown backend 'speakers'"), std::string::npos);
}

}  // namespace
