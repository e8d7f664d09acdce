#pragma once

#include "framework/parts/StandIn.hpp"

namespace QuorvelFramework::Runtime {

// The game's calls into the debug console and feedback; nothing calls it yet, so its calls come
// with its component.
class DebuggerPart {
  public:
    virtual ~DebuggerPart() = default;
};

class DebuggerStandIn final : public DebuggerPart, public StandIn {
  public:
    DebuggerStandIn() : StandIn("Debugger") {}
};

}  // namespace QuorvelFramework::Runtime
