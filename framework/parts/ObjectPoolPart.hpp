#pragma once

#include "framework/parts/StandIn.hpp"

namespace QuorvelFramework::Runtime {

// The game's calls into pooled objects; nothing calls it yet, so its calls come with its component.
class ObjectPoolPart {
  public:
    virtual ~ObjectPoolPart() = default;
};

class ObjectPoolStandIn final : public ObjectPoolPart, public StandIn {
  public:
    ObjectPoolStandIn() : StandIn("ObjectPool") {}
};

}  // namespace QuorvelFramework::Runtime
