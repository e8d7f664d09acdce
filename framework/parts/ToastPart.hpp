#pragma once

#include <string_view>

namespace QuorvelFramework::Runtime {

// What the game asks of toasts (ToastComponent).
class ToastPart {
  public:
    virtual ~ToastPart() = default;
    // Float a short message up the screen for a second, unless the same text is on screen.
    virtual void MakeText(std::string_view text) = 0;
};

}  // namespace QuorvelFramework::Runtime
