#pragma once

namespace Skarden {

// What the weather asks of the sun and the garage light.
class LightPart {
  public:
    virtual ~LightPart() = default;
    // Let lightning flash the sun now and then (a thunderstorm), or stop it.
    virtual void SetLightningEnable(bool enable) = 0;
};

}  // namespace Skarden
