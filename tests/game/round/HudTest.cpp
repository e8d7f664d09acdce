/*
 * Checks the displays of a round in the scene that the base fixture sets up: speed and fuel
 * readouts, tap ring, grades, rotation score, best score marker and ruler. Most tests call a
 * display directly or write the car's state and distance by hand, run a frame where the display
 * follows the car, and read back texts, sizes and visibility. One test plays a round through taps
 * to show that the round drives the same displays and hides them at its end. The last suite
 * repeats the grade check once per interface language, which has to be chosen before the scene
 * exists.
 */
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "engine/render/Image.hpp"
#include "engine/scene/SceneObject.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/CanvasGroup.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/UiRect.hpp"
#include "framework/services/LocalizationComponent.hpp"
#include "game/Game.hpp"
#include "game/round/CarStateHud.hpp"
#include "game/round/HUDComponent.hpp"
#include "game/round/RoundMarkers.hpp"
#include "tests/game/round/RoundScene.hpp"

namespace {

using Skarden::CarState;
using Skarden::ClickQuality;

// The round's displays as the main scene holds them.
class HudTest : public Testing::RoundScene {
  protected:
    // An object by its path from a root object of the scene.
    Engine::SceneObject* Find(std::string_view path) {
        const std::size_t slash = path.find('/');
        Engine::SceneObject* root = scene.FindObject(path.substr(0, slash), true);
        // A path without a slash names the root itself. It has to return here, because npos + 1
        // wraps to zero and the lookup below would search the root for its own name.
        if (root == nullptr || slash == std::string_view::npos) {
            return root;
        }
        return root->Find(path.substr(slash + 1));
    }
    template <class T>
    T* Part(const char* path) {
        Engine::SceneObject* object = Find(path);
        // EXPECT and not ASSERT, since ASSERT returns from the function without a value and so
        // cannot be used in one that returns a pointer.
        EXPECT_NE(object, nullptr) << path;
        return object != nullptr ? object->GetComponent<T>() : nullptr;
    }
    Engine::Ui::Text* Label(const char* path) { return Part<Engine::Ui::Text>(path); }
    // Copied into a string so that comparisons with literals go by content.
    static std::string Shown(const Engine::Ui::Text* text) { return std::string(text->GetText()); }

    // These initialisers run after the base class is constructed, so the scene has to be complete
    // by the end of the base constructor.
    Skarden::HUDComponent* hud = Part<Skarden::HUDComponent>("HUD");
    Skarden::CarStateHud* carHud = Part<Skarden::CarStateHud>("CarStateHud");
    Skarden::BestScoreComponent* best = Part<Skarden::BestScoreComponent>("BestScore");
    Skarden::RulerComponent* ruler = Part<Skarden::RulerComponent>("Ruler");
};

TEST_F(HudTest, TheMainSceneFillsTheRoundDisplaySlots) {
    EXPECT_EQ(Skarden::Game::HUD(), hud);
    EXPECT_EQ(Skarden::Game::CarStateHud(), carHud);
    EXPECT_EQ(Skarden::Game::BestScore(), best);
    EXPECT_EQ(Skarden::Game::Ruler(), ruler);
    EXPECT_NE(hud->Canvas(), nullptr);
}

TEST_F(HudTest, SpeedIsShownTimesOnePointEightAndOnlyRewrittenWhenTheWholeSpeedChanges) {
    Engine::Ui::Text* speed = Label("CarStateHud/Speed/Label");
    // The speed is cut to a whole number before it is scaled: 12 × 1.8 = 21.6 shows as 21, whereas
    // 12.9 × 1.8 would show as 23.
    carHud->SetSpeedLabel(12.9f);
    EXPECT_EQ(Shown(speed), "21");
    // A marker text reveals a rewrite: 12.1 has the same whole speed as 12.9, so the label must
    // keep it, and 40.5 then replaces it with 40 × 1.8 = 72.
    speed->SetText("untouched");
    carHud->SetSpeedLabel(12.1f);
    EXPECT_EQ(Shown(speed), "untouched");
    carHud->SetSpeedLabel(40.5f);
    EXPECT_EQ(Shown(speed), "72");
}

TEST_F(HudTest, FuelRingShowsAWholePercentageAndAnEmptyRingBelowTheThreshold) {
    struct Case {
        float progress;
        const char* label;
        float fill;
    };
    // The empty reading is "0%" without a space, the others have one. A negative progress takes
    // the empty branch as well, so the fill does not drop below zero.
    const Case cases[] = {
        {0.00005f, "0%", 0.0f}, {1.0f, "100 %", 1.0f}, {0.85f, "85 %", 0.85f}, {-0.2f, "0%", 0.0f}};
    Engine::Ui::Text* label = Label("CarStateHud/Fuel/Label");
    auto* ring = Part<Engine::Ui::Image>("CarStateHud/Fuel");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.progress);
        carHud->SetFuelProgress(c.progress);
        EXPECT_EQ(Shown(label), c.label);
        EXPECT_FLOAT_EQ(ring->FillAmount(), c.fill);
    }
}

