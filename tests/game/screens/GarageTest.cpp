/*
 * Plays the garage inside the main scene: clicks go in, and the tests read back panel texts,
 * toasts, the player's record, the car built for the round and the garage light. The cars sit in
 * one shared list that the garage reorders, so tests keep ids or copies of them across an unlock.
 * The ad network is scripted and holds each video's reward call until the test ends that video.
 * Tests of the garage's controls enter it first, and some restart the game to see what was kept.
 */
#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "app/play/GameSession.hpp"
#include "engine/animation/CameraPath.hpp"
#include "engine/input/ScriptedInput.hpp"
#include "engine/physics/RigidBody.hpp"
#include "engine/platform/DataFolder.hpp"
#include "engine/platform/Preferences.hpp"
#include "engine/render/Light.hpp"
#include "engine/render/MeshRenderer.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/CanvasGroup.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/UiRect.hpp"
#include "framework/parts/AdsPart.hpp"
#include "framework/services/SettingComponent.hpp"
#include "framework/services/ToastComponent.hpp"
#include "game/Game.hpp"
#include "game/lobby/DataComponent.hpp"
#include "game/round/Car.hpp"
#include "game/round/CarControl.hpp"
#include "game/round/CentralControlComponent.hpp"
#include "game/screens/Garage.hpp"
#include "game/screens/LobbyAction.hpp"
#include "game/screens/LobbyComponent.hpp"
#include "tests/game/screens/ScreenScene.hpp"

namespace {

using Skarden::CarData;
using Skarden::UnlockType;

// An ad network whose videos the test finishes by hand: ready or not, and every shown video's
// reward call kept until the test completes or skips it.
class ScriptedAds final : public Engine::Component, public QuorvelFramework::Runtime::AdsPart {
  public:
    void UseConfiguration(std::string_view) override {}
    bool IsRewardVideoReady() override { return ready; }
    void LoadRewardVideo() override { ++loads; }
    // Only stores the call, so a video stays open until Finish; several can be open at once and
    // end in the order they were shown.
    void ShowRewardVideo(std::function<void(bool)> callBack) override {
        shown.push_back(std::move(callBack));
    }
    // The oldest video still showing ends: watched to the end, or closed early (no call).
    void Finish(bool watched) {
        ASSERT_FALSE(shown.empty());
        // Taken off the queue before it runs, so a reward that opened another video would find
        // this one already gone.
        auto callBack = std::move(shown.front());
        shown.pop_front();
        if (watched) {
            callBack(true);
        }
    }

    bool ready = true;
    // Counts the game's requests for a video, which a click with none ready is expected to make.
    int loads = 0;
    std::deque<std::function<void(bool)>> shown;
};

// The main scene with a real physics world (rounds run to their end), no network, and the ad
// network above standing in for a real one.
class GarageTest : public Testing::ScreenScene {
  protected:
    GarageTest()
        : ScreenScene(
              [](Engine::Scene& scene) {
                  // On the scene's first object, so that the hub takes it before the game's
                  // own simulated network.
                  scene.Root(0)->AddComponent<ScriptedAds>();
              },
              {.physics = "bullet", .audio = "null", .http = "null"}) {
        Frame();
    }

