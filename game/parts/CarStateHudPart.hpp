#pragma once

#include "framework/parts/StandIn.hpp"

namespace Skarden {

// What the car controller asks of the panel that travels with the car: the tap ring, the fuel
// ring and the speed read-out.
class CarStateHudPart {
  public:
    virtual ~CarStateHudPart() = default;
    virtual void ShowClickRing(bool visible) = 0;
    virtual void SetClickTimeProgress(float progress) = 0;
    virtual void ShowFuelRing(bool visible) = 0;
    virtual void SetSpeedLabel(float speed) = 0;
};

class CarStateHudStandIn final : public CarStateHudPart, public QuorvelFramework::Runtime::StandIn {
  public:
    CarStateHudStandIn() : StandIn("CarStateHud") {}
    void ShowClickRing(bool) override { Tell("ShowClickRing"); }
    void SetClickTimeProgress(float) override { Tell("SetClickTimeProgress"); }
    void ShowFuelRing(bool) override { Tell("ShowFuelRing"); }
    void SetSpeedLabel(float) override { Tell("SetSpeedLabel"); }
};

}  // namespace Skarden
