#pragma once

#include <cstdint>

namespace Skarden {

// What the round asks of the best-score marker.
class BestScorePart {
  public:
    virtual ~BestScorePart() = default;
    virtual void SetBestScore(std::int64_t best) = 0;
};

}  // namespace Skarden
