/*
 * Checks the sound service from the clip table up to a click in the interface, on a backend that
 * makes no sound. PlaySound picks a voice from the pool of its channel, or the single music voice,
 * and returns it so that a test can watch its volume and state while frames are stepped by hand.
 * Clips are loaded when the service is made, so a test that changes where they come from must do
 * so before building the scene. Fades and the ends of clips need frames to pass, whereas volume
 * changes and their callbacks take effect within the call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/Assets.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/audio/null/NullAudioBackend.hpp"
#include "engine/scene/SceneObject.hpp"
#include "engine/ui/Button.hpp"
#include "framework/services/AudioComponent.hpp"
#include "framework/services/ClickHandler.hpp"
#include "tests/engine/ui/UiTestScene.hpp"
#include "tests/framework/services/AudioScene.hpp"
#include "tests/support/LogCapture.hpp"
#include "tests/support/TempDir.hpp"

namespace {

using QuorvelFramework::Runtime::AudioAsset;
using QuorvelFramework::Runtime::AudioComponent;
using QuorvelFramework::Runtime::AudioEnum;
using QuorvelFramework::Runtime::ClickHandler;
using QuorvelFramework::Runtime::EnumTraits;
using QuorvelFramework::Runtime::SoundAgentHelper;
using QuorvelFramework::Runtime::SoundModuleType;

// A scene with the service on the null backend. The argument sets how many voices the Sound
// channel has; the default of 8 gives Sound0 to Sound7.
struct NullAudio : Testing::AudioScene {
    explicit NullAudio(int soundVoices = 8)
        : AudioScene(std::make_unique<Engine::NullAudioBackend>(), soundVoices) {}
};

std::vector<std::string> ChildNames(const Engine::SceneObject& object) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < object.ChildCount(); ++i) {
        names.push_back(object.Child(i)->Name());
    }
    return names;
}

// Each child of the pool must carry a SoundAgentHelper, since the result of GetComponent is used
// without a check.
int PlayingVoices(const Engine::SceneObject& pool) {
    int playing = 0;
    for (std::size_t i = 0; i < pool.ChildCount(); ++i) {
        playing += pool.Child(i)->GetComponent<SoundAgentHelper>()->IsPlaying() ? 1 : 0;
    }
    return playing;
}

// The generated content resolves from another folder while it lives.
class GeneratedContentAt {
  public:
    // Build this before the service, which reads its clips as it is made.
    explicit GeneratedContentAt(const std::filesystem::path& folder) {
        if (const char* old = std::getenv("SKARDEN_GENERATED_CONTENT_DIR")) {
            // Copied into a string, because the pointer from getenv may no longer hold the old
            // value once setenv has run.
            m_Old = old;
        }
        ::setenv("SKARDEN_GENERATED_CONTENT_DIR", folder.c_str(), 1);
    }
    ~GeneratedContentAt() {
        // An empty m_Old stands for no earlier value, so the variable is removed instead of set.
        if (m_Old.empty()) {
            ::unsetenv("SKARDEN_GENERATED_CONTENT_DIR");
        } else {
            ::setenv("SKARDEN_GENERATED_CONTENT_DIR", m_Old.c_str(), 1);
        }
    }
    // A copy would put the old folder back when it was destroyed, while the first object was still
    // meant to be in force.
    GeneratedContentAt(const GeneratedContentAt&) = delete;
    GeneratedContentAt& operator=(const GeneratedContentAt&) = delete;

  private:
    std::string m_Old;
};

TEST(AudioEnumTest, EveryValueButNoneNamesAGeneratedClipThatLoadsOnce) {
    NullAudio audio;
    Testing::LogCapture log;
    using Traits = EnumTraits<AudioEnum>;
    EXPECT_EQ(AudioAsset::AssetPath[0], "");
    // Starts at 1 to pass over None, which has no clip.
    for (std::size_t i = 1; i < Traits::Values.size(); ++i) {
        const AudioEnum value = Traits::Values[i];
        // Values must run without gaps from 0, because the path and name tables are indexed by
        // them.
        EXPECT_EQ(static_cast<std::size_t>(value), i);
        const auto& clip = audio.audio->GetAudioClip(value);
        ASSERT_NE(clip, nullptr) << Traits::Names[i];
        EXPECT_FALSE(clip->Empty()) << AudioAsset::AssetPath[i];
        // Compares the addresses of the stored pointers, not just the clips, so it proves that the
        // same cache entry is returned.
        EXPECT_EQ(&audio.audio->GetAudioClip(value), &clip) << "served from the cache";
        EXPECT_EQ(AudioAsset::Parse(Traits::Names[i]), value);
    }
    EXPECT_EQ(audio.audio->AudioClips.size(), Traits::Values.size() - 1);
    EXPECT_TRUE(log.Errors().empty());
    EXPECT_EQ(AudioAsset::AssetPath[8], "Sounds/EFX EXT Car Drops 01 A_01");
    EXPECT_EQ(AudioAsset::Parse("boot"), std::nullopt) << "names match exactly";
}

TEST(AudioComponentTest, AMissingOrBrokenClipIsOneErrorAndASilentClipAndTheGameGoesOn) {
    struct Case {
        const char* what;
        const char* fileContent;  // null: no file at all
    };
    for (const Case& c : {Case{"missing", nullptr}, Case{"not a WAV", "RIFF....garbage"}}) {
        SCOPED_TRACE(c.what);
        // Every other clip as generated: the service loads them all as it is made.
        Testing::TempDir folder;
        std::filesystem::create_directories(folder / "Sounds");
        for (const std::string_view path : AudioAsset::AssetPath) {
            // Resolved while the usual folder is still in force; after the redirection below, the
            // lookup would go to the folder being filled.
            const auto file = path.empty() ? std::nullopt : Engine::Assets::Resolve(path);
            if (file && path != "Sounds/Boot") {
                std::filesystem::copy_file(*file, folder / "Sounds" / file->filename());
            }
        }
        if (c.fileContent != nullptr) {
            // The temporary stream closes at the end of the statement, so the content is on disk
            // before the service reads it.
            std::ofstream(folder / "Sounds" / "Boot.wav") << c.fileContent;
        }
        GeneratedContentAt generated(folder.Path());
        // Opened before the service is made, because the error comes while the clips are loaded.
        Testing::LogCapture log;
        NullAudio audio;
        EXPECT_EQ(log.Errors().size(), 1u) << "reported as the service is made";
        SoundAgentHelper* voice = audio.audio->PlaySound(SoundModuleType::Sound, AudioEnum::Boot);
        // A voice is still handed out for the broken clip, so callers get no null here; it just
        // does not play.
        ASSERT_NE(voice, nullptr);
        EXPECT_FALSE(voice->IsPlaying());
        // Asking again must not report again: the count is still 1 after this call and three more
        // frames.
        audio.audio->PlaySound(SoundModuleType::Sound, AudioEnum::Boot);
        audio.Frames(3);
        // Stops the test on a wrong count, since the next line reads the first error.
        ASSERT_EQ(log.Errors().size(), 1u);
        EXPECT_NE(log.Errors()[0].find("Sounds/Boot"), std::string::npos) << log.Errors()[0];
        EXPECT_TRUE(audio.audio->GetAudioClip(AudioEnum::Boot)->Empty());
    }
}

TEST(AudioComponentTest, NoneAnUnknownValueAndAChannelWithoutAPoolPlayNothing) {
    Testing::AudioScene noPools(std::make_unique<Engine::NullAudioBackend>());
    noPools.audio->SoundGroups.clear();
    Testing::LogCapture log;
    EXPECT_EQ(noPools.audio->PlaySound(SoundModuleType::Sound, AudioEnum::None), nullptr);
    EXPECT_EQ(noPools.audio->PlaySound(SoundModuleType::Music, AudioEnum::None), nullptr);
    // A valid clip on a channel without a pool gives null and logs nothing; the single error
    // counted below belongs to the value 42.
    EXPECT_EQ(noPools.audio->PlaySound(SoundModuleType::Sound, AudioEnum::Boot), nullptr);
    EXPECT_EQ(noPools.audio->PlaySound(SoundModuleType::Sound, static_cast<AudioEnum>(42)),
              nullptr);
    EXPECT_EQ(log.Errors().size(), 1u) << "the unknown value";
    // With its pool gone, a channel reports a volume of 0 and not the usual 1.
    EXPECT_EQ((*noPools.audio)[SoundModuleType::Sound], 0.0f);
    EXPECT_EQ((*noPools.audio)[SoundModuleType::UISound], 0.0f);
}

TEST(SoundGroupTest, ABusyVoiceIsNotTakenAndAnEndedOneIsReusedFirst) {
    NullAudio audio;
    SoundAgentHelper* first = audio.audio->PlaySound(SoundModuleType::Sound, AudioEnum::Boot);
    SoundAgentHelper* second = audio.audio->PlaySound(SoundModuleType::Sound, AudioEnum::Button);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->Owner().Name(), "Sound0");
    EXPECT_EQ(second->Owner().Name(), "Sound1");
    EXPECT_EQ(first->Owner().Parent()->Name(), "Sound");
    // Both end (Boot lasts 1.7 s).
    audio.Frames(60);
    EXPECT_FALSE(first->IsPlaying());
    EXPECT_FALSE(second->IsPlaying());
    // Both voices are free by now and the lower place wins, ahead of Sound2 to Sound7, which have
    // not played yet.
    EXPECT_EQ(audio.audio->PlaySound(SoundModuleType::Sound, AudioEnum::Switch), first);
    // Each channel numbers its own voices, so this one starts again at 0.
    SoundAgentHelper* ui = audio.audio->PlaySound(SoundModuleType::UISound, AudioEnum::Button);
    EXPECT_EQ(ui->Owner().Name(), "UISound0");
    // The whole pool is made with the service, named by the channel and the place.
    EXPECT_EQ(ChildNames(*audio.audio->Owner().Find("Sound")),
              (std::vector<std::string>{"Sound0", "Sound1", "Sound2", "Sound3", "Sound4", "Sound5",
                                        "Sound6", "Sound7"}));
}

TEST(SoundGroupTest, AFullPoolTakesOverTheVoiceStartedLongestAgo) {
    NullAudio audio(/*soundVoices=*/2);
    auto play = [&] { return audio.audio->PlaySound(SoundModuleType::Sound, AudioEnum::N2O); };
    SoundAgentHelper* a = play();
    // A frame between the starts gives each voice a different age, without which "longest ago"
    // would be a tie.
    audio.Frames(1);
    SoundAgentHelper* b = play();
    audio.Frames(1);
    // Taking over a also renews its start, which leaves b as the oldest for the play after it.
    EXPECT_EQ(play(), a) << "the oldest of two busy voices";
    audio.Frames(1);
    EXPECT_EQ(play(), b) << "now b is the oldest";
    EXPECT_TRUE(a->IsPlaying());
    EXPECT_TRUE(b->IsPlaying());
    // Taking over a voice must not make the pool grow.
    EXPECT_EQ(audio.audio->Owner().Find("Sound")->ChildCount(), 2u);
}

