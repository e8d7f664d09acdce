#pragma once

#include <string>

namespace Engine {

// The calling stack, one frame a line, without the innermost `skip` frames (this function's
// own frame is never listed). Empty where the platform cannot walk its stack (WebAssembly).
std::string Backtrace(int skip);

}  // namespace Engine
