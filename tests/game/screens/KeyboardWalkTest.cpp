// A new player's first minutes through the real main scene with the keyboard alone: the
// coached first round, collecting its result, an upgrade, another car from the garage, a rename
// on the ranking of a real game server on loopback, and the language and sound volume in the
// settings. Only keys reach the game: the arrows move the selection, Enter presses what is
// selected, and the lobby's letters open its screens.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include <glm/geometric.hpp>

#include "engine/ui/Selectable.hpp"
#include "engine/ui/UiSystem.hpp"
#include "framework/core/Game.hpp"
#include "framework/services/LocalizationComponent.hpp"
#include "game/ConstantSetting.hpp"
#include "game/Game.hpp"
#include "game/lobby/DataComponent.hpp"
#include "game/round/CarControl.hpp"
#include "game/screens/Garage.hpp"
#include "game/screens/LeaderBoard.hpp"
#include "game/screens/LobbyComponent.hpp"
#include "server/core/ServerHost.hpp"
#include "server/core/Store.hpp"
#include "tests/game/screens/ScreenScene.hpp"

namespace {

using Engine::Key;
using Skarden::CarState;

class KeyboardWalkTest : public Testing::ScreenScene {
  protected:
    KeyboardWalkTest() : ScreenScene({}, {.physics = "bullet", .audio = "null", .http = "curl"}) {
        host = std::make_unique<SkardenServer::ServerHost>(
            SkardenServer::OpenStore("sqlite:" + (server / "server.sqlite").string()),
            "test-id-key-0123456789abcdef", server / "uploads");
        host->Start({"127.0.0.1", 0}, {"127.0.0.1", 0});
        UseServerPort(host->GamePort());
        lobby = Skarden::LobbyComponent::Current();
    }

    void Hold(Key key, int frames) {
        for (int i = 0; i < frames; ++i) {
            steps.push_back({{0.0f, 0.0f}, false, key, {}});
            Frame();
        }
    }
    void Press(Key key) {
        Hold(key, 1);
        Hold(Key::Count, 1);
    }
    Engine::SceneObject* Selected() {
        Engine::Ui::Selectable* selected = Engine::Ui::UiSystem::Of(Scene()).Selected();
        return selected != nullptr ? &selected->Owner() : nullptr;
    }
    // Walk the selection to `target` with the arrows, as a player would: towards it along the
    // longer way first, the other way when that did not bring it closer; then press Enter.
    void Choose(Engine::SceneObject* target) {
        ASSERT_NE(target, nullptr);
        ASSERT_TRUE(target->ActiveInHierarchy()) << target->Path() << " is hidden";
        bool across = false;
        float last = 1e9f;
        for (int i = 0; i < 24 && Selected() != target; ++i) {
            Key arrow = Key::Down;
            if (const Engine::SceneObject* from = Selected()) {
                const glm::vec2 way = PixelOf(target) - PixelOf(from);
                const float distance = glm::length(way);
                across = distance >= last ? !across : false;
                last = distance;
                const bool sideways = (std::abs(way.x) > std::abs(way.y)) != across;
                arrow = sideways ? (way.x > 0 ? Key::Right : Key::Left)
                                 : (way.y > 0 ? Key::Down : Key::Up);
            }
            Press(arrow);
        }
        ASSERT_EQ(Selected(), target) << "the arrows do not reach " << target->Path() << "; at "
                                      << (Selected() != nullptr ? Selected()->Path() : "nothing");
        Press(Key::Enter);
    }
    static QuorvelFramework::Runtime::Language Language() {
        return QuorvelFramework::Runtime::Game::GetComponent<
                   QuorvelFramework::Runtime::LocalizationComponent>()
            ->GetLanguage();
    }
    Skarden::Garage* Garage() { return lobby->Garage->GetComponent<Skarden::Garage>(); }