TEST_F(HudTest, TapRingShrinksFromItsAuthoredSizeAndShowsWithThePerfectRing) {
    auto* ring = Part<Engine::Ui::Image>("CarStateHud/ClickRing");
    auto* perfect = Part<Engine::Ui::Image>("CarStateHud/PerfectRing");
    auto* rect = ring->Owner().GetComponent<Engine::UiRect>();
    // Read before the first progress call, because that call changes the size.
    const glm::vec2 full = rect->SizeDelta();
    carHud->SetClickTimeProgress(0.25f);
    EXPECT_EQ(rect->SizeDelta(), full * 0.25f);
    EXPECT_EQ(ring->Owner().GetTransform().LocalScale(), glm::vec3(0.25f));
    // Going to 1 after 0.25 gives the full size only if each call scales the authored size.
    // Scaling the current one would leave the ring at a quarter.
    carHud->SetClickTimeProgress(1.0f);
    EXPECT_EQ(rect->SizeDelta(), full);
    for (const bool visible : {true, false}) {
        carHud->ShowClickRing(visible);
        EXPECT_EQ(ring->Enabled(), visible);
        EXPECT_EQ(perfect->Enabled(), visible);
    }
}

TEST_F(HudTest, FuelMeterNeedleTurnsFromMinToMax) {
    auto* needle = Find("HUD/FuelMeter/Needle");
    auto* gauge = Part<Engine::Ui::Image>("HUD/FuelMeter/Gauge");
    auto* meter = Part<Skarden::FuelMeter>("HUD/FuelMeter");
    // The middle value tells a straight sweep from one that only gets its ends right: at 0.25 the
    // needle stands a quarter of the way from Min to Max.
    for (const float progress : {0.0f, 0.25f, 1.0f}) {
        SCOPED_TRACE(progress);
        hud->SetFuelProgress(progress);
        // Angles read back in 0..360.
        const float turned = needle->GetTransform().LocalEulerAngles().z -
                             (meter->Min + (meter->Max - meter->Min) * progress);
        // The remainder drops whole turns: an expected angle of -90 reads back as 270, and the
        // difference of 360 counts as zero.
        EXPECT_NEAR(std::remainder(turned, 360.0f), 0.0f, 1e-3f);
        EXPECT_FLOAT_EQ(gauge->FillAmount(), progress);
    }
    hud->ShowFuelMeter(true);
    EXPECT_TRUE(meter->Owner().ActiveSelf());
    hud->ShowFuelMeter(false);
    EXPECT_FALSE(meter->Owner().ActiveSelf());
}