    // Looked up on each call, like the lobby and the garage below, so no pointer is held across a
    // restart.
    ScriptedAds* Ads() { return Scene().FindComponents<ScriptedAds>().front(); }
    Skarden::LobbyComponent* Lobby() { return Skarden::LobbyComponent::Current(); }
    Skarden::Garage* Garage() { return Scene().FindComponents<Skarden::Garage>().front(); }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            Frame();
        }
    }
    // The overload below hides the base class's Click by name; this one forwards to it so that
    // objects can still be clicked directly.
    void Click(const Engine::SceneObject* target) { ScreenScene::Click(target); }
    void Click(std::string_view garagePath) { Click(Garage()->Owner().Find(garagePath)); }
    // The lobby's own button bound to an operation.
    Engine::SceneObject* LobbyButton(std::string_view action) {
        for (auto* bound : Scene().FindComponents<Skarden::LobbyAction>(true)) {
            // A button on a hidden screen may carry the same operation, so only one that is active
            // in the scene is taken.
            if (bound->Action == action && bound->Owner().ActiveInHierarchy()) {
                return &bound->Owner();
            }
        }
        // The ASSERT macros cannot be used in a function that returns a value, so the failure is
        // recorded here and null goes back.
        ADD_FAILURE() << "no lobby button for " << action;
        return nullptr;
    }
    void EnterGarage() {
        Click(LobbyButton("GoToGarage"));
        ASSERT_TRUE(Shows("Data"));
    }

    // A missing object counts as hidden, and so does one whose parent is inactive.
    bool Shows(std::string_view path) {
        Engine::SceneObject* object = Garage()->Owner().Find(path);
        return object != nullptr && object->ActiveInHierarchy();
    }
    std::string TextAt(const char* path) { return TextOf(&Garage()->Owner(), path); }
    // Passes the source text through the game's own localization, so labels and toasts are
    // compared in their localized form.
    static std::string Script(std::string_view source) {
        return Skarden::Game::Localization()->GetScriptString(source);
    }
    std::vector<std::string> Toasts() {
        std::vector<std::string> texts;
        for (auto* toast : Scene().FindComponents<QuorvelFramework::Runtime::ToastComponent>()) {
            for (const auto& shown : toast->ToastDataList()) {
                texts.push_back(shown.Value);
            }
        }
        return texts;
    }
    // The first car of the kind, in the current order, that the player does not own.
    std::optional<CarData> FirstLocked(UnlockType kind) {
        for (const CarData& car : Skarden::Game::Data()->CarDataList) {
            if (car.UnlockType == kind && !central->UserData.HasUnlockCar(car.Id)) {
                return car;
            }
        }
        // Empty when the player owns every car of the kind; callers check for a value before they
        // use it.
        return std::nullopt;
    }
    // Step right through the garage until it shows the car.
    void BrowseTo(std::int32_t id) {
        // Bounded so that an unknown id ends in a failure and not in an endless loop: with 20 cars
        // it looks 21 times, the last time at the starting car again.
        for (std::size_t i = 0; i <= Skarden::Game::Data()->CarDataList.size(); ++i) {
            if (Garage()->CurrentId() == id) {
                return;
            }
            Click("Data/Right");
        }
        FAIL() << "car " << id << " never came";
    }
    Engine::SceneObject* NewCarPanel() { return Lobby()->NewCarPanel.Get(); }
};

TEST_F(GarageTest, EnteringShowsTheCarInUseAndTheArrowsStepThroughEveryCarWrappingAtTheEnds) {
    EnterGarage();
    EXPECT_EQ(Garage()->CurrentId(), 0);
    ASSERT_NE(Garage()->ShownCar(), nullptr);
    EXPECT_EQ(Garage()->ShownCar()->Parent(), Garage()->Point.Get());
    EXPECT_EQ(TextAt("Data/Name"), Skarden::Game::Localization()->GetString("CarData.Name0"));
    EXPECT_EQ(TextAt("Data/Desc"), Skarden::Game::Localization()->GetString("CarData.Desc0"));
    EXPECT_EQ(TextAt("Data/Use/UseLabel"), Script("使用"));
    EXPECT_FALSE(Shows("Data/Border/Tip"));

    // Owned cars first (0 and the exclusive 15), then the rest, each group by OrderId.
    std::vector<std::int32_t> order;
    // Read once the garage is open, because it reorders this list and the steps below must follow
    // the order it browses in.
    for (const CarData& car : Skarden::Game::Data()->CarDataList) {
        order.push_back(car.Id);
    }
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(order[0], 0);
    EXPECT_EQ(order[1], 15);
    std::vector<std::int32_t> visited;
    for (std::size_t i = 0; i < order.size(); ++i) {
        Click("Data/Right");
        visited.push_back(Garage()->CurrentId());
    }
    // The same order turned by one place, since the walk starts on the first car: 0, 15, 7 is
    // visited as 15, 7, 0.
    std::vector<std::int32_t> expected(order.begin() + 1, order.end());
    expected.push_back(order[0]);
    EXPECT_EQ(visited, expected) << "right from the last car comes back to the first";
    Click("Data/Left");
    EXPECT_EQ(Garage()->CurrentId(), order.back()) << "left from the first car goes to the last";
    // One more frame lets the replaced models leave, after which only the shown car may hang under
    // the point.
    Frame();
    EXPECT_EQ(Garage()->Point->ChildCount(), 1u) << "the cars browsed past are gone";
}

