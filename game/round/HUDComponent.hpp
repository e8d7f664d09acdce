#pragma once

#include <string>
#include <vector>

#include "engine/assets/FieldCodec.hpp"
#include "engine/scene/Object.hpp"
#include "engine/scene/SceneObject.hpp"
#include "engine/tween/Tween.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"
#include "engine/ui/UiRect.hpp"
#include "framework/core/QuorvelFrameworkComponent.hpp"
#include "game/parts/HudPart.hpp"

namespace Skarden {

// A gauge whose needle turns about its local Z from Min (empty) to Max (full) degrees; the
// optional filled image shows the same share, since the UI draws rectangles unrotated.
//   {"type": "FuelMeter", "Pointer": {"ref": "Needle"}, "Max": -90, "Min": 90,
//    "Gauge": {"ref": "Gauge"}}
class FuelMeter : public Engine::Component {
  public:
    static const Engine::FieldList<FuelMeter>& Fields();

    Engine::Ref<Engine::SceneObject> Pointer;
    float Max = -90.0f;
    float Min = 90.0f;
    Engine::Ref<Engine::Ui::Image> Gauge;

    void SetProgress(float value);
};

// Sits on the grade display; the end of a grade's showing hides the cheerleader's tip.
//   {"type": "ClickQualityManager", "CheerleaderTip": {"ref": "ClickQuality/CheerleaderTip"}}
class ClickQualityManager : public Engine::Component {
  public:
    static const Engine::FieldList<ClickQualityManager>& Fields();

    Engine::Ref<Engine::SceneObject> CheerleaderTip;

    void Hide();
};

// The screen-space layer of the round: the tap grade (its picture "ClickQuality", the perfect
// outline "ClickQuality/PrefectOutline" and the cheerleader tip "ClickQuality/CheerleaderTip";
// the grade's word in "ClickQuality/Label" shows only while the grade has no picture), the
// rotation score and the fuel meter. A grade shows for GradeSeconds and then hides through the
// grade display's ClickQualityManager. At its first run it takes the grade pictures of the
// interface language from the sheets "Img/ClickQuality" (Chinese) and "Img/ClickQuality_Loc"
// (English); other languages keep the configured ones.
//   {"type": "HUDComponent", "RotationScoreDisplay": {"ref": "RotationScore"},
//    "RotationScoreLabel": {"ref": "RotationScore/Label"}, "FuelMeter": {"ref": "FuelMeter"},
//    "ClickQualitySprites": ["", "", "", ""]}
class HUDComponent : public QuorvelFramework::Runtime::QuorvelFrameworkComponent, public HudPart {
  public:
    static constexpr float kGradeSeconds = 0.8f;
    static constexpr float kRotationScoreScale = 2.0f;
    static constexpr float kRotationScoreSeconds = 0.5f;

    static const Engine::FieldList<HUDComponent>& Fields();

    Engine::Ref<Engine::UiRect> RotationScoreDisplay;
    Engine::Ref<Engine::Ui::Text> RotationScoreLabel;
    Engine::Ref<Skarden::FuelMeter> FuelMeter;
    // Pictures of Good, Great and Perfect and the perfect outline, by sprite path; a missing
    // or empty path keeps the authored plain colour.
    std::vector<std::string> ClickQualitySprites;

    void ShowFuelMeter(bool visible) override;
    void SetFuelProgress(float progress) override;
    void ShowQualityEffect(ClickQuality quality, bool perfectCombo) override;
    void ShowRotationScore(double degrees) override;
    void SetRotationScoreVisible(bool visible) override;

    Engine::Ui::Canvas* Canvas() const { return m_Canvas.Get(); }
    // The word of the grade on show ("Perfect Combo" for a combo).
    static const char* GradeWord(ClickQuality quality, bool perfectCombo);

  protected:
    void OnCreate() override;
    void OnStart() override;

  private:
    void HideGrade();
    void PickLanguageSprites();

    Engine::Ref<Engine::Ui::Canvas> m_Canvas;
    Engine::Ref<Engine::Ui::Image> m_ClickQuality;
    Engine::Ref<Engine::Ui::Image> m_PerfectOutline;
    Engine::Ref<Engine::SceneObject> m_CheerleaderTip;
    Engine::Tween m_GradeTimer;
};

}  // namespace Skarden
