#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "engine/audio/AudioBackend.hpp"
#include "engine/audio/AudioClip.hpp"
#include "framework/services/AudioComponent.hpp"
#include "tests/framework/services/AudioScene.hpp"
#include "tests/support/TempDir.hpp"

namespace {

using QuorvelFramework::Runtime::AudioEnum;
using QuorvelFramework::Runtime::SoundAgentHelper;
using QuorvelFramework::Runtime::SoundModuleType;
using Clock = std::chrono::steady_clock;

constexpr int kRate = 44100;
constexpr double kWindow = 0.01;

std::shared_ptr<const Engine::AudioClip> Tone(float seconds, double hz) {
    std::vector<std::int16_t> samples(static_cast<std::size_t>(seconds * kRate));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double phase = 2.0 * 3.14159265358979 * hz * static_cast<double>(i) / kRate;
        samples[i] = static_cast<std::int16_t>(12000.0 * std::sin(phase));
    }
    return std::make_shared<const Engine::AudioClip>("Tone", kRate, 1, std::move(samples));
}

// What the audio service played through OpenAL's wave writer, as loudness per 10 ms, with the
// script's moments in seconds after the device opened.
struct Recording {
    std::vector<double> loudness;
    double silentPlayEnd = 0.0;
    double fadeOutStartAfterOnset = 0.0;
    double musicSeconds = 0.0;
    float musicClipSeconds = 0.0f;
    bool opened = false;

    // Loudness at a time (seconds into the recording).
    double At(double seconds) const {
        const auto index = static_cast<std::size_t>(seconds / kWindow);
        return index < loudness.size() ? loudness[index] : 0.0;
    }
    // The start of the first loud stretch at or after a time, or a negative value.
    double OnsetAfter(double seconds) const {
        for (auto i = static_cast<std::size_t>(seconds / kWindow); i < loudness.size(); ++i) {
            if (loudness[i] > 300.0) {
                return static_cast<double>(i) * kWindow;
            }
        }
        return -1.0;
    }
    // Seconds of loudness without a 50 ms silence, from a time on.
    double LoudFor(double from) const {
        double last = from;
        for (double t = from; t < static_cast<double>(loudness.size()) * kWindow; t += kWindow) {
            if (At(t) > 300.0) {
                last = t;
            } else if (t - last > 0.05) {
                break;
            }
        }
        return last - from;
    }
};

// Step the scene with the real time passed, for `seconds` of real time.
void RunFor(Testing::AudioScene& audio, double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    auto last = Clock::now();
    while (Clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const auto now = Clock::now();
        audio.scene.Frame(std::chrono::duration<float>(now - last).count());
        last = now;
    }
}

