#pragma once

#include "framework/parts/StandIn.hpp"

namespace Skarden {

// The game's calls into the distance rulers; nothing calls it yet, so its calls come with its
// component.
class RulerPart {
  public:
    virtual ~RulerPart() = default;
};

class RulerStandIn final : public RulerPart, public QuorvelFramework::Runtime::StandIn {
  public:
    RulerStandIn() : StandIn("Ruler") {}
};

}  // namespace Skarden
