/*
 * Measures start-up on the steady clock from a moment captured during static initialisation, and
 * logs marks only if the environment variable was present then.
 */
#include "engine/core/StartTimeline.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/Log.hpp"

namespace Engine {

namespace {

const StartTimeline::Clock::time_point kProgramStart = StartTimeline::Clock::now();
const bool kEnabled = std::getenv("SKARDEN_START_TIMELINE") != nullptr;

}  // namespace

StartTimeline::Clock::time_point StartTimeline::ProgramStart() {
    return kProgramStart;
}

void StartTimeline::Mark(std::string_view what) {
    if (!kEnabled) {
        return;
    }
    char seconds[32];
    // Only the time is formatted here; `what` is a view and need not end in a null.
    std::snprintf(seconds, sizeof seconds, "Start %.3f s: ",
                  std::chrono::duration<double>(Clock::now() - kProgramStart).count());
    Log::Info(std::string(seconds).append(what));
}

}  // namespace Engine