TEST_F(GarageTest, ADistanceCarNamesItsThresholdAndUnlocksOnlyOnceTheBestDistanceReachesIt) {
    // A copy: the garage reorders the list it comes from.
    const std::optional<CarData> target = FirstLocked(UnlockType::Distance);
    ASSERT_TRUE(target.has_value());
    const std::int32_t id = target->Id;
    const std::int64_t threshold = target->UnlockValue;
    // One metre short, the closest distance that must still be refused.
    central->UserData.BestScore = threshold - 1;
    EnterGarage();
    BrowseTo(id);
    EXPECT_TRUE(Shows("Data/Border/Tip"));
    EXPECT_TRUE(Shows("Data/Border/Tip/UnlockWay/Distance"));
    EXPECT_FALSE(Shows("Data/Border/Tip/UnlockWay/Ads"));
    EXPECT_EQ(TextAt("Data/Border/Tip/UnlockWay/Distance"), std::to_string(threshold) + "m");
    EXPECT_EQ(TextAt("Data/Use/UseLabel"), Script("解锁"));
    EXPECT_FALSE(Shows("Data/Use/AdLabel"));

    Click("Data/Use");
    EXPECT_FALSE(central->UserData.HasUnlockCar(id));
    EXPECT_EQ(Toasts(), std::vector<std::string>{Script("里程不足，请继续努力")});
    EXPECT_FALSE(NewCarPanel()->ActiveInHierarchy());

    // Reaching the threshold exactly is enough: for a car at 1000 m, 999 was refused above and
    // 1000 unlocks it here, through the same button.
    central->UserData.BestScore = threshold;
    Click("Data/Use");
    EXPECT_TRUE(central->UserData.HasUnlockCar(id));
    EXPECT_TRUE(NewCarPanel()->ActiveInHierarchy());
    EXPECT_EQ(NewCarPanel()->Find("Label/Text")->GetComponent<Engine::Ui::Text>()->GetText(),
              Skarden::Game::Localization()->GetString("CarData.Name" + std::to_string(id)));
    ASSERT_NE(Lobby()->NewCarObj.Get(), nullptr);
    EXPECT_EQ(Lobby()->NewCarObj->Parent(), Lobby()->NewCarRoot.Get());
    EXPECT_TRUE(Lobby()->NewCarCamera->ActiveInHierarchy());
    const auto stand = Lobby()
                           ->NewCarRoot->Find("ShowStand/ShowStandModel")
                           ->GetComponentsInChildren<Engine::MeshRenderer>();
    // The second renderer of the stand is the one that takes the car's base colour, so there must
    // be at least two before it is read.
    ASSERT_GE(stand.size(), 2u);
    EXPECT_EQ(stand[1]->GetMaterial().Color(), target->BaseColor);
    // The unlock moves the car within the list, yet the garage has to stay on it; an index kept
    // from before would now point at another car.
    EXPECT_EQ(Garage()->CurrentId(), id);
    EXPECT_EQ(TextAt("Data/Use/UseLabel"), Script("使用"));
    EXPECT_FALSE(Shows("Data/Border/Tip"));
    const auto& order = Skarden::Game::Data()->CarDataList;
    const auto place =
        std::find_if(order.begin(), order.end(), [id](const CarData& car) { return car.Id == id; });
    // Cars 0 and 15 were owned already, so with this one there are three, and its place must be 0,
    // 1 or 2.
    EXPECT_LT(place - order.begin(), 3) << "the car moved up among the owned ones";

    // The unlock is kept at once.
    Click(NewCarPanel()->Find("Close"));
    EXPECT_FALSE(NewCarPanel()->ActiveInHierarchy());
    // Closing the panel also lets go of the model presented with it.
    EXPECT_EQ(Lobby()->NewCarObj.Get(), nullptr);
    Restart();
    EXPECT_TRUE(central->UserData.HasUnlockCar(id));
}