    Testing::TempDir server;
    std::unique_ptr<SkardenServer::ServerHost> host;
    Skarden::LobbyComponent* lobby = nullptr;
};

TEST_F(KeyboardWalkTest, ANewPlayerPlaysCollectsBuysPicksACarRenamesAndChangesSettings) {
    Skarden::UserData& record = central->UserData;
    Skarden::CarControl* car = central->CarControl.Get();
    ASSERT_FALSE(record.TutorialDone);
    Frame();

    // The coached round: space starts it and taps at each hint, then is held for the fuel.
    Press(Key::Space);
    for (const CarState state :
         {CarState::FirstAccelerate, CarState::SecondAccelerate, CarState::Jump}) {
        ASSERT_TRUE(RunUntil([&] { return car->State == state && car->TutorialShown(); }, 60.0f))
            << static_cast<int>(state);
        Hold(Key::Count, 18);
        Press(Key::Space);
    }
    ASSERT_TRUE(record.TutorialDone);
    Hold(Key::Space, 300);
    ASSERT_TRUE(RunUntil([this] { return !central->InRound(); }, 120.0f));
    const std::int64_t best = record.BestScore;
    ASSERT_GT(best, 0);

    // Collect: the result panel's Receive.
    ASSERT_TRUE(lobby->ResultDialog->ActiveInHierarchy());
    while (lobby->NewCarPanel->ActiveInHierarchy()) {
        Press(Key::Enter);
    }
    const std::int64_t before = record.Coin;
    Choose(lobby->ResultDialog->Find("Receive"));
    EXPECT_EQ(record.Coin, before + 2 * best);
    EXPECT_FALSE(lobby->ResultDialog->ActiveInHierarchy());

    // An upgrade, by its key.
    if (record.Coin < 1000) {
        record.Coin = 1000;  // a short first round: the price is what this step is about
    }
    Press(Key::N);
    EXPECT_EQ(record.N2OSystemLevel, 1);

    // The garage: step to another car the player owns and drive it.
    Press(Key::G);
    ASSERT_TRUE(Garage()->ScreenVisible());
    const std::int32_t first = record.CarId;
    for (int i = 0;
         i < 12 && (Garage()->CurrentId() == first || !record.HasUnlockCar(Garage()->CurrentId()));
         ++i) {
        Choose(lobby->Garage->Find("Data/Right"));
    }
    const std::int32_t picked = Garage()->CurrentId();
    ASSERT_NE(picked, first);
    Choose(lobby->Garage->Find("Data/Use"));
    EXPECT_EQ(record.CarId, picked);
    EXPECT_FALSE(Garage()->ScreenVisible());

    // The ranking: rename through the server.
    Press(Key::R);
    Engine::SceneObject* board = lobby->LeaderBoardPanel.Get();
    ASSERT_TRUE(board->ActiveInHierarchy());
    Settle();
    Choose(board->Find("Window/Rename"));
    ASSERT_TRUE(board->Find("ModifyPanel")->ActiveInHierarchy());
    Choose(board->Find("ModifyPanel/Background/InputField"));
    Type("Keys");
    Press(Key::Enter);
    Choose(board->Find("ModifyPanel/Background/Save"));
    auto* ranking = board->GetComponent<Skarden::LeaderBoard>();
    ASSERT_TRUE(RunUntil([ranking] { return !ranking->Renaming(); }));
    EXPECT_EQ(record.PlayerName, "Keys");
    EXPECT_EQ(host->GetStore().Find(record.PlayerId)->name, "Keys");
    Choose(board->Find("Window/Close"));
    EXPECT_FALSE(board->ActiveInHierarchy());

    // The settings: the next language, and the sound a step quieter.
    Press(Key::S);
    Engine::SceneObject* settings = lobby->SettingDialog.Get();
    ASSERT_TRUE(settings->ActiveInHierarchy());
    const auto language = Language();
    Choose(settings->Find("Window/Language"));
    EXPECT_NE(Language(), language);
    const float volume = Skarden::Game::Setting()->GetFloat(
        Skarden::Constant::Setting::SoundVolume, Skarden::Constant::Setting::DefaultSoundVolume);
    Choose(settings->Find("Window/SoundRow/Sound"));
    Press(Key::Left);
    Press(Key::Left);
    EXPECT_LT(Skarden::Game::Setting()->GetFloat(Skarden::Constant::Setting::SoundVolume, 1.0f),
              volume);
    Choose(settings->Find("Window/Confirm"));
    EXPECT_FALSE(settings->ActiveInHierarchy());

    // All of it kept.
    Restart();
    EXPECT_EQ(central->UserData.CarId, picked);
    EXPECT_EQ(central->UserData.PlayerName, "Keys");
    EXPECT_EQ(central->UserData.N2OSystemLevel, 1);
    EXPECT_NE(Language(), language);
}

// Escape closes the garage, the settings and the ranking (the rename panel first) as their close
// buttons do; with none of them open it pauses and resumes the game.
TEST_F(KeyboardWalkTest, EscapeClosesTheOpenScreenAndOtherwisePauses) {
    Frame();
    const auto shown = [](const Engine::SceneObject* object) {
        return object->ActiveInHierarchy();
    };
    Engine::SceneObject* board = lobby->LeaderBoardPanel.Get();
    const struct {
        Key open;
        Engine::SceneObject* screen;
    } screens[] = {
        {Key::G, lobby->Garage->Find("Data")},
        {Key::S, lobby->SettingDialog.Get()},
        {Key::R, board},
    };
    for (const auto& [open, screen] : screens) {
        SCOPED_TRACE(screen->Path());
        Press(open);
        ASSERT_TRUE(shown(screen));
        Press(Key::Escape);
        EXPECT_FALSE(shown(screen));
        EXPECT_FALSE(Skarden::Game::PlayerPaused());
    }
    Press(Key::R);
    Settle();
    Choose(board->Find("Window/Rename"));
    ASSERT_TRUE(shown(board->Find("ModifyPanel")));
    Press(Key::Escape);
    EXPECT_FALSE(shown(board->Find("ModifyPanel")));
    EXPECT_TRUE(shown(board));
    Press(Key::Escape);
    EXPECT_FALSE(shown(board));

    Press(Key::Escape);
    EXPECT_TRUE(Skarden::Game::PlayerPaused());
    Press(Key::Escape);
    EXPECT_FALSE(Skarden::Game::PlayerPaused());
}

}  // namespace