TEST_F(HudTest, AGradeShowsItsWordAndTipThenHidesAndAFailShowsNothing) {
    Engine::SceneObject* grade = Find("HUD/ClickQuality");
    // The object is named PrefectOutline in the scene, so the path has to keep that spelling.
    Engine::SceneObject* outline = Find("HUD/ClickQuality/PrefectOutline");
    Engine::SceneObject* tip = Find("HUD/ClickQuality/CheerleaderTip");
    Engine::Ui::Text* word = Label("HUD/ClickQuality/Label");
    EXPECT_FALSE(grade->ActiveSelf());

    // Fail comes first, while the display is still hidden from the start, so a display that turned
    // on for it would be noticed.
    hud->ShowQualityEffect(ClickQuality::Fail, false);
    EXPECT_FALSE(grade->ActiveSelf());

    struct Case {
        ClickQuality quality;
        bool combo;
        const char* word;
    };
    for (const Case& c :
         {Case{ClickQuality::Good, false, "Good"}, Case{ClickQuality::Great, false, "Great"},
          Case{ClickQuality::Perfect, false, "Perfect"},
          Case{ClickQuality::Perfect, true, "Perfect Combo"}}) {
        SCOPED_TRACE(c.word);
        hud->ShowQualityEffect(c.quality, c.combo);
        EXPECT_TRUE(grade->ActiveSelf());
        EXPECT_TRUE(tip->ActiveSelf());
        // The outline belongs to Perfect with or without the combo, and the Good and Great cases
        // must leave it off.
        EXPECT_EQ(outline->ActiveSelf(), c.quality == ClickQuality::Perfect);
        EXPECT_EQ(Shown(word), c.word);
    }
    // The last grade holds for its own time however many came before it.
    Frame(Skarden::HUDComponent::kGradeSeconds * 0.5f);
    EXPECT_TRUE(grade->ActiveSelf());
    ASSERT_TRUE(RunUntil([&] { return !grade->ActiveSelf(); }, 2.0f));
    EXPECT_FALSE(tip->ActiveSelf());
}

TEST_F(HudTest, RotationScoreShowsGroupedThousandsAndHidesAtOnce) {
    Engine::Ui::Text* label = Label("HUD/RotationScore/Label");
    Engine::SceneObject* display = Find("HUD/RotationScore");
    hud->ShowRotationScore(12345.6);
    // Rounded to the nearest whole number, not cut off: 12345.6 becomes 12,346.
    EXPECT_EQ(Shown(label), "12,346");
    EXPECT_TRUE(display->ActiveSelf());
    // Waits for the display to reach its shown scale, so that hiding it is tested from full size.
    // No frame runs between the hide call and its checks, which is what rules out a gradual
    // shrink.
    ASSERT_TRUE(RunUntil(
        [&] {
            return display->GetTransform().LocalScale() ==
                   glm::vec3(Skarden::HUDComponent::kRotationScoreScale);
        },
        2.0f));
    hud->SetRotationScoreVisible(false);
    EXPECT_EQ(display->GetTransform().LocalScale(), glm::vec3(0.0f));
    EXPECT_FALSE(display->ActiveSelf());
    // The next round's score brings it back.
    hud->ShowRotationScore(90.0);
    EXPECT_TRUE(display->ActiveSelf());
    EXPECT_EQ(Shown(label), "90");
}

TEST_F(HudTest, BestScoreMarkerStandsAtTheBestDistanceAndFadesInOnTheApproach) {
    Engine::Transform& marker = best->Owner().GetTransform();
    auto* group = best->Owner().GetComponent<Engine::Ui::CanvasGroup>();
    const glm::vec3 authored = marker.Position();
    // Read once, since the car's body stays in place while only its Distance is written by the
    // test.
    const float carZ = car->Owner().GetTransform().Position().z;

    // A best score of zero means there is nothing to mark, so the marker must stay at its authored
    // position although the car has a distance.
    best->SetBestScore(0);
    car->Distance = 30.0;
    Frame();
    EXPECT_EQ(marker.Position(), authored);

    best->SetBestScore(100);
    EXPECT_EQ(Shown(best->Score.Get()), "100m");
    struct Case {
        double distance;
        float alpha;
    };
    for (const Case& c :
         {Case{30.0, 0.0f}, Case{80.0, 0.5f}, Case{100.0, 1.0f}, Case{130.0, 1.0f}}) {
        SCOPED_TRACE(c.distance);
        car->Distance = c.distance;
        Frame();
        // The marker stands ahead of the car by what is left to the best: at 80 of 100 it is 20 in
        // front and half visible, at 130 it is 30 behind and still fully visible. Only z moves.
        EXPECT_NEAR(marker.Position().z, static_cast<float>(100.0 - c.distance) + carZ, 1e-3f);
        EXPECT_EQ(marker.Position().x, authored.x);
        EXPECT_NEAR(group->Alpha(), c.alpha, 1e-4f);
    }
}