TEST(SoundAgentTest, AFadeInRisesFromSilenceAndEndsExactlyAtTheChannelVolume) {
    NullAudio audio;
    audio.audio->SetVolume(SoundModuleType::Sound, 0.8f);
    SoundAgentHelper* voice = audio.audio->PlaySound(SoundModuleType::Sound, AudioEnum::Boot, 0.1f);
    // The first sample is taken before any frame, to catch a voice that starts at full volume and
    // only then drops.
    std::vector<float> volumes{voice->Volume()};
    for (int i = 0; i < 8; ++i) {
        // Eight frames of 0.02 make 0.16 s, which runs past the end of the 0.1 s fade.
        audio.Frames(1, 0.02f);
        volumes.push_back(voice->Volume());
    }
    EXPECT_LT(volumes.front(), 0.8f * 0.5f) << "starts near silence";
    for (std::size_t i = 1; i < volumes.size(); ++i) {
        EXPECT_GE(volumes[i], volumes[i - 1]);
    }
    // Compared for equality on purpose: the fade has to finish on the channel volume itself, not
    // on a sum that comes close to it.
    EXPECT_EQ(volumes.back(), 0.8f);
}

TEST(SoundAgentTest, AFadeOutFallsToSilenceThenStopsAndTheNextPlayIsAtChannelVolume) {
    NullAudio audio;
    SoundAgentHelper* voice = audio.audio->PlaySound(SoundModuleType::Sound, AudioEnum::N2O);
    voice->Stop(1.5f);
    audio.Frames(20, 0.05f);  // 1 s
    EXPECT_TRUE(voice->IsPlaying());
    // After 1.0 of 1.5 s an even fade from 1 stands at about 0.33, and the bounds leave room
    // around that.
    EXPECT_GT(voice->Volume(), 0.2f);
    EXPECT_LT(voice->Volume(), 0.5f);
    // Another 0.6 s brings the total to 1.6, just past the end of the fade.
    audio.Frames(12, 0.05f);
    EXPECT_FALSE(voice->IsPlaying());
    EXPECT_EQ(voice->Volume(), 0.0f);
    EXPECT_EQ(audio.audio->PlaySound(SoundModuleType::Sound, AudioEnum::N2O), voice);
    // The fade left this same voice at 0, so a new start has to set the volume again.
    EXPECT_EQ(voice->Volume(), 1.0f);
}

