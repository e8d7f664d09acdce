#pragma once

#include "framework/parts/StandIn.hpp"

namespace QuorvelFramework::Runtime {

// The game's calls into toasts; nothing calls it yet, so its calls come with its component.
class ToastPart {
  public:
    virtual ~ToastPart() = default;
};

class ToastStandIn final : public ToastPart, public StandIn {
  public:
    ToastStandIn() : StandIn("Toast") {}
};

}  // namespace QuorvelFramework::Runtime