TEST_F(HudTest, RulerRidesFromTheJumpAndPopsTheNewBestTipOnceAtTheFinish) {
    auto* canvas = ruler->Owner().GetComponent<Engine::Ui::Canvas>();
    Engine::SceneObject* tip = Find("Ruler/NewBest");
    Engine::Ui::Text* label = Label("Ruler/Label");
    central->UserData.BestScore = 50;
    // The states are set here, not reached by driving.
    car->SetEnabled(false);

    Frame();
    EXPECT_FALSE(canvas->Enabled());  // waiting in the lobby

    car->State = CarState::Flying;
    car->Distance = 12.34;
    Frame();
    EXPECT_TRUE(canvas->Enabled());
    // The distance is shown with one decimal, so 12.34 reads 12.3m.
    EXPECT_EQ(Shown(label), "12.3m");
    EXPECT_NEAR(ruler->Owner().GetTransform().Position().z,
                car->Owner().GetTransform().Position().z + ruler->Offset.z, 1e-3f);
    EXPECT_FALSE(tip->ActiveSelf());

    car->State = CarState::Finish;
    car->Distance = 40.0;
    // 40 is short of the best of 50, so reaching Finish alone does not bring up the tip; 60 does.
    Frame();
    EXPECT_FALSE(tip->ActiveSelf());  // not beyond the best

    car->Distance = 60.0;
    Frame();
    EXPECT_TRUE(tip->ActiveSelf());
    EXPECT_EQ(tip->GetTransform().LocalScale(), glm::vec3(Skarden::RulerComponent::kTipScale));
    // Several frames pass here with the state still at Finish. Were the pop restarted on each of
    // them, the scale would not settle at 1.
    ASSERT_TRUE(
        RunUntil([&] { return tip->GetTransform().LocalScale() == glm::vec3(1.0f); }, 2.0f));
    EXPECT_TRUE(tip->ActiveSelf());

    // After the round the whole ruler is off; the next flight takes the tip down.
    car->State = CarState::Wait;
    Frame();
    // Only the canvas goes off in Wait. The tip object is cleared by the following flight, so the
    // check for it comes after the state returns to Flying.
    EXPECT_FALSE(canvas->Enabled());
    car->State = CarState::Flying;
    Frame();
    EXPECT_FALSE(tip->ActiveSelf());
}

TEST_F(HudTest, ARoundDrivesTheDisplaysAndItsEndHidesThem) {
    // With the tutorial still open the round would hold the game's time at each tap until the hint
    // had been up long enough, and the taps below would not be timed by their windows.
    central->UserData.TutorialDone = true;
    Engine::SceneObject* meter = Find("HUD/FuelMeter");
    auto* ring = Part<Engine::Ui::Image>("CarStateHud/ClickRing");
    StartRound();
    ASSERT_TRUE(RunUntil([&] { return ring->Enabled(); }, 10.0f));
    TapInWindow(0.9f);
    // The first tap reads Perfect and not Perfect Combo, as a single Perfect does not make a
    // combo.
    EXPECT_EQ(Shown(Label("HUD/ClickQuality/Label")), "Perfect");
    TapInWindow(0.9f);
    TapInWindow(0.9f);
    ASSERT_TRUE(RunUntil([this] { return car->State == CarState::Flying; }, 10.0f));
    // One further frame, so that displays which read the car's state have run since it became
    // Flying.
    Frame();
    EXPECT_TRUE(meter->ActiveSelf());
    EXPECT_TRUE(ruler->Owner().GetComponent<Engine::Ui::Canvas>()->Enabled());
    ASSERT_TRUE(RunUntil([this] { return !central->InRound(); }));
    EXPECT_FALSE(meter->ActiveSelf());
    EXPECT_FALSE(ring->Enabled());
    // The marker has to carry the saved best score once the round is over, ready for the next one.
    EXPECT_EQ(best->BestScore(), central->UserData.BestScore);
}