TEST(SoundAgentTest, AStopWithFadeOnAnInactiveVoiceStopsAtOnce) {
    NullAudio audio;
    SoundAgentHelper* voice = audio.audio->PlaySound(SoundModuleType::Sound, AudioEnum::N2O);
    ASSERT_TRUE(voice->IsPlaying());
    voice->Owner().SetActive(false);
    // No frame runs between this call and the check, so the stop has to happen inside the call in
    // spite of the fade time.
    voice->Stop(1.5f);
    EXPECT_FALSE(voice->IsPlaying());
}

TEST(SoundAgentTest, AFadeHoldsWhileTheGameSpeedIsZero) {
    NullAudio audio;
    SoundAgentHelper* voice = audio.audio->PlaySound(SoundModuleType::Sound, AudioEnum::N2O);
    voice->Stop(1.5f);
    audio.Frames(10, 0.05f);
    // Taken 0.5 s into a fade of 1.5 s, so there is still volume to lose once time runs again.
    const float held = voice->Volume();
    audio.scene.GetTime().SetTimeScale(0.0f);
    audio.Frames(10, 0.05f);
    EXPECT_EQ(voice->Volume(), held);
    audio.scene.GetTime().SetTimeScale(1.0f);
    audio.Frames(10, 0.05f);
    EXPECT_LT(voice->Volume(), held);
}

