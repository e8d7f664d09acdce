#pragma once

namespace Skarden {

// The distance ruler that rides with the car from the jump on; it reads the car controller
// by itself every frame, so the game makes no calls of it.
class RulerPart {
  public:
    virtual ~RulerPart() = default;
};

}  // namespace Skarden
