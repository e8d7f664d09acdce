// The lobby of the real main scene, worked headless with a scripted pointer and keys.
#include <cstdint>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "engine/audio/AudioSource.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/SceneObject.hpp"
#include "framework/parts/AdsPart.hpp"
#include "game/Game.hpp"
#include "game/lobby/DataComponent.hpp"
#include "game/round/CentralControlComponent.hpp"
#include "game/round/Formula.hpp"
#include "game/screens/LobbyComponent.hpp"
#include "game/screens/UpgradeButton.hpp"
#include "tests/game/screens/ScreenScene.hpp"

namespace {

using Skarden::LobbyComponent;
using Skarden::UpgradeButton;

// One tick is 100 nanoseconds: 60 seconds of 10,000,000 ticks each.
constexpr std::int64_t kTicksPerMinute = 600'000'000;

// A rewarded-video network whose one video is ready when the test says so and finishes when
// the test says so.
class VideoAds : public Engine::Component, public QuorvelFramework::Runtime::AdsPart {
  public:
    void UseConfiguration(std::string_view) override {}
    bool IsRewardVideoReady() override { return Ready; }
    // Counts the request without making a video ready, so a test decides by itself when Ready
    // changes.
    void LoadRewardVideo() override { ++LoadsAsked; }
    void ShowRewardVideo(std::function<void(bool)> callBack) override {
        // Holds one callback at a time, so showing another video drops the one still waiting.
        Showing = std::move(callBack);
    }
    // The video shown last plays to its end.
    void Finish() {
        // The callback is taken out and the slot cleared before it runs. A second Finish then pays
        // nothing, and a callback that shows another video does not have its new callback wiped.
        auto reward = std::move(Showing);
        Showing = nullptr;
        if (reward) {
            reward(true);
        }
    }

    bool Ready = false;
    int LoadsAsked = 0;
    std::function<void(bool)> Showing;
};

// The tests drive the real lobby through clicks, keys and direct calls to its Show methods, and
// judge it by the record, the labels and which panels are active. A test that writes to the record
// directly calls RefreshData before it reads the buttons.
class LobbyTest : public Testing::ScreenScene {
  protected:
    LobbyTest()
        : ScreenScene([](Engine::Scene& scene) {
              // Ahead of the scene's own network, which it holds (and keeps quiet).
              Engine::SceneObject* fake = scene.CreateObject("VideoAds");
              fake->AddComponent<VideoAds>();
              if (Engine::SceneObject* network = scene.FindObject("Ads")) {
                  network->SetActive(false);
                  network->SetParent(fake);
              }
          }) {
        lobby = LobbyComponent::Current();
        // The fake is created inside the setup function handed to the base class, which cannot
        // reach this class's members, so it is looked up here once the scene exists.
        ads = Scene().FindComponents<VideoAds>().front();
    }

    Skarden::UserData& Record() { return central->UserData; }
    Engine::SceneObject* Backdrop() { return Scene().FindObject("Lobby")->Find("Dialogs"); }
    // Runs whole frames of kStep game time, rounded down, so it takes no fixed amount of real
    // time.
    void Wait(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds / kStep); ++i) {
            Frame();
        }
    }
    // True when the masks of all three upgrade buttons are on. A false result means that at least
    // one is off, not that all are.
    bool Masked() {
        for (UpgradeButton* button :
             {lobby->N2OSystemUpgradeButton.Get(), lobby->PropellerUpgradeButton.Get(),
              lobby->OfflineUpgradeButton.Get()}) {
            if (!button->Owner().Find("Mask")->ActiveSelf()) {
                return false;
            }
        }
        return true;
    }
    // Looks through the voices under UISound for one playing the clip. A voice may have no clip,
    // so that is checked before its name is read; each child is expected to carry an AudioSource.
    bool UiSoundPlaying(const std::string& clip) {
        const Engine::SceneObject* voices = Scene().FindObject("Audio")->Find("UISound");
        for (std::size_t i = 0; i < voices->ChildCount(); ++i) {
            const auto* source = voices->Child(i)->GetComponent<Engine::AudioSource>();
            if (source->IsPlaying() && source->Clip() != nullptr &&
                source->Clip()->Name() == clip) {
                return true;
            }
        }
        return false;
    }
    // A key down for one frame, then up.
    void Press(Engine::Key key) {
        // Key::Count stands for no key. The released frame ends the press, so the same key can be
        // pressed again straight away.
        for (Engine::Key held : {key, Engine::Key::Count}) {
            steps.push_back({{0.0f, 0.0f}, false, held, {}});
            Frame();
        }
    }
    std::string NoVideoText() {
        // The Chinese text is the lookup key, so the comparison follows whatever language the game
        // is set to.
        return Skarden::Game::Localization()->GetScriptString("广告还没准备好，请稍后");
    }

    LobbyComponent* lobby = nullptr;
    VideoAds* ads = nullptr;
};

