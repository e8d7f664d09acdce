#pragma once

namespace Skarden {

// What the round asks of the road-chunk streaming.
class ChunkPart {
  public:
    virtual ~ChunkPart() = default;
    // Lay the road afresh for the next round.
    virtual void ResetChunk() = 0;
};

}  // namespace Skarden
