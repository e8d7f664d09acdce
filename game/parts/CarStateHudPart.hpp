#pragma once

namespace Skarden {

// What the car controller asks of the panel that travels with the car: the tap ring, the fuel
// ring and the speed read-out.
class CarStateHudPart {
  public:
    virtual ~CarStateHudPart() = default;
    virtual void ShowClickRing(bool visible) = 0;
    virtual void SetClickTimeProgress(float progress) = 0;
    virtual void ShowFuelRing(bool visible) = 0;
    virtual void SetFuelProgress(float progress) = 0;
    virtual void SetSpeedLabel(float speed) = 0;
};

}  // namespace Skarden