TEST(AudioComponentTest, VolumesApplyToMusicAtOnceAndToEffectsFromTheirNextStart) {
    NullAudio audio;
    SoundAgentHelper* music = audio.audio->PlaySound(SoundModuleType::Music, AudioEnum::Bgm);
    SoundAgentHelper* effect = audio.audio->PlaySound(SoundModuleType::Sound, AudioEnum::N2O);
    std::vector<float> heard;
    audio.audio->SetOnVolumeChanged(SoundModuleType::Sound, [&](float v) { heard.push_back(v); });
    // The second listener records the negated value, so the list shows that both were called and
    // in which order.
    audio.audio->SetOnVolumeChanged(SoundModuleType::Sound, [&](float v) { heard.push_back(-v); });

    audio.audio->SetVolume(SoundModuleType::Music, 0.25f);
    audio.audio->SetVolume(SoundModuleType::Sound, 0.5f);
    // Setting the same volume again still calls the listeners, hence two pairs in the list and not
    // one.
    audio.audio->SetVolume(SoundModuleType::Sound, 0.5f);
    EXPECT_EQ(music->Volume(), 0.25f);
    EXPECT_EQ((*audio.audio)[SoundModuleType::Music], 0.25f);
    EXPECT_EQ(effect->Volume(), 1.0f) << "a playing effect keeps its volume";
    EXPECT_EQ((*audio.audio)[SoundModuleType::Sound], 0.5f);
    EXPECT_EQ((*audio.audio)[SoundModuleType::UISound], 1.0f);
    // The first effect is still busy, so this start gets another voice, and that one takes the new
    // volume.
    SoundAgentHelper* next = audio.audio->PlaySound(SoundModuleType::Sound, AudioEnum::Boot);
    EXPECT_EQ(next->Volume(), 0.5f);
    // The music change to 0.25 is absent, as listeners belong to one channel.
    EXPECT_EQ(heard, (std::vector<float>{0.5f, -0.5f, 0.5f, -0.5f}));
}

TEST(AudioComponentTest, AVolumeOutsideZeroToOneIsClampedAndLogged) {
    struct Case {
        float given;
        float used;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // NaN compares false with every number, so a plain range check can let it through; here it has
    // to end up as 0.
    for (const Case& c : {Case{-0.5f, 0.0f}, Case{1.5f, 1.0f}, Case{inf, 1.0f}, Case{-inf, 0.0f},
                          Case{std::nanf(""), 0.0f}}) {
        SCOPED_TRACE(c.given);
        NullAudio audio;
        Testing::LogCapture log;
        // Starts at a value that clamping cannot give, so a listener that was not called would
        // fail the check.
        float heard = -1.0f;
        audio.audio->SetOnVolumeChanged(SoundModuleType::UISound, [&](float v) { heard = v; });
        audio.audio->SetVolume(SoundModuleType::UISound, c.given);
        audio.audio->SetVolume(SoundModuleType::Music, c.given);
        EXPECT_EQ((*audio.audio)[SoundModuleType::UISound], c.used);
        EXPECT_EQ((*audio.audio)[SoundModuleType::Music], c.used);
        EXPECT_EQ(heard, c.used);
        // One warning for each of the two channels set.
        EXPECT_EQ(log.Messages(Engine::LogType::Warning).size(), 2u);
    }
}

TEST(AudioComponentTest, MusicHasOneLoopingVoiceThatANewRequestRestarts) {
    NullAudio audio;
    // Asked before any music has played, so the volume must be readable without a PlaySound first.
    EXPECT_EQ((*audio.audio)[SoundModuleType::Music], 1.0f) << "made by the first query";
    SoundAgentHelper* music = audio.audio->PlaySound(SoundModuleType::Music, AudioEnum::Bgm);
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->Owner().Name(), "BackgroundMusicAgent");
    // The music voice sits directly under the service, not inside a pool.
    EXPECT_EQ(music->Owner().Parent(), &audio.audio->Owner());
    EXPECT_TRUE(music->Loop());
    const float length = audio.audio->GetAudioClip(AudioEnum::Bgm)->Length();
    EXPECT_GE(length, 60.0f);
    // The cast drops the fraction of a second and the 5 more than makes up for it: a length of
    // 60.5 gives 65 frames of 1 s.
    audio.Frames(static_cast<int>(length) + 5, 1.0f);
    EXPECT_TRUE(music->IsPlaying()) << "past its length, the music goes round again";
    // A different clip still comes back on the same voice, so two pieces of music cannot overlap.
    EXPECT_EQ(audio.audio->PlaySound(SoundModuleType::Music, AudioEnum::Boot), music);
    EXPECT_EQ(audio.audio->Owner().ChildCount(), 3u) << "two pools and the music";
}

