#pragma once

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

}  // namespace Skarden
