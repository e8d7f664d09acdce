#pragma once

#include "framework/parts/StandIn.hpp"

namespace QuorvelFramework::Runtime {

// The game's calls into dialogs; nothing calls it yet, so its calls come with its component.
class DialogPart {
  public:
    virtual ~DialogPart() = default;
};

class DialogStandIn final : public DialogPart, public StandIn {
  public:
    DialogStandIn() : StandIn("Dialog") {}
};

}  // namespace QuorvelFramework::Runtime
