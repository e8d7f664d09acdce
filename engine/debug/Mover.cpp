/*
 * Applies its rates each frame, scaled by the frame's time step, while a task begun in OnStart
 * waits and then deactivates the chosen object.
 */
#include "engine/debug/Mover.hpp"

#include "engine/core/Log.hpp"
#include "engine/scene/Scene.hpp"

namespace Engine {

const FieldList<Mover>& Mover::Fields() {
    static const FieldList<Mover> fields =
        FieldList<Mover>()
            .Field("m_Velocity", &Mover::m_Velocity)
            .Field("m_DegreesPerSecond", &Mover::m_DegreesPerSecond)
            .Field("m_HideLater", &Mover::m_HideLater)
            .Field("m_HideAfterSeconds", &Mover::m_HideAfterSeconds);
    return fields;
}

void Mover::OnStart() {
    if (m_HideLater) {
        StartTask(HideAfterDelay());
    }
}

void Mover::OnFrame() {
    const float step = GetScene().GetTime().DeltaTime();
    // A velocity of 2 with a step of 0.02 s moves 0.04 this frame.
    GetTransform().Translate(m_Velocity * step);
    GetTransform().Rotate(m_DegreesPerSecond * step);
}

Task Mover::HideAfterDelay() {
    co_await WaitSeconds{m_HideAfterSeconds};
    // Read after the wait, so a reference found empty by then just ends the task.
    if (SceneObject* target = m_HideLater.Get()) {
        Log::Info("hiding '" + target->Path() + "' after " + std::to_string(m_HideAfterSeconds) +
                  " s");
        target->SetActive(false);
    }
}

}  // namespace Engine
