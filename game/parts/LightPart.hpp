#pragma once

#include "framework/parts/StandIn.hpp"

namespace Skarden {

// The game's calls into the sun and the sky light; nothing calls it yet, so its calls come with its
// component.
class LightPart {
  public:
    virtual ~LightPart() = default;
};

class LightStandIn final : public LightPart, public QuorvelFramework::Runtime::StandIn {
  public:
    LightStandIn() : StandIn("Light") {}
};

}  // namespace Skarden
