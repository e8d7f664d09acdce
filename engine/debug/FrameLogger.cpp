/*
 * Logs a line from a component's lifecycle callbacks, which shows when and in what order they run.
 * The callbacks go through Say, which adds the frame number, the time, and the owner's path and
 * position. The two stepping callbacks first consult the settings listed in Fields.
 */
#include "engine/debug/FrameLogger.hpp"

#include <cstdio>

#include "engine/core/Log.hpp"
#include "engine/scene/Scene.hpp"

namespace Engine {

const FieldList<FrameLogger>& FrameLogger::Fields() {
    static const FieldList<FrameLogger> fields =
        FieldList<FrameLogger>()
            .Field("m_EveryFrames", &FrameLogger::m_EveryFrames)
            .Field("m_LogFixedSteps", &FrameLogger::m_LogFixedSteps);
    return fields;
}

void FrameLogger::Say(const std::string& what) const {
    const glm::vec3 position = GetTransform().Position();
    char line[160];
    // A longer line is cut at 159 characters; as the path comes before the event and the position,
    // a very long path costs those.
    std::snprintf(line, sizeof line, "frame %llu t=%.3f %s: %s at (%.2f, %.2f, %.2f)",
                  static_cast<unsigned long long>(GetScene().GetTime().FrameCount()),
                  static_cast<double>(GetScene().GetTime().TimeSinceStart()),
                  Owner().Path().c_str(), what.c_str(), static_cast<double>(position.x),
                  static_cast<double>(position.y), static_cast<double>(position.z));
    Log::Info(line);
}

void FrameLogger::OnCreate() {
    Say("created");
}
void FrameLogger::OnEnable() {
    Say("became active");
}
void FrameLogger::OnStart() {
    Say("first run");
}
void FrameLogger::OnFixedStep() {
    if (m_LogFixedSteps) {
        Say("fixed step");
    }
}
void FrameLogger::OnFrame() {
    const uint64_t frame = GetScene().GetTime().FrameCount();
    // Zero or less turns these lines off and keeps the modulo from dividing by zero. With 60,
    // frames 60 and 120 log.
    if (m_EveryFrames > 0 && frame % static_cast<uint64_t>(m_EveryFrames) == 0) {
        Say("frame step");
    }
}
void FrameLogger::OnDisable() {
    Say("became inactive");
}
void FrameLogger::OnDestroy() {
    Say("destroyed");
}

}  // namespace Engine
