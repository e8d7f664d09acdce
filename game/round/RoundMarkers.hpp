#pragma once

#include <cstdint>

#include <glm/glm.hpp>

#include "engine/assets/FieldCodec.hpp"
#include "engine/scene/Object.hpp"
#include "engine/scene/SceneObject.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/CanvasGroup.hpp"
#include "engine/ui/Text.hpp"
#include "framework/core/QuorvelFrameworkComponent.hpp"
#include "game/parts/BestScorePart.hpp"
#include "game/parts/RulerPart.hpp"

namespace Skarden {

class CarControl;

// The car of the round, as the round owner holds it; null in a scene without one.
Skarden::CarControl* RoundCar();

// A marker standing in the world where the player's best distance lies, fading in over the
// last VisualDistance metres before the car reaches it; with no best distance it stays where
// it is authored. It sits on a world-space canvas with a canvas group.
//   {"type": "BestScoreComponent", "Score": {"ref": "Label"}, "VisualDistance": 40}
class BestScoreComponent : public QuorvelFramework::Runtime::QuorvelFrameworkComponent,
                           public BestScorePart {
  public:
    static const Engine::FieldList<BestScoreComponent>& Fields();

    Engine::Ref<Engine::Ui::Text> Score;
    std::int32_t VisualDistance = 40;

    void SetBestScore(std::int64_t best) override;
    std::int64_t BestScore() const { return m_BestScore; }

  protected:
    void OnCreate() override;
    void OnLateFrame() override;

  private:
    std::int64_t m_BestScore = 0;
    Engine::Ref<Engine::Ui::CanvasGroup> m_CanvasGroup;
};

// The distance read-out riding Offset.z ahead of the car from the jump to the round's end,
// with a tip that pops up (scale 2 to 1) when a finished round went beyond the best distance.
// It sits on its own world-space canvas, which it switches off outside the flight.
//   {"type": "RulerComponent", "Offset": [0, 0, 6], "DistanceLabel": {"ref": "Label"},
//    "NewBestTip": {"ref": "NewBest"}}
class RulerComponent : public QuorvelFramework::Runtime::QuorvelFrameworkComponent,
                       public RulerPart {
  public:
    static constexpr float kTipScale = 2.0f;
    static constexpr float kTipSeconds = 0.5f;

    static const Engine::FieldList<RulerComponent>& Fields();

    glm::vec3 Offset{0.0f};
    Engine::Ref<Engine::Ui::Text> DistanceLabel;
    Engine::Ref<Engine::SceneObject> NewBestTip;

  protected:
    void OnCreate() override;
    void OnLateFrame() override;

  private:
    Engine::Ref<Engine::Ui::Canvas> m_RulerCanvas;
};

}  // namespace Skarden
