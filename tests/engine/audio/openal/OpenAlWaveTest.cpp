/*
 * Plays a tone through OpenAL's wave writer and measures the file it leaves behind. A
 * configuration file and environment variables select the writer before OpenAL is first used. The
 * scene then plays the clip three times in real time, with a silence after each play, and is
 * destroyed so that the recording is finished. The recording is read back as a clip and split at
 * its silences, and the length of each loud part is compared with how long that play should have
 * lasted.
 */
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio/AudioDevice.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/scene/Scene.hpp"
#include "tests/support/TempDir.hpp"

namespace {

// Has to agree with the frequency in the OpenAL configuration below; the recording's rate is
// checked against it.
constexpr int kRate = 44100;

// A 440 Hz sine with a peak of 16000, far above the level of 1000 that LoudStretches counts as
// loud.
std::shared_ptr<const Engine::AudioClip> Tone(float seconds) {
    std::vector<std::int16_t> samples(static_cast<std::size_t>(seconds * kRate));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        double phase = 2.0 * 3.14159265358979 * 440.0 * static_cast<double>(i) / kRate;
        samples[i] = static_cast<std::int16_t>(16000.0 * std::sin(phase));
    }
    return std::make_shared<const Engine::AudioClip>("Tone", kRate, 1, std::move(samples));
}

// Step the scene in real time until the source has finished (bounded, so a stuck device fails
// the test rather than hanging it).
void PlayThrough(Engine::Scene& scene, Engine::AudioSource& source) {
    source.Play();
    ASSERT_TRUE(source.IsPlaying());
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (source.IsPlaying() && std::chrono::steady_clock::now() < deadline) {
        // OpenAL plays on its own clock, so real time has to pass along with the frame steps;
        // stepping the scene alone would not move the sound on.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        scene.Frame(0.005f);
    }
    ASSERT_FALSE(source.IsPlaying());
    // Records 150 ms of silence, three times the gap that LoudStretches splits at, so that this
    // play and the next do not merge into one stretch.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
}

// The lengths in seconds of the loud stretches of a recording, split by silences of 50 ms.
std::vector<double> LoudStretches(const Engine::AudioClip& recording) {
    std::vector<double> stretches;
    const auto samples = recording.Samples();
    const std::size_t channels = static_cast<std::size_t>(recording.Channels());
    // A twentieth of the rate is 50 ms, or 2205 frames at 44100.
    const std::size_t gap = static_cast<std::size_t>(recording.SampleRate()) / 20;
    std::size_t first = 0;
    std::size_t last = 0;
    bool inside = false;
    for (std::size_t frame = 0; frame < recording.FrameCount(); ++frame) {
        // Looks at the first channel alone. A sine also drops below the level around each zero
        // crossing, but for a few frames only, far fewer than the gap, so a tone stays in one
        // piece.
        bool loud = std::abs(samples[frame * channels]) > 1000;
        if (loud && !inside) {
            inside = true;
            first = frame;
        }
        if (loud) {
            last = frame;
        }
        // The stretch ends at the last loud frame, not at this one, so the silence that revealed
        // the end is not counted. Once inside, last is never beyond frame, so the unsigned
        // difference cannot wrap.
        if (inside && frame - last > gap) {
            stretches.push_back(static_cast<double>(last - first) / recording.SampleRate());
            inside = false;
        }
    }
    // Closes a stretch that the recording ends in before a full gap has followed.
    if (inside) {
        stretches.push_back(static_cast<double>(last - first) / recording.SampleRate());
    }
    return stretches;
}

TEST(OpenAlWaveTest, TheRecordingHoldsWhatWasPlayedForAsLongAsItPlayed) {
    Testing::TempDir dir;
    const std::filesystem::path recording = dir / "out.wav";
    // The stereo 16-bit format is fixed here so that the file is one the clip loader reads,
    // whatever the machine's own settings are.
    std::ofstream(dir / "alsoft.conf") << "[general]\nchannels=stereo\nsample-type=int16\n"
                                          "frequency=44100\ndither=false\nhrtf=false\n"
                                          "[wave]\nfile="
                                       << recording.string() << "\n";
    // Before the first OpenAL call of this process, which reads them.
    setenv("ALSOFT_DRIVERS", "wave", 1);
    setenv("ALSOFT_CONF", (dir / "alsoft.conf").c_str(), 1);
    {
        auto backend = Engine::CreateAudioBackend("openal");
        // This backend gives null when its device cannot open, and the test is then skipped, not
        // failed.
        if (backend == nullptr) {
            GTEST_SKIP() << "OpenAL cannot open its wave writer here";
        }
        Engine::Scene scene;
        scene.AddSystem<Engine::AudioDevice>(std::move(backend));
        auto* source = scene.CreateObject("Speaker")->AddComponent<Engine::AudioSource>();
        source->SetPlayOnAwake(false);
        source->SetClip(Tone(0.3f));

        PlayThrough(scene, *source);
        source->SetPitch(2.0f);
        PlayThrough(scene, *source);
        // Back to normal speed, so that the 0.1 s left after starting at 0.2 s also takes 0.1 s to
        // play.
        source->SetPitch(1.0f);
        source->SetTime(0.2f);
        PlayThrough(scene, *source);
    }  // Closing the device completes the file.

    auto played = Engine::AudioClip::LoadFile(recording);
    // A failed load gives an empty clip and not null, so emptiness is what tells whether the
    // recording could be read.
    ASSERT_FALSE(played->Empty());
    EXPECT_EQ(played->SampleRate(), kRate);
    std::vector<double> stretches = LoudStretches(*played);
    // Must hold before the stretches are indexed. A different count means that plays ran together
    // or that a sound broke up.
    ASSERT_EQ(stretches.size(), 3u);
    EXPECT_NEAR(stretches[0], 0.3, 0.01) << "the whole clip";
    EXPECT_NEAR(stretches[1], 0.15, 0.01) << "twice the pitch, half the time";
    EXPECT_NEAR(stretches[2], 0.1, 0.01) << "started 0.2 s into the clip";
}

}  // namespace