// A new player has 800 coins and each first level costs 1000, so all three purchases must be
// refused. The clicks check that the buttons really refuse and do not merely look disabled.
TEST_F(LobbyTest, AFreshPlayerSeesEveryUpgradeAtItsFirstPriceDisabledAndCannotBuyIt) {
    // The coin label counts towards its value, so it needs time before it is read.
    Wait(1.0f);
    EXPECT_EQ(TextOf(lobby->CoinLabel->Owner().Parent(), "Label"), "800");
    EXPECT_EQ(TextOf(lobby->BestScoreLabel->Owner().Parent(), "Label"), "0m");
    const struct {
        UpgradeButton* button;
        const char* level;
    } cases[] = {{lobby->N2OSystemUpgradeButton.Get(), "Lv.0"},
                 {lobby->PropellerUpgradeButton.Get(), "Lv.0"},
                 {lobby->OfflineUpgradeButton.Get(), "20¥/min"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(TextOf(&c.button->Owner(), "Level"), c.level);
        EXPECT_EQ(TextOf(&c.button->Owner(), "Cost"), "1000");
        EXPECT_FALSE(c.button->Enabled());
        Click(&c.button->Owner());
        EXPECT_EQ(Record().Coin, 800);
        EXPECT_EQ(TextOf(&c.button->Owner(), "Level"), c.level);
    }
    EXPECT_EQ(Record().N2OSystemLevel + Record().PropellerLevel + Record().OfflineEarnLevel, 0);
}

TEST_F(LobbyTest, ExactlyThePriceLooksAffordableBuysTheLevelAndShowsTheNextPrice) {
    const struct {
        const char* name;
        UpgradeButton* button;
        // A pointer to member lets one loop set and read a different level field in each case.
        std::int32_t Skarden::UserData::*level;
        std::int32_t from;
        const char* before;
        const char* after;
    } cases[] = {
        {"nitrous", lobby->N2OSystemUpgradeButton.Get(), &Skarden::UserData::N2OSystemLevel, 0,
         "Lv.0", "Lv.1"},
        {"propeller", lobby->PropellerUpgradeButton.Get(), &Skarden::UserData::PropellerLevel, 0,
         "Lv.0", "Lv.1"},
        {"offline", lobby->OfflineUpgradeButton.Get(), &Skarden::UserData::OfflineEarnLevel, 4,
         "24¥/min", "25¥/min"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Record().*c.level = c.from;
        // Exactly the price, with nothing to spare, so a check that wanted more than the price
        // would fail here. The balance then drops to 0 and the next level must look out of reach.
        Record().Coin = Skarden::Formula::UpgradeCost(c.from);
        // The record was changed directly, so the lobby has to be told to redraw its labels and
        // buttons.
        lobby->RefreshData();
        EXPECT_EQ(TextOf(&c.button->Owner(), "Level"), c.before);
        EXPECT_TRUE(c.button->Enabled()) << "the look follows the rule that buys";
        Click(&c.button->Owner());
        EXPECT_EQ(Record().*c.level, c.from + 1);
        EXPECT_EQ(Record().Coin, 0);
        EXPECT_EQ(TextOf(&c.button->Owner(), "Level"), c.after);
        EXPECT_EQ(TextOf(&c.button->Owner(), "Cost"),
                  std::to_string(Skarden::Formula::UpgradeCost(c.from + 1)));
        EXPECT_FALSE(c.button->Enabled());
        Wait(1.0f);
        EXPECT_EQ(TextOf(lobby->CoinLabel->Owner().Parent(), "Label"), "0") << "counted down";
    }
}

TEST_F(LobbyTest, TheUpgradeKeysBuyAsTheButtonsDoAndNotBehindADialog) {
    // Enough for both first levels at 1000 each. After the nitrous 4000 remain, so the propeller
    // can be refused only because of the panel, not for lack of coins.
    Record().Coin = 5000;
    lobby->RefreshData();
    Press(Engine::Key::N);
    EXPECT_EQ(Record().N2OSystemLevel, 1);
    lobby->ShowResultPanel(10, false);
    Press(Engine::Key::P);
    EXPECT_EQ(Record().PropellerLevel, 0) << "the result panel covers the lobby";
}

TEST_F(LobbyTest, TheResultPanelCountsUpAndReceivePaysTwiceTheDistanceEvenDuringTheCount) {
    // The short wait clicks in the middle of the count and the long one after it. The same number
    // also decides whether the round was a new record, so both states of the tip are covered.
    for (const float wait : {0.2f, 2.5f}) {
        SCOPED_TRACE(wait);
        const std::int64_t coins = Record().Coin;
        lobby->ShowResultPanel(1234, wait > 1.0f);
        Engine::SceneObject* dialog = lobby->ResultDialog.Get();
        EXPECT_EQ(TextOf(dialog, "Reward"), "1234");
        EXPECT_EQ(dialog->Find("NewRecordTip")->ActiveSelf(), wait > 1.0f);
        Wait(wait);
        // The label is compared only once the count has ended, at 2 x 1234 = 2468; during the
        // count its value depends on the frame. The payment must be the full 2468 in both cases.
        if (wait > 2.0f) {
            EXPECT_EQ(TextOf(dialog, "Reward"), "2468");
        }
        Click(dialog->Find("Receive"));
        EXPECT_EQ(Record().Coin, coins + 2468);
        EXPECT_FALSE(dialog->ActiveSelf());
        EXPECT_FALSE(Backdrop()->ActiveSelf());
        EXPECT_TRUE(Masked());
    }
    // Collecting saved the record.
    const std::int64_t coins = Record().Coin;
    Restart();
    EXPECT_EQ(central->UserData.Coin, coins);
}

// No video is ready unless a test sets Ready, so Double may only show the message and request a
// load. Receive still pays 2 x 100 on top of the 800 coins, making 1000.
TEST_F(LobbyTest, DoubleWithoutAVideoSaysSoAsksForOneAndPaysNothing) {
    lobby->ShowResultPanel(100, false);
    Engine::SceneObject* dialog = lobby->ResultDialog.Get();
    Click(dialog->Find("Double"));
    EXPECT_TRUE(Toasted(NoVideoText()));
    EXPECT_EQ(ads->LoadsAsked, 1);
    EXPECT_EQ(Record().Coin, 800);
    EXPECT_TRUE(dialog->ActiveSelf()) << "Receive is still there";
    Click(dialog->Find("Receive"));
    EXPECT_EQ(Record().Coin, 1000);
}

TEST_F(LobbyTest, ACompletedVideoPaysFourTimesOnceAndALateOnePaysNothing) {
    ads->Ready = true;
    Engine::SceneObject* dialog = lobby->ResultDialog.Get();
    lobby->ShowResultPanel(1234, false);
    Click(dialog->Find("Double"));
    EXPECT_TRUE(dialog->ActiveSelf()) << "the video plays";
    ads->Finish();
    Frame();
    // Four times 1234 is 4936, paid once when the video ends and not when the button is clicked.
    EXPECT_EQ(Record().Coin, 800 + 4936);
    EXPECT_FALSE(dialog->ActiveSelf());
    EXPECT_TRUE(UiSoundPlaying("Sounds/Double"));

    // A video still running when the panel is collected, or opened anew, pays nothing.
    for (bool reopen : {false, true}) {
        SCOPED_TRACE(reopen);
        lobby->ShowResultPanel(100, false);
        Click(dialog->Find("Double"));
        const std::int64_t coins = Record().Coin;
        if (reopen) {
            // Opens the panel for a new round while the first round's video is still running. Its
            // callback now belongs to a panel that is gone and must neither pay nor close the new
            // one.
            lobby->ShowResultPanel(50, false);
        } else {
            Click(dialog->Find("Receive"));
            EXPECT_EQ(Record().Coin, coins + 200);
        }
        // Read after any collecting, so a change from here on could come only from the late video.
        const std::int64_t collected = Record().Coin;
        ads->Finish();
        Frame();
        EXPECT_EQ(Record().Coin, collected);
        EXPECT_EQ(dialog->ActiveSelf(), reopen) << "the newer opening stays to be collected";
    }
}

// The panels share one backdrop, which has to stay until the last of them closes. The offline
// panel pays 2 x 40, taking 800 to 880, and the result panel 2 x 100, taking it to 1080.
TEST_F(LobbyTest, CollectingOnePanelLeavesTheOtherAndTheBackdropOpen) {
    lobby->ShowResultPanel(100, false);
    lobby->ShowOfflineEarnPanel(40);
    Engine::SceneObject* result = lobby->ResultDialog.Get();
    Engine::SceneObject* offline = lobby->OfflineEarnDialog.Get();
    // The offline panel came last and lies over the result panel.
    Click(offline->Find("Receive"));
    EXPECT_EQ(Record().Coin, 880);
    EXPECT_FALSE(offline->ActiveSelf());
    EXPECT_TRUE(result->ActiveSelf());
    EXPECT_TRUE(Backdrop()->ActiveSelf());
    EXPECT_FALSE(Masked());
    Click(result->Find("Receive"));
    EXPECT_EQ(Record().Coin, 1080);
    EXPECT_FALSE(Backdrop()->ActiveSelf());
    EXPECT_TRUE(Masked());
}

// The result and offline panels pay with either button, so Escape presses neither there, and it
// does not pause the game behind them; the new car's panel closes as its Close does.
TEST_F(LobbyTest, EscapeOverAPanelThatPaysNeitherPausesNorCollectsAndClosesTheNewCar) {
    const std::int32_t newCar = Skarden::Game::Data()->CarDataList.back().Id;
    const struct {
        const char* name;
        std::function<void()> show;
        Engine::SceneObject* panel;
        // Whether Escape is expected to close this panel.
        bool closes;
    } cases[] = {
        {"result", [&] { lobby->ShowResultPanel(100, false); }, lobby->ResultDialog.Get(), false},
        {"offline reward", [&] { lobby->ShowOfflineEarnPanel(40); }, lobby->OfflineEarnDialog.Get(),
         false},
        {"new car", [&] { lobby->ShowUnlockCarPanel(newCar); }, lobby->NewCarPanel.Get(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.show();
        Frame();
        ASSERT_TRUE(c.panel->ActiveInHierarchy());
        const std::int64_t coins = Record().Coin;
        Press(Engine::Key::Escape);
        EXPECT_FALSE(Skarden::Game::PlayerPaused());
        // The time scale is checked as well as the pause flag, since either one could stop the
        // game behind the panel.
        EXPECT_EQ(Scene().GetTime().TimeScale(), 1.0f);
        EXPECT_EQ(Record().Coin, coins);
        EXPECT_EQ(c.panel->ActiveInHierarchy(), !c.closes);
        // The panels that pay are still open here, so they are collected to let the next case
        // start with an empty lobby. The new car's panel is already closed and is skipped.
        if (c.panel->ActiveInHierarchy()) {
            Click(c.panel->Find("Receive"));
        }
        EXPECT_FALSE(Backdrop()->ActiveSelf());
    }
}

// The player's pause covers the whole game: the lobby's buttons take no clicks until it ends,
// so nothing (the garage's camera move, say) starts and stands half done behind it.
TEST_F(LobbyTest, WhileThePlayerPausesTheLobbysButtonsTakeNoClicks) {
    Engine::SceneObject* buttons = Scene().FindObject("Lobby")->Find("UIAdapter/Main/Function");
    const struct {
        const char* button;
        // Asked again on each frame by RunUntil, because a screen need not be open in the frame of
        // its click.
        std::function<bool()> opened;
    } cases[] = {
        {"Setting", [&] { return lobby->SettingDialog->ActiveInHierarchy(); }},
        {"Garage", [&] { return lobby->ScreenOpen(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        Press(Engine::Key::Escape);
        ASSERT_TRUE(Skarden::Game::PlayerPaused());
        Click(buttons->Find(c.button));
        // Frames go on running during the pause, so a click that did get through would have time
        // to show its effect.
        Wait(1.0f);
        EXPECT_FALSE(c.opened());
        Press(Engine::Key::Escape);
        ASSERT_FALSE(Skarden::Game::PlayerPaused());
        Wait(0.5f);
        EXPECT_FALSE(c.opened()) << "the click in the pause came through late";
        Click(buttons->Find(c.button));
        ASSERT_TRUE(RunUntil(c.opened, 5.0f)) << "a click after the pause works";
        // With a screen open Escape closes it instead of pausing, so the same key ends each round.
        Press(Engine::Key::Escape);
        ASSERT_TRUE(RunUntil([&] { return !c.opened(); }, 5.0f));
        // Gives the closing time to finish, so the next round's Escape finds a plain lobby and
        // pauses.
        Wait(1.0f);
    }
}

// Sixty minutes at the level 0 rate of 20 coins make the 1200 on the panel. Receive pays double,
// 2400, on top of the 800 the player starts with.
TEST_F(LobbyTest, ARecordStampedAnHourAgoOpensTheOfflinePanelAtTheStart) {
    Record().OfflineEarnLevel = 0;
    Record().LastPlayTime = Skarden::CentralControlComponent::NowTicks() - 60 * kTicksPerMinute;
    // The stamp has to be on disk before the restart, because the panel is decided from the record
    // loaded at the start.
    ASSERT_TRUE(central->Save());
    Restart();
    // The restart replaces the scene, so the pointer taken in the constructor no longer refers to
    // the current lobby.
    lobby = LobbyComponent::Current();
    Engine::SceneObject* offline = lobby->OfflineEarnDialog.Get();
    ASSERT_TRUE(offline->ActiveInHierarchy());
    EXPECT_EQ(TextOf(offline, "Reward"), "1200");
    // Taken before the click, so a stamp at or after it shows that the old hour is no longer on
    // record and cannot be paid again.
    const std::int64_t before = Skarden::CentralControlComponent::NowTicks();
    Click(offline->Find("Receive"));
    EXPECT_EQ(central->UserData.Coin, 800 + 2400);
    EXPECT_GE(central->UserData.LastPlayTime, before);
}

}  // namespace
