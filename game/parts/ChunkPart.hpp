#pragma once

#include "framework/parts/StandIn.hpp"

namespace Skarden {

// What the round asks of the road-chunk streaming.
class ChunkPart {
  public:
    virtual ~ChunkPart() = default;
    // Lay the road afresh for the next round.
    virtual void ResetChunk() = 0;
};

class ChunkStandIn final : public ChunkPart, public QuorvelFramework::Runtime::StandIn {
  public:
    ChunkStandIn() : StandIn("Chunk") {}
    void ResetChunk() override { Tell("ResetChunk"); }
};

}  // namespace Skarden
