#pragma once

#include "framework/parts/StandIn.hpp"

namespace Skarden {

// The game's calls into the weather; nothing calls it yet, so its calls come with its component.
class EnvironmentPart {
  public:
    virtual ~EnvironmentPart() = default;
};

class EnvironmentStandIn final : public EnvironmentPart, public QuorvelFramework::Runtime::StandIn {
  public:
    EnvironmentStandIn() : StandIn("Environment") {}
};

}  // namespace Skarden
