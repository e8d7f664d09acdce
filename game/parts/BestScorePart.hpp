#pragma once

#include <cstdint>

#include "framework/parts/StandIn.hpp"

namespace Skarden {

// What the round asks of the best-score marker.
class BestScorePart {
  public:
    virtual ~BestScorePart() = default;
    virtual void SetBestScore(std::int64_t best) = 0;
};

class BestScoreStandIn final : public BestScorePart, public QuorvelFramework::Runtime::StandIn {
  public:
    BestScoreStandIn() : StandIn("BestScore") {}
    void SetBestScore(std::int64_t) override { Tell("SetBestScore"); }
};

}  // namespace Skarden
