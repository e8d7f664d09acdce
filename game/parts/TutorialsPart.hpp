#pragma once

#include "game/CarState.hpp"

namespace Skarden {

// What the car controller asks of the tutorial overlay: show or hide the hint for a coached
// tap. The coaching itself (the pause while a hint shows, whether one shows) is the car
// controller's; the overlay only draws.
class TutorialsPart {
  public:
    virtual ~TutorialsPart() = default;
    virtual void Display(bool show, CarState state) = 0;
};

}  // namespace Skarden