TEST_F(GarageTest, AnAdCarCountsWatchedVideosAndTheLastOneUnlocksIt) {
    std::optional<CarData> target;
    // There is no break, so the last matching car wins if several need three videos. The number is
    // fixed because the labels expected below are written out for it.
    for (const CarData& car : Skarden::Game::Data()->CarDataList) {
        if (car.UnlockType == UnlockType::Ads && car.UnlockValue == 3) {
            target = car;
        }
    }
    ASSERT_TRUE(target.has_value()) << "an ad car needing three videos";
    const std::int32_t id = target->Id;
    EnterGarage();
    BrowseTo(id);
    EXPECT_TRUE(Shows("Data/Use/AdLabel"));
    EXPECT_FALSE(Shows("Data/Use/UseLabel"));
    EXPECT_TRUE(Shows("Data/Border/Tip/UnlockWay/Ads"));
    EXPECT_FALSE(Shows("Data/Border/Tip/UnlockWay/Distance"));
    const auto progress = [this] { return TextAt("Data/Border/Tip/UnlockWay/Ads/Progress/Label"); };
    const auto fill = [this] {
        return Garage()
            ->Owner()
            .Find("Data/Border/Tip/UnlockWay/Ads/Progress/Fill")
            ->GetComponent<Engine::Ui::Image>()
            ->FillAmount();
    };
    EXPECT_EQ(progress(), "0/3");
    EXPECT_FLOAT_EQ(fill(), 0.0f);

    // No video to show: a toast and a request for one; nothing else.
    Ads()->ready = false;
    Click("Data/Use");
    EXPECT_EQ(Toasts(), std::vector<std::string>{Script("广告还没准备好，请稍后")});
    EXPECT_EQ(Ads()->loads, 1);
    EXPECT_TRUE(Ads()->shown.empty());
    Ads()->ready = true;

    struct Video {
        bool watched;
        const char* progress;
        bool owned;
    };
    const Video videos[] = {
        {true, "1/3", false},
        {false, "1/3", false},  // closed early: no call, no change, no message
        {true, "2/3", false},
        {true, "3/3", true},
    };
    // The toast from the refused click may still be listed, so the counts are compared instead of
    // expecting an empty list.
    const std::size_t toastsBefore = Toasts().size();
    // Four clicks bring three rewards: the label reads 1/3, stays at 1/3 after the closed video,
    // reaches 2/3, and the last reward wins the car.
    for (const Video& video : videos) {
        SCOPED_TRACE(video.progress);
        Click("Data/Use");
        Ads()->Finish(video.watched);
        // The reward call is made between frames, so one frame runs before the panel and the label
        // are read.
        Frame();
        EXPECT_EQ(central->UserData.HasUnlockCar(id), video.owned);
        EXPECT_EQ(NewCarPanel()->ActiveInHierarchy(), video.owned);
        // Once the car is owned the tip with its counter is hidden, so the label of the last row
        // is not checked.
        if (!video.owned) {
            EXPECT_EQ(progress(), video.progress);
        }
    }
    EXPECT_EQ(Toasts().size(), toastsBefore);
    EXPECT_EQ(central->UserData.CheckAdTimesByCarId(id), 3);
    EXPECT_EQ(TextAt("Data/Use/UseLabel"), Script("使用"));
    EXPECT_TRUE(Shows("Data/Use/UseLabel"));
    EXPECT_FALSE(Shows("Data/Use/AdLabel"));
    EXPECT_FALSE(Shows("Data/Border/Tip"));
}

