/*
 * Listens to the scene's audio object while the game runs: the music from launch, the effects of a
 * round and the click of a lobby upgrade. The fixture's helpers look up a named pool under that
 * object and gather the names of the clips its voices are playing at that moment. A sound is
 * therefore noticed only if a test samples the pool while it plays, which is why the round test
 * samples again and again.
 */
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "engine/audio/AudioSource.hpp"
#include "framework/services/AudioComponent.hpp"
#include "game/Game.hpp"
#include "game/round/Upgrade.hpp"
#include "game/screens/LobbyComponent.hpp"
#include "tests/game/round/RoundScene.hpp"

namespace {

using QuorvelFramework::Runtime::SoundModuleType;

class RoundSoundTest : public Testing::RoundScene {
  protected:
    // The main scene's audio object, the one the hub's slot holds.
    Engine::SceneObject& Audio() const {
        auto* audio =
            dynamic_cast<QuorvelFramework::Runtime::AudioComponent*>(Skarden::Game::Audio());
        EXPECT_NE(audio, nullptr);
        return audio->Owner();
    }
    Engine::SceneObject* Pool(const char* name) const { return Audio().Find(name); }
    // The clips playing on a pool now.
    std::set<std::string> Playing(const char* pool) const {
        // A set, so two voices on the same clip count once.
        std::set<std::string> clips;
        const Engine::SceneObject* voices = Pool(pool);
        for (std::size_t i = 0; i < voices->ChildCount(); ++i) {
            const auto* source = voices->Child(i)->GetComponent<Engine::AudioSource>();
            if (source->IsPlaying() && source->Clip() != nullptr) {
                clips.insert(source->Clip()->Name());
            }
        }
        return clips;
    }
};

TEST_F(RoundSoundTest, TheMusicPlaysFromLaunchAtTheStoredVolume) {
    Engine::SceneObject* music = Audio().Find("BackgroundMusicAgent");
    ASSERT_NE(music, nullptr);
    const auto* source = music->GetComponent<Engine::AudioSource>();
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_TRUE(source->Loop());
    EXPECT_EQ(source->Clip()->Name(), "Sounds/Bgm");
    EXPECT_EQ(source->Volume(), 0.1f) << "the first launch's music volume";
}

TEST_F(RoundSoundTest, ARoundIsHeardStartingUpBoostingAndLanding) {
    central->UserData.TutorialDone = true;
    std::set<std::string> heard;
    // Adds what plays now to `heard` and returns true once the round is over, so it can also serve
    // as the condition of `RunUntil`.
    auto listen = [&] {
        for (const std::string& clip : Playing("Sound")) {
            heard.insert(clip);
        }
        return !central->InRound();
    };
    // Enter is pressed here rather than through `StartRound`, whose wait would pass the start-up
    // frames without listening.
    PressNextFrame(Engine::Key::Enter);
    ASSERT_TRUE(RunUntil([&] {
        listen();
        return car->State == Skarden::CarState::FirstAccelerate;
    }));
    TapInWindow(0.9f);
    listen();
    TapInWindow(0.9f);
    listen();
    TapInWindow(0.9f);
    ASSERT_TRUE(RunUntil(listen));
    EXPECT_TRUE(heard.count("Sounds/Boot"));
    EXPECT_TRUE(heard.count("Sounds/N2O"));
    EXPECT_TRUE(heard.count("Sounds/EFX EXT Car Drops 01 A_01") ||
                heard.count("Sounds/EFX EXT Car Drops 01 B_01") ||
                heard.count("Sounds/EFX EXT Car Drops 02 A_01"))
        << "a landing or a tumble sounds";
    // The nitrous faded out and stopped when its push ended.
    EXPECT_FALSE(Playing("Sound").count("Sounds/N2O"));
}

TEST_F(RoundSoundTest, AnUpgradePressedWithCoinsToSpareSoundsInTheLobby) {
    central->UserData.Coin = 1'000'000;
    // The coins were written straight into the record, so the lobby is told before the key is
    // pressed.
    Skarden::LobbyComponent::Current()->UpdateCoin();
    // The nitrous button's key presses it as a click would.
    PressNextFrame(Engine::Key::N);
    // The key goes down in this very frame, so the clip must already be playing when it ends.
    Frame();
    EXPECT_TRUE(Playing("UISound").count("Sounds/Puzzle_Game_Unlock_01"));
}

}  // namespace