// The interface language the game starts in, chosen before the scene is built.
struct LaunchLanguage {
    explicit LaunchLanguage(QuorvelFramework::Runtime::Language language) {
        QuorvelFramework::Runtime::LocalizationComponent::SetLaunchLanguage(language);
    }
    // Clears the choice again, so that tests running later in the same process do not inherit this
    // language.
    ~LaunchLanguage() {
        QuorvelFramework::Runtime::LocalizationComponent::SetLaunchLanguage(std::nullopt);
    }
};

// Both pictures are listed because they vary separately: Traditional Chinese has its own Good but
// shares Great with Simplified Chinese.
struct GradePictures {
    QuorvelFramework::Runtime::Language language;
    const char* good;
    const char* great;
};

// The order of the bases matters. They are constructed from left to right, so LaunchLanguage sets
// the language before HudTest builds the scene, and they are destroyed in reverse, so the scene is
// gone before the language is cleared. With the last two swapped, the scene would start in the
// default language.
class HudLanguageTest : public ::testing::WithParamInterface<GradePictures>,
                        public LaunchLanguage,
                        public HudTest {
  protected:
    HudLanguageTest() : LaunchLanguage(GetParam().language) {}
};

TEST_P(HudLanguageTest, GradePicturesComeFromTheSheetOfTheInterfaceLanguage) {
    const GradePictures& expected = GetParam();
    auto* grade = Part<Engine::Ui::Image>("HUD/ClickQuality");
    auto* outline = Part<Engine::Ui::Image>("HUD/ClickQuality/PrefectOutline");
    // Both Chinese variants use one sheet and English has another, so the outline's path changes
    // only for English.
    const std::string sheet = expected.language == QuorvelFramework::Runtime::Language::English
                                  ? "Img/ClickQuality_Loc"
                                  : "Img/ClickQuality";
    EXPECT_EQ(outline->GetSprite().path, sheet + "/PrefectOutline");
    // Before any grade is given the display already holds the Good picture, which makes the
    // language visible without playing a round.
    EXPECT_EQ(grade->GetSprite().path, expected.good);
    EXPECT_NE(grade->GetSprite().texture, Engine::Image::MissingTexture()) << "the sheet is built";
    EXPECT_EQ(grade->Owner().GetComponent<Engine::UiRect>()->SizeDelta(), grade->GetSprite().Size())
        << "at its own size";
    hud->ShowQualityEffect(ClickQuality::Great, false);
    EXPECT_EQ(grade->GetSprite().path, expected.great);
    EXPECT_FALSE(Find("HUD/ClickQuality/Label")->ActiveSelf()) << "the picture holds the word";
}

using QuorvelFramework::Runtime::Language;
// Each value becomes a test of its own with a newly built fixture, so the scene is set up again
// for each language.
INSTANTIATE_TEST_SUITE_P(
    Languages, HudLanguageTest,
    ::testing::Values(GradePictures{Language::ChineseSimplified, "Img/ClickQuality/Good",
                                    "Img/ClickQuality/Great"},
                      GradePictures{Language::ChineseTraditional,
                                    "Img/ClickQuality/GoodTraditional", "Img/ClickQuality/Great"},
                      GradePictures{Language::English, "Img/ClickQuality_Loc/Good",
                                    "Img/ClickQuality_Loc/Great"}));

}  // namespace
