/*
 * Drives the in-round display: the grade picture for a tap, the rotation score and the fuel gauge.
 * Creation looks up the child objects and hides the grade, and start then settles which pictures
 * fit the language. After that, callers push values in: a grade shows itself and is taken down by
 * a timer, while the score and the meter stay until told otherwise. Scene references are tested
 * before use, so a HUD lacking one of these parts skips that part's work.
 */
#include "game/round/HUDComponent.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

#include "engine/core/Log.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"
#include "engine/tween/Tweens.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/SpriteSheet.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/UiRect.hpp"
#include "framework/core/UtilityPlatform.hpp"
#include "framework/core/UtilityText.hpp"
#include "framework/services/LocalizationComponent.hpp"
#include "game/Game.hpp"

namespace Skarden {

// The list is built on the first call and shared by later ones, so the returned reference stays
// valid.
const Engine::FieldList<FuelMeter>& FuelMeter::Fields() {
    static const auto fields = Engine::FieldList<FuelMeter>()
                                   .Field("Pointer", &FuelMeter::Pointer)
                                   .Field("Max", &FuelMeter::Max)
                                   .Field("Min", &FuelMeter::Min)
                                   .Field("Gauge", &FuelMeter::Gauge);
    return fields;
}

// Maps the value linearly onto the needle's angle between Min and Max: with Min 90 and Max -90,
// 0.25 gives 90 - 180 × 0.25 = 45 degrees. Nothing is clamped here, so a value outside 0 to 1
// turns the needle past its ends. Needle and gauge are independent; either may be absent.
void FuelMeter::SetProgress(float value) {
    if (Engine::SceneObject* pointer = Pointer.Get()) {
        pointer->GetTransform().SetLocalEulerAngles(
            glm::vec3(0.0f, 0.0f, Min + (Max - Min) * value));
    }
    if (Engine::Ui::Image* gauge = Gauge.Get()) {
        gauge->SetFillAmount(value);
    }
}

const Engine::FieldList<ClickQualityManager>& ClickQualityManager::Fields() {
    static const auto fields = Engine::FieldList<ClickQualityManager>().Field(
        "CheerleaderTip", &ClickQualityManager::CheerleaderTip);
    return fields;
}

void ClickQualityManager::Hide() {
    if (Engine::SceneObject* tip = CheerleaderTip.Get()) {
        tip->SetActive(false);
    }
}

const Engine::FieldList<HUDComponent>& HUDComponent::Fields() {
    static const auto fields =
        Engine::FieldList<HUDComponent>()
            .Field("RotationScoreDisplay", &HUDComponent::RotationScoreDisplay)
            .Field("RotationScoreLabel", &HUDComponent::RotationScoreLabel)
            .Field("FuelMeter", &HUDComponent::FuelMeter)
            .Field("ClickQualitySprites", &HUDComponent::ClickQualitySprites);
    return fields;
}

namespace {

// Gives null both when the path finds no child and when the child lacks the component, so callers
// need a single test.
template <class T>
T* ChildComponent(const Engine::SceneObject& owner, std::string_view path) {
    Engine::SceneObject* child = owner.Find(path);
    return child != nullptr ? child->GetComponent<T>() : nullptr;
}

}  // namespace

void HUDComponent::OnCreate() {
    QuorvelFrameworkComponent::OnCreate();
    m_Canvas = Owner().GetComponent<Engine::Ui::Canvas>();
    m_ClickQuality = ChildComponent<Engine::Ui::Image>(Owner(), "ClickQuality");
    m_PerfectOutline = ChildComponent<Engine::Ui::Image>(Owner(), "ClickQuality/PrefectOutline");
    m_CheerleaderTip = Owner().Find("ClickQuality/CheerleaderTip");
    // Must follow the lookups above: HideGrade returns at once while m_ClickQuality is unset, and
    // the grade would stay on screen.
    HideGrade();
}

void HUDComponent::OnStart() {
    // Comes first because it may replace the ClickQualitySprites entries that are read below.
    PickLanguageSprites();
    // The outline and the first grade picture at their own size.
    const std::pair<Engine::Ui::Image*, std::size_t> pictures[] = {{m_PerfectOutline.Get(), 3},
                                                                   {m_ClickQuality.Get(), 0}};
    for (const auto& [image, index] : pictures) {
        if (image != nullptr && index < ClickQualitySprites.size() &&
            !ClickQualitySprites[index].empty()) {
            image->SetSprite(ClickQualitySprites[index]);
            image->SetNativeSize();
        }
    }
}

// Swaps in the grade pictures of the current language, all four or none: each early return leaves
// the configured list untouched.
void HUDComponent::PickLanguageSprites() {
    using QuorvelFramework::Runtime::Language;
    // The slot is tested before the service is asked for. An empty slot and a service of another
    // type both end as null here.
    const auto* localization =
        dynamic_cast<const QuorvelFramework::Runtime::LocalizationComponent*>(
            Game::LocalizationSlot().Filled() ? Game::Localization() : nullptr);
    if (localization == nullptr) {
        return;
    }
    // Positions in the sheet of Good, Great, Perfect and the outline.
    std::string_view sheetPath;
    std::array<std::size_t, 4> order{0, 1, 2, 3};
    switch (localization->GetLanguage()) {
        case Language::ChineseSimplified:
            sheetPath = "Img/ClickQuality";
            break;
        case Language::ChineseTraditional:
            // Only the word for Good is written differently.
            sheetPath = "Img/ClickQuality";
            // Slot 0 (Good) now reads sheet position 4; the other three keep theirs.
            order[0] = 4;
            break;
        case Language::English:
            sheetPath = "Img/ClickQuality_Loc";
            break;
        default:
            return;
    }
    const auto sheet = Engine::Ui::SpriteSheet::Find(sheetPath);
    // The highest position used plus one: 5 for Traditional Chinese, 4 otherwise. It guards the
    // indexing in the copy loop.
    const std::size_t needed = *std::max_element(order.begin(), order.end()) + 1;
    if (sheet == nullptr || sheet->Sprites().size() < needed) {
        Engine::Log::Error("HUDComponent: the sprite sheet '" + std::string(sheetPath) +
                           "' holds fewer than " + std::to_string(needed) +
                           " grade pictures; the configured ones stay");
        return;
    }
    ClickQualitySprites.resize(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        ClickQualitySprites[i] = sheet->Sprites()[order[i]].path;
    }
}

const char* HUDComponent::GradeWord(ClickQuality quality, bool perfectCombo) {
    switch (quality) {
        case ClickQuality::Good:
            return "Good";
        case ClickQuality::Great:
            return "Great";
        case ClickQuality::Perfect:
            return perfectCombo ? "Perfect Combo" : "Perfect";
        case ClickQuality::Fail:
            break;
    }
    return "";
}

// Shows the grade of one tap and restarts its display time. A Fail, or a missing grade image,
// changes nothing and gives no vibration.
void HUDComponent::ShowQualityEffect(ClickQuality quality, bool perfectCombo) {
    if (quality == ClickQuality::Fail) {
        return;
    }
    Engine::Ui::Image* grade = m_ClickQuality.Get();
    if (grade == nullptr) {
        return;
    }
    // The enum value is the list index, so the order of Good, Great and Perfect must match the
    // order of the pictures.
    const auto index = static_cast<std::size_t>(quality);
    const bool pictured = index < ClickQualitySprites.size() && !ClickQualitySprites[index].empty();
    if (pictured) {
        grade->SetSprite(ClickQualitySprites[index]);
    }
    if (auto* label = ChildComponent<Engine::Ui::Text>(grade->Owner(), "Label")) {
        label->SetText(GradeWord(quality, perfectCombo));
        // The word stands in for a missing picture; the two are not shown together.
        label->Owner().SetActive(!pictured);
    }
    grade->Owner().SetActive(true);
    if (Engine::Ui::Image* outline = m_PerfectOutline.Get()) {
        outline->Owner().SetActive(quality == ClickQuality::Perfect);
    }
    if (Engine::SceneObject* tip = m_CheerleaderTip.Get()) {
        tip->SetActive(true);
    }
    // A new grade restarts the showing; the old one's end must not hide it.
    m_GradeTimer.Kill();
    // The callback holds a reference it can test rather than a bare pointer, as the HUD may be
    // gone when the time is up.
    const Engine::Ref<HUDComponent> self(this);
    // The tweened value is ignored; the tween serves purely as a timer of kGradeSeconds.
    m_GradeTimer = Engine::Tweens::Of(GetScene())
                       .Value<float>(
                           0.0f, 1.0f, kGradeSeconds, [](const float&) {}, this)
                       .OnComplete([self] {
                           if (HUDComponent* hud = self.Get()) {
                               hud->HideGrade();
                           }
                       });
    // The tap pulse of a phone.
    if constexpr (QuorvelFramework::Runtime::Utility::Platform::IsAndroid) {
        Game::Device()->Vibrate(100);
    }
}

// Also the timer's end action. The outline is a child of the grade object, so it disappears with
// it and needs no step of its own.
void HUDComponent::HideGrade() {
    Engine::Ui::Image* grade = m_ClickQuality.Get();
    if (grade == nullptr) {
        return;
    }
    if (auto* manager = grade->Owner().GetComponent<ClickQualityManager>()) {
        manager->Hide();
    }
    grade->Owner().SetActive(false);
}

void HUDComponent::SetRotationScoreVisible(bool visible) {
    Engine::UiRect* display = RotationScoreDisplay.Get();
    if (display == nullptr) {
        return;
    }
    Engine::SceneObject& object = display->Owner();
    Engine::Tweens& tweens = Engine::Tweens::Of(GetScene());
    // Stops a growth still running, which would otherwise keep changing the scale after the
    // display was hidden.
    tweens.Kill(object);
    if (visible) {
        object.SetActive(true);
        tweens.Scale(object, kRotationScoreScale, kRotationScoreSeconds);
    } else {
        // Hiding takes effect at once, and the zero scale makes the next showing grow from
        // nothing.
        object.GetTransform().SetLocalScale(glm::vec3(0.0f));
        object.SetActive(false);
    }
}

void HUDComponent::ShowRotationScore(double degrees) {
    Engine::Ui::Text* label = RotationScoreLabel.Get();
    if (label == nullptr) {
        return;
    }
    label->SetText(QuorvelFramework::Runtime::Utility::Text::Format("{0:N0}", degrees));
    label->Owner().SetActive(true);
    // The round's end scales the display away; the next score brings it back.
    if (Engine::UiRect* display = RotationScoreDisplay.Get();
        display != nullptr && !display->Owner().ActiveSelf()) {
        // Reached just when the display is inactive; calling it for every score would kill and
        // restart the growth each time.
        SetRotationScoreVisible(true);
    }
}

void HUDComponent::ShowFuelMeter(bool visible) {
    // The type is qualified because the member of the same name hides it inside this class.
    if (Skarden::FuelMeter* meter = FuelMeter.Get()) {
        meter->Owner().SetActive(visible);
    }
}

// Hands the value on unchanged, so keeping it within 0 to 1 is up to the caller. It does not make
// a hidden meter visible.
void HUDComponent::SetFuelProgress(float progress) {
    if (Skarden::FuelMeter* meter = FuelMeter.Get()) {
        meter->SetProgress(progress);
    }
}

}  // namespace Skarden
