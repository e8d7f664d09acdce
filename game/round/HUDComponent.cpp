#include "game/round/HUDComponent.hpp"

#include <cstddef>

#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"
#include "engine/tween/Tweens.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/UiRect.hpp"
#include "framework/core/UtilityPlatform.hpp"
#include "framework/core/UtilityText.hpp"
#include "game/Game.hpp"

namespace Skarden {

const Engine::FieldList<FuelMeter>& FuelMeter::Fields() {
    static const auto fields = Engine::FieldList<FuelMeter>()
                                   .Field("Pointer", &FuelMeter::Pointer)
                                   .Field("Max", &FuelMeter::Max)
                                   .Field("Min", &FuelMeter::Min)
                                   .Field("Gauge", &FuelMeter::Gauge);
    return fields;
}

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
    if (Engine::Ui::Image* outline = m_PerfectOutline.Get();
        outline != nullptr && ClickQualitySprites.size() > 3 && !ClickQualitySprites[3].empty()) {
        outline->SetSprite(ClickQualitySprites[3]);
    }
    HideGrade();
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

void HUDComponent::ShowQualityEffect(ClickQuality quality, bool perfectCombo) {
    if (quality == ClickQuality::Fail) {
        return;
    }
    Engine::Ui::Image* grade = m_ClickQuality.Get();
    if (grade == nullptr) {
        return;
    }
    const auto index = static_cast<std::size_t>(quality);
    if (index < ClickQualitySprites.size() && !ClickQualitySprites[index].empty()) {
        grade->SetSprite(ClickQualitySprites[index]);
    }
    if (auto* label = ChildComponent<Engine::Ui::Text>(grade->Owner(), "Label")) {
        label->SetText(GradeWord(quality, perfectCombo));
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
    const Engine::Ref<HUDComponent> self(this);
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
    tweens.Kill(object);
    if (visible) {
        object.SetActive(true);
        tweens.Scale(object, kRotationScoreScale, kRotationScoreSeconds);
    } else {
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
        SetRotationScoreVisible(true);
    }
}

void HUDComponent::ShowFuelMeter(bool visible) {
    if (Skarden::FuelMeter* meter = FuelMeter.Get()) {
        meter->Owner().SetActive(visible);
    }
}

void HUDComponent::SetFuelProgress(float progress) {
    if (Skarden::FuelMeter* meter = FuelMeter.Get()) {
        meter->SetProgress(progress);
    }
}

}  // namespace Skarden