Recording Record() {
    Recording result;
    Testing::TempDir dir;
    const std::filesystem::path file = dir / "out.wav";
    std::ofstream(dir / "alsoft.conf") << "[general]\nchannels=stereo\nsample-type=int16\n"
                                          "frequency=44100\ndither=false\nhrtf=false\n"
                                          "[wave]\nfile="
                                       << file.string() << "\n";
    // Before the first OpenAL call of this process, which reads them.
    setenv("ALSOFT_DRIVERS", "wave", 1);
    setenv("ALSOFT_CONF", (dir / "alsoft.conf").c_str(), 1);
    {
        auto backend = Engine::CreateAudioBackend("openal");
        if (backend == nullptr) {
            return result;
        }
        result.opened = true;
        const auto opened = Clock::now();
        auto since = [&] { return std::chrono::duration<double>(Clock::now() - opened).count(); };
        Testing::AudioScene audio(std::move(backend));
        // Steady tones instead of the game's clips, so loudness reads plainly.
        audio.audio->AudioClips["N2O"] = Tone(4.0f, 440.0);
        audio.audio->AudioClips["Bgm"] = Tone(0.3f, 330.0);
        result.musicClipSeconds = audio.audio->AudioClips["Bgm"]->Length();

        // A sound at volume 0.
        audio.audio->SetVolume(SoundModuleType::Sound, 0.0f);
        SoundAgentHelper* silent = audio.audio->PlaySound(SoundModuleType::Sound, AudioEnum::N2O);
        RunFor(audio, 0.5);
        silent->Stop();
        result.silentPlayEnd = since();
        RunFor(audio, 0.3);

        // The same at full volume, fading in over 0.1 s and out over 1.5 s.
        audio.audio->SetVolume(SoundModuleType::Sound, 1.0f);
        const double started = since();
        SoundAgentHelper* voice =
            audio.audio->PlaySound(SoundModuleType::Sound, AudioEnum::N2O, 0.1f);
        RunFor(audio, 0.8);
        result.fadeOutStartAfterOnset = since() - started;
        voice->Stop(1.5f);
        RunFor(audio, 1.8);

        // Music of a 0.3 s clip for a second.
        const double musicStart = since();
        SoundAgentHelper* music = audio.audio->PlaySound(SoundModuleType::Music, AudioEnum::Bgm);
        RunFor(audio, 1.0);
        music->Stop();
        result.musicSeconds = since() - musicStart;
        RunFor(audio, 0.3);
    }  // Closing the device completes the file.

    auto played = Engine::AudioClip::LoadFile(file);
    const auto samples = played->Samples();
    const auto channels = static_cast<std::size_t>(played->Channels());
    const auto window = static_cast<std::size_t>(kWindow * played->SampleRate());
    for (std::size_t start = 0; start + window <= played->FrameCount(); start += window) {
        double sum = 0.0;
        for (std::size_t frame = start; frame < start + window; ++frame) {
            const double value = samples[frame * channels];
            sum += value * value;
        }
        result.loudness.push_back(std::sqrt(sum / static_cast<double>(window)));
    }
    return result;
}

class AudioWaveTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { s_Recording = std::make_unique<Recording>(Record()); }
    static void TearDownTestSuite() { s_Recording.reset(); }
    void SetUp() override {
        if (!s_Recording->opened) {
            GTEST_SKIP() << "OpenAL cannot open its wave writer here";
        }
    }
    const Recording& recording() const { return *s_Recording; }

    static inline std::unique_ptr<Recording> s_Recording;
};

TEST_F(AudioWaveTest, ASoundAtVolumeZeroIsSilentAndAtFullVolumeIsHeard) {
    const double onset = recording().OnsetAfter(0.0);
    ASSERT_GT(onset, 0.0) << "something was heard";
    EXPECT_GT(onset, recording().silentPlayEnd) << "nothing was heard at volume 0";
    EXPECT_GT(recording().At(onset + 0.4), 2000.0);
}

TEST_F(AudioWaveTest, AFadeInRisesAndAFadeOutFallsToSilence) {
    const Recording& r = recording();
    const double onset = r.OnsetAfter(r.silentPlayEnd);
    ASSERT_GT(onset, 0.0);
    const double full = r.At(onset + 0.4);
    // Rising over the first 0.1 s (coarsely: a busy machine may take a while between frames).
    EXPECT_LT(r.At(onset), full * 0.75);
    EXPECT_NEAR(r.At(onset + 0.2), full, full * 0.1);
    // Falling over 1.5 s from the stop, then silent.
    const double stop = onset + r.fadeOutStartAfterOnset;
    const std::vector<double> falling{r.At(stop - 0.1), r.At(stop + 0.4), r.At(stop + 0.8),
                                      r.At(stop + 1.2)};
    for (std::size_t i = 1; i < falling.size(); ++i) {
        EXPECT_LT(falling[i], falling[i - 1]) << "step " << i;
    }
    EXPECT_NEAR(falling[2], full * (1.0 - 0.8 / 1.5), full * 0.15);
    EXPECT_LT(r.At(stop + 1.7), 100.0);
}

TEST_F(AudioWaveTest, TheMusicGoesRoundPastTheEndOfItsClip) {
    const Recording& r = recording();
    const double fadeOnset = r.OnsetAfter(r.silentPlayEnd);
    const double musicOnset = r.OnsetAfter(fadeOnset + r.fadeOutStartAfterOnset + 1.6);
    ASSERT_GT(musicOnset, 0.0);
    EXPECT_GT(r.LoudFor(musicOnset), 3.0 * static_cast<double>(r.musicClipSeconds));
    EXPECT_NEAR(r.LoudFor(musicOnset), r.musicSeconds, 0.15);
}

}  // namespace
