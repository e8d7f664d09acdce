#pragma once

#include "framework/parts/StandIn.hpp"
#include "game/ClickQuality.hpp"

namespace Skarden {

// What the round asks of the screen-space HUD: tap grades, the fuel meter, the rotation score.
class HudPart {
  public:
    virtual ~HudPart() = default;
    virtual void ShowFuelMeter(bool visible) = 0;
    virtual void SetFuelProgress(float progress) = 0;
    virtual void ShowQualityEffect(ClickQuality quality, bool perfectCombo) = 0;
    virtual void ShowRotationScore(double degrees) = 0;
    virtual void SetRotationScoreVisible(bool visible) = 0;
};

class HudStandIn final : public HudPart, public QuorvelFramework::Runtime::StandIn {
  public:
    HudStandIn() : StandIn("HUD") {}
    void ShowFuelMeter(bool) override { Tell("ShowFuelMeter"); }
    void SetFuelProgress(float) override { Tell("SetFuelProgress"); }
    void ShowQualityEffect(ClickQuality, bool) override { Tell("ShowQualityEffect"); }
    void ShowRotationScore(double) override { Tell("ShowRotationScore"); }
    void SetRotationScoreVisible(bool) override { Tell("SetRotationScoreVisible"); }
};

}  // namespace Skarden