TEST_F(GarageTest, AVideoThatPaysForACarAlreadyWonCountsNothing) {
    const std::optional<CarData> target = FirstLocked(UnlockType::Ads);
    ASSERT_TRUE(target.has_value());
    const std::int32_t id = target->Id;
    const auto needed = static_cast<std::int32_t>(target->UnlockValue);
    EnterGarage();
    BrowseTo(id);
    // Stops one reward short of the car: if three videos are needed, two are watched here.
    for (std::int32_t i = 1; i < needed; ++i) {
        Click("Data/Use");
        Ads()->Finish(true);
    }
    // Two videos started before either paid: the first wins the car, the second is spent.
    Click("Data/Use");
    Click("Data/Use");
    ASSERT_EQ(Ads()->shown.size(), 2u);
    Ads()->Finish(true);
    EXPECT_TRUE(central->UserData.HasUnlockCar(id));
    // The panel is closed before the second reward, otherwise a repeated presentation could not be
    // told from the first.
    Click(NewCarPanel()->Find("Close"));
    ASSERT_FALSE(NewCarPanel()->ActiveInHierarchy());
    Ads()->Finish(true);
    Frame();
    // The spent video must not be added: a car needing three stays at three, not four.
    EXPECT_EQ(central->UserData.CheckAdTimesByCarId(id), needed);
    EXPECT_FALSE(NewCarPanel()->ActiveInHierarchy()) << "the car is not presented twice";
}

TEST_F(GarageTest, UsingACarBuildsItForTheNextRoundReturnsToTheLobbyAndSurvivesARestart) {
    EnterGarage();
    // Car 15 is owned from the start, so the button puts it to use instead of unlocking it.
    BrowseTo(15);
    Click("Data/Use");
    EXPECT_EQ(central->UserData.CarId, 15);
    // The choice is held twice, as an id in the player's record and as the data the round works
    // with, and both must change together.
    EXPECT_EQ(central->CarData.Id, 15);
    ASSERT_NE(central->CarControl->Car.Get(), nullptr);
    EXPECT_EQ(central->CarControl->Car->Owner().Name(), "Car15") << "another model, not renewed";
    EXPECT_FALSE(Shows("Data"));
    EXPECT_TRUE(Lobby()->BackToMainPartOneAnimator->IsPlaying());
    // Long enough for both legs of the way back, which the two checks after it confirm.
    Frames(90);
    EXPECT_FALSE(Lobby()->BackToMainPartOneAnimator->IsPlaying());
    EXPECT_FALSE(Lobby()->BackToMainPartTwoAnimator->IsPlaying()) << "both legs have run";
    auto* camera = Lobby()->GoToGarageAnimator.Get();
    // The path into the garage starts at the lobby view, so its first key is where the return has
    // to end.
    EXPECT_EQ(camera->GetTransform().Position(), camera->Keys().front().m_Position)
        << "the camera is back at the lobby view";

    Restart();
    EXPECT_EQ(central->UserData.CarId, 15);
    EXPECT_EQ(central->CarData.Id, 15);
    // Fetched again after the restart: the model must have been built anew from the car id that
    // was kept.
    Skarden::Car* built = central->CarControl->Car.Get();
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->Owner().Name(), "Car15");
}

