#pragma once

#include <chrono>
#include <string_view>

namespace Engine {

// Where the time to the first frame goes: with SKARDEN_START_TIMELINE set, each mark logs
// "Start 0.123 s: <what>", seconds since the program started; otherwise a mark costs a branch.
//   StartTimeline::Mark("window open");
class StartTimeline {
  public:
    using Clock = std::chrono::steady_clock;

    // When the program started (its static initialisation).
    static Clock::time_point ProgramStart();
    static void Mark(std::string_view what);
};

}  // namespace Engine