TEST(ClickHandlerTest, AClickPlaysItsInterfaceSoundAndABadNameIsAnError) {
    NullAudio audio;
    Engine::SceneObject* button = audio.scene.CreateObject("Button");
    auto* handler = button->AddComponent<ClickHandler>();
    handler->Audio = "Button";
    // Sent by name, so this also checks that the handler answers to the message and not only to a
    // direct call.
    EXPECT_TRUE(button->SendMessage("OnClick"));
    Engine::SceneObject* pool = audio.audio->Owner().Find("UISound");
    EXPECT_EQ(PlayingVoices(*pool), 1);
    auto* voice = pool->Child(0)->GetComponent<SoundAgentHelper>();
    EXPECT_TRUE(voice->IsPlaying());

    Testing::LogCapture log;
    // Misspelt on purpose: names are matched exactly, so this one finds no clip.
    handler->Audio = "Buton";
    handler->OnClick();
    EXPECT_EQ(log.Errors().size(), 1u);
    handler->Audio.clear();
    handler->OnClick();
    EXPECT_EQ(log.Errors().size(), 1u) << "no sound asked, none played";
}

}  // namespace

namespace {

// Goes through a real pointer click on a built canvas. The sound must not depend on the button's
// own list of click actions, because that list is emptied and refilled before the click.
TEST(ClickHandlerTest, APointerClickOnAButtonPlaysItsSoundWhateverItsClickActions) {
    Testing::UiScene ui;
    // This scene comes from the interface tests, so the audio device and the service are added by
    // hand.
    ui.scene.AddSystem<Engine::AudioDevice>(std::make_unique<Engine::NullAudioBackend>());
    AudioComponent* audio = Testing::AddAudioService(ui.scene);
    nlohmann::json canvas = Testing::Node(
        "Canvas", {0, 0}, {0, 0}, {{{"type", "Canvas"}}},
        {Testing::Node("Upgrade", {0, 0}, {200, 100},
                       {{{"type", "Image"}},
                        {{"type", "Button"}},
                        {{"type", "ClickHandler"}, {"Audio", "Puzzle_Game_Unlock_01"}}})});
    Engine::SceneObject* root = ui.Build(canvas);
    auto* button = root->Find("Upgrade")->GetComponent<Engine::Ui::Button>();
    int bought = 0;
    button->OnClick().AddListener([&] { ++bought; });
    button->OnClick().RemoveAllListeners();  // a panel replacing the click action
    button->OnClick().AddListener([&] { ++bought; });

    ui.Click({640, 360});
    // One and not two, since the first listener was removed before the click.
    EXPECT_EQ(bought, 1);
    Engine::SceneObject* pool = audio->Owner().Find("UISound");
    EXPECT_EQ(PlayingVoices(*pool), 1);
    // The source sits on the same object as the voice, which lets the test see the clip that was
    // really started.
    const auto* source = pool->Child(0)->GetComponent<Engine::AudioSource>();
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_EQ(source->Clip()->Name(), "Sounds/Puzzle_Game_Unlock_01");
    ui.Click({10, 10});
    // Still 1 means two things: the first sound is playing on and no second voice has joined it.
    EXPECT_EQ(PlayingVoices(*pool), 1) << "a click beside the button plays nothing";
}

}  // namespace