TEST_F(GarageTest, TwoDistancesReachedInOneRoundPresentOneCarAfterTheOther) {
    // With the coaching marked as done, the round does not stop for the first-round hints.
    central->UserData.TutorialDone = true;
    std::vector<std::int32_t> reachable;
    // Taken by reference, because the thresholds are changed in the game's own list.
    for (CarData& car : Skarden::Game::Data()->CarDataList) {
        if (car.UnlockType == UnlockType::Distance && !central->UserData.HasUnlockCar(car.Id)) {
            // The size is read before the car is added, so the first two get 500 and the others a
            // threshold far out of reach. A distance of 600 then earns exactly two cars.
            car.UnlockValue = reachable.size() < 2 ? 500 : 1'000'000'000;
            reachable.push_back(car.Id);
        }
    }
    ASSERT_GE(reachable.size(), 2u);
    Click(LobbyButton("RoundStart"));
    Skarden::CarControl* car = central->CarControl.Get();
    // The cap on frames keeps a round that never reaches this state from hanging the test; the
    // assertion after the loop reports it.
    for (int i = 0; i < 300 && car->State != Skarden::CarState::FirstAccelerate; ++i) {
        Frame();
    }
    ASSERT_EQ(car->State, Skarden::CarState::FirstAccelerate);
    // Ends the round by hand instead of flying it: the state is set to finished, the body is
    // stopped and put to sleep, and the distance is written directly.
    car->State = Skarden::CarState::Finish;
    car->Rigidbody->SetVelocity(glm::vec3(0.0f));
    car->Rigidbody->Sleep();
    car->Distance = 600.0;
    for (int i = 0; i < 300 && central->InRound(); ++i) {
        Frame();
    }
    ASSERT_FALSE(central->InRound());
    EXPECT_TRUE(central->UserData.HasUnlockCar(reachable[0]));
    // Also within reach, but it must wait: the one panel is busy with the first car, and the
    // second is unlocked only when that panel closes.
    EXPECT_FALSE(central->UserData.HasUnlockCar(reachable[1]));
    ASSERT_TRUE(NewCarPanel()->ActiveInHierarchy());
    const auto name = [this] {
        return NewCarPanel()->Find("Label/Text")->GetComponent<Engine::Ui::Text>()->GetText();
    };
    const auto localized = [](std::int32_t id) {
        return Skarden::Game::Localization()->GetString("CarData.Name" + std::to_string(id));
    };
    EXPECT_EQ(name(), localized(reachable[0]));
    // The lobby's labels (the best distance, the start hint) would cross the car's name.
    const auto* lobbyWidgets =
        Lobby()->Owner().Find("UIAdapter")->GetComponent<Engine::Ui::CanvasGroup>();
    EXPECT_EQ(lobbyWidgets->Alpha(), 0.0f);

    // Closing the first presentation brings up the second at once, with no frame run in between by
    // the test itself.
    Click(NewCarPanel()->Find("Close"));
    EXPECT_TRUE(central->UserData.HasUnlockCar(reachable[1]));
    ASSERT_TRUE(NewCarPanel()->ActiveInHierarchy());
    EXPECT_EQ(name(), localized(reachable[1]));
    Click(NewCarPanel()->Find("Close"));
    EXPECT_FALSE(NewCarPanel()->ActiveInHierarchy());
    EXPECT_TRUE(Lobby()->ResultDialog->ActiveInHierarchy()) << "the round's result still waits";
    // The lobby's labels come back only after the last car has been dismissed.
    EXPECT_EQ(lobbyWidgets->Alpha(), 1.0f);
}

TEST_F(GarageTest, TheGarageLightFadesInOnEntryAndGoesOutAfterLeaving) {
    Engine::Light* light = Skarden::Game::Light()->GarageLight();
    ASSERT_NE(light, nullptr);
    // The light's object is switched off outside the garage, so both its active state and its
    // intensity are followed here.
    EXPECT_FALSE(light->Owner().ActiveInHierarchy());
    EnterGarage();
    EXPECT_TRUE(light->Owner().ActiveInHierarchy());
    Frames(12);
    EXPECT_FLOAT_EQ(light->Intensity(), 1.0f);

    // Back and in again before the fade-out ends: the light stays on.
    Click(LobbyButton("BackToMain"));
    // Shorter than the fade-out, so it is still running when the garage is entered again.
    Frames(12);
    EnterGarage();
    // Long enough for the interrupted fade-out to have ended, so one left running would have
    // switched the light off by now.
    Frames(45);
    EXPECT_TRUE(light->Owner().ActiveInHierarchy());
    EXPECT_FLOAT_EQ(light->Intensity(), 1.0f);

    Click(LobbyButton("BackToMain"));
    Frames(45);
    EXPECT_FALSE(light->Owner().ActiveInHierarchy());

    // In and straight out again before the fade-in has ended: off once the fade-out has run.
    EnterGarage();
    Click(LobbyButton("BackToMain"));
    Frames(45);
    EXPECT_FALSE(light->Owner().ActiveInHierarchy());
    // Both fades were started here, and the later one decides: the light must not be left partly
    // lit by the fade-in.
    EXPECT_FLOAT_EQ(light->Intensity(), 0.0f);
}

}  // namespace
