/*
 * Keeps two read-outs in place along the car's Z axis: a marker at the best distance and a
 * distance label that travels with the car. Both fetch the car through RoundCar in each late frame
 * instead of storing it, so they stand idle when there is none. The marker gets the best distance
 * through SetBestScore, while the ruler reads it from the round owner's UserData.
 */
#include "game/round/RoundMarkers.hpp"

#include <algorithm>

#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"
#include "engine/tween/Ease.hpp"
#include "engine/tween/Tweens.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/CanvasGroup.hpp"
#include "engine/ui/Text.hpp"
#include "framework/core/UtilityText.hpp"
#include "game/Game.hpp"
#include "game/round/CarControl.hpp"
#include "game/round/CentralControlComponent.hpp"

namespace Skarden {

// Null covers both an empty slot and an owner whose car reference is unset, so callers need a
// single test.
Skarden::CarControl* RoundCar() {
    CentralControlComponent* central = Game::CentralControlSlot().Find();
    return central != nullptr ? central->CarControl.Get() : nullptr;
}

const Engine::FieldList<BestScoreComponent>& BestScoreComponent::Fields() {
    static const auto fields = Engine::FieldList<BestScoreComponent>()
                                   .Field("Score", &BestScoreComponent::Score)
                                   .Field("VisualDistance", &BestScoreComponent::VisualDistance);
    return fields;
}

void BestScoreComponent::OnCreate() {
    QuorvelFrameworkComponent::OnCreate();
    // Without a canvas group the marker still moves but does not fade.
    m_CanvasGroup = Owner().GetComponent<Engine::Ui::CanvasGroup>();
}

// A best of 0 stands for no record: the label reads "0m" and OnLateFrame leaves the marker alone.
void BestScoreComponent::SetBestScore(std::int64_t best) {
    m_BestScore = best;
    if (Engine::Ui::Text* score = Score.Get()) {
        score->SetText(QuorvelFramework::Runtime::Utility::Text::Format("{0}m", best));
    }
}

void BestScoreComponent::OnLateFrame() {
    Skarden::CarControl* car = RoundCar();
    if (m_BestScore == 0 || car == nullptr) {
        return;
    }
    // The place is worked out relative to the car, so the car's z need not equal its Distance.
    // With a best of 500, a Distance of 470 and the car at z 12, the gap is 30 and the marker
    // stands at z 42.
    const double gap = static_cast<double>(m_BestScore) - car->Distance;
    Engine::Transform& transform = Owner().GetTransform();
    glm::vec3 position = transform.Position();
    position.z = static_cast<float>(gap) + car->Owner().GetTransform().Position().z;
    transform.SetPosition(position);
    if (Engine::Ui::CanvasGroup* group = m_CanvasGroup.Get()) {
        const auto visual = static_cast<double>(VisualDistance);
        // With VisualDistance 40, a gap of 30 gives 0.25 and a gap of 10 gives 0.75. Past the
        // marker the gap is negative and the clamp holds alpha at 1. The strict test also avoids 0
        // / 0 when both values are 0.
        const double alpha = gap < visual ? 1.0 - gap / visual : 0.0;
        group->SetAlpha(static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
    }
}

const Engine::FieldList<RulerComponent>& RulerComponent::Fields() {
    static const auto fields = Engine::FieldList<RulerComponent>()
                                   .Field("Offset", &RulerComponent::Offset)
                                   .Field("DistanceLabel", &RulerComponent::DistanceLabel)
                                   .Field("NewBestTip", &RulerComponent::NewBestTip);
    return fields;
}

void RulerComponent::OnCreate() {
    QuorvelFrameworkComponent::OnCreate();
    m_RulerCanvas = Owner().GetComponent<Engine::Ui::Canvas>();
}

void RulerComponent::OnLateFrame() {
    Skarden::CarControl* car = RoundCar();
    Engine::Ui::Canvas* canvas = m_RulerCanvas.Get();
    const bool riding =
        car != nullptr && (car->State == CarState::Flying || car->State == CarState::FreeFall ||
                           car->State == CarState::Finish);
    // Switched before the early return, or the canvas would stay on after the ride. The tip is not
    // touched there; the next Flying frame hides it.
    if (canvas != nullptr) {
        canvas->SetEnabled(riding);
    }
    if (!riding) {
        return;
    }
    Engine::Transform& transform = Owner().GetTransform();
    glm::vec3 position = transform.Position();
    // Only z follows the car; x and y keep their present values, and the other parts of Offset
    // have no effect.
    position.z = car->Owner().GetTransform().Position().z + Offset.z;
    transform.SetPosition(position);
    using QuorvelFramework::Runtime::Utility::Text;
    if (Engine::Ui::Text* label = DistanceLabel.Get()) {
        label->SetText(Text::Format("{0:F1}m", car->Distance));
    }
    Engine::SceneObject* tip = NewBestTip.Get();
    if (tip == nullptr) {
        return;
    }
    CentralControlComponent* central = Game::CentralControlSlot().Find();
    // Equalling the best is not enough, though 512.4 beats 512. The test runs in each frame, so
    // the tip goes away if BestScore is raised to this Distance during Finish.
    const bool newBest = car->State == CarState::Finish && central != nullptr &&
                         car->Distance > static_cast<double>(central->UserData.BestScore);
    if (newBest) {
        // The active flag makes the pop start once; otherwise each frame would reset the scale and
        // start another tween.
        if (!tip->ActiveSelf()) {
            tip->GetTransform().SetLocalScale(glm::vec3(kTipScale));
            Engine::Tweens::Of(GetScene())
                .Scale(*tip, 1.0f, kTipSeconds)
                .SetEase(Engine::Ease::InCubic);
            tip->SetActive(true);
        }
    } else if (tip->ActiveSelf()) {
        tip->SetActive(false);
    }
}

}  // namespace Skarden
