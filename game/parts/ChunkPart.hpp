#pragma once

namespace Skarden {

// What the round asks of the road-chunk streaming.
class ChunkPart {
  public:
    virtual ~ChunkPart() = default;
    // Lay the road afresh for the next round.
    virtual void ResetChunk() = 0;
    // How far the world has moved back along z since the road was last laid afresh: a world z
    // plus this is where that point lies on the road.
    virtual double OriginShift() const = 0;
};

}  // namespace Skarden
