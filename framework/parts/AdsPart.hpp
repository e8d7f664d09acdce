#pragma once

#include "framework/parts/StandIn.hpp"

namespace QuorvelFramework::Runtime {

// The game's calls into rewarded videos; nothing calls it yet, so its calls come with its
// component.
class AdsPart {
  public:
    virtual ~AdsPart() = default;
};

class AdsStandIn final : public AdsPart, public StandIn {
  public:
    AdsStandIn() : StandIn("Ads") {}
};

}  // namespace QuorvelFramework::Runtime
