/*
 * Places the camera rig behind the car in one of two ways. In Offset mode OnFrame sets the rig's z
 * from m_Offset, which the StartTrackCo and DoMoveCo tasks change over several frames. In Lerp
 * mode OnFrame only raises m_Lerp, and OnFixedStep uses it to move the rig. Both steps wait for
 * CanUpdate, which StartTrackCo sets after its delay.
 */
#include "game/world/CameraTracker.hpp"

#include <algorithm>

#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"
#include "engine/scene/Transform.hpp"
#include "framework/core/Log.hpp"

namespace Skarden {

namespace {

// Per frame, whatever the frame time: the share of the way towards the target a move
// covers while falling back, and what is kept of the offset while returning or sliding in.
constexpr float kFallBackStep = 0.1f;
constexpr float kReturnKeep = 0.95f;
constexpr float kStartDelaySeconds = 1.0f;

}  // namespace

const Engine::FieldList<CameraTracker>& CameraTracker::Fields() {
    static const auto fields = Engine::FieldList<CameraTracker>()
                                   .Field("m_Car", &CameraTracker::m_Car)
                                   .Field("m_Offset", &CameraTracker::m_Offset)
                                   .Field("DefaultOffset", &CameraTracker::DefaultOffset)
                                   .Field("MaxOffset", &CameraTracker::MaxOffset)
                                   .Field("MinOffset", &CameraTracker::MinOffset)
                                   .Field("CanUpdate", &CameraTracker::CanUpdate)
                                   .Field("TrackType", &CameraTracker::TrackType)
                                   .Field("m_MaxLerp", &CameraTracker::m_MaxLerp)
                                   .Field("m_LerpToAdd", &CameraTracker::m_LerpToAdd)
                                   .Field("m_Lerp", &CameraTracker::m_Lerp)
                                   .Field("LerpOffsetPos", &CameraTracker::LerpOffsetPos)
                                   .Field("SpeedToLerpFactor", &CameraTracker::SpeedToLerpFactor);
    return fields;
}

void CameraTracker::OnStart() {
    // Only reports the problem; without a car the frame and physics steps return early and the rig
    // stays where it is.
    if (!m_Car) {
        QuorvelFramework::Log::Error("CameraTracker on '{0}': there is no car to follow (m_Car).",
                                     Owner().Path());
    }
}

void CameraTracker::OnFrame() {
    const Engine::SceneObject* car = m_Car.Get();
    if (!CanUpdate || car == nullptr) {
        return;
    }
    switch (TrackType) {
        case Skarden::TrackType::Offset: {
            Engine::Transform& rig = GetTransform();
            glm::vec3 position = rig.Position();
            // Only z follows the car; x and y stay as they are. With the car at z 100, m_Offset 2
            // and DefaultOffset 10 the rig stands at 88.
            position.z = car->GetTransform().Position().z - m_Offset - DefaultOffset;
            rig.SetPosition(position);
            break;
        }
        case Skarden::TrackType::Lerp:
            // With the default fields the factor climbs from 0 to its limit of 0.5 in 10 seconds.
            // A larger value given to SetLerp is cut to m_MaxLerp here.
            m_Lerp = std::min(m_MaxLerp, m_Lerp + m_LerpToAdd * GetScene().GetTime().DeltaTime());
            break;
    }
}

void CameraTracker::OnFixedStep() {
    const Engine::SceneObject* car = m_Car.Get();
    if (!CanUpdate || car == nullptr || TrackType != Skarden::TrackType::Lerp) {
        return;
    }
    Engine::Transform& rig = GetTransform();
    const glm::vec3 position = rig.Position();
    const glm::vec3 target = car->GetTransform().Position() + LerpOffsetPos;
    // The clamp keeps a factor above 1 from carrying the rig past the target, and a negative one
    // from driving it away. At 0.25 a gap of 8 shrinks to 6, then to 4.5.
    rig.SetPosition(position + (target - position) * std::clamp(m_Lerp, 0.0f, 1.0f));
}

Engine::Task CameraTracker::StartTrackCo(float time) {
    // The car controller hosts this task, so the tracker may be gone when it resumes.
    const Engine::Ref<CameraTracker> self(this);
    co_await Engine::WaitSeconds{kStartDelaySeconds};
    if (!self) {
        co_return;
    }
    // The delay counts as part of `time`: a call with 3 slides for 2 seconds. With 1 or less the
    // loop does not run, but tracking is on all the same.
    time -= kStartDelaySeconds;
    float elapsed = 0.0f;
    CanUpdate = true;
    while (elapsed < time) {
        elapsed += GetScene().GetTime().DeltaTime();
        if (const Engine::SceneObject* car = m_Car.Get()) {
            const float excess =
                car->GetTransform().Position().z - GetTransform().Position().z - DefaultOffset;
            // The excess is measured from where the rig really stands, so the slide starts without
            // a jump. In Offset mode, behind a standing car, an excess of 10 becomes 9.5, then
            // 9.025.
            m_Offset = kReturnKeep * excess;
        }
        co_await Engine::WaitEndOfFrame{};
        if (!self) {
            co_return;
        }
    }
}

void CameraTracker::StartTrack(float time) {
    StartTask(StartTrackCo(time));
}

void CameraTracker::DoMove(float time, float distance) {
    // Not std::clamp: content may give bounds the wrong way round, and MaxOffset then wins.
    StartTask(DoMoveCo(time, std::min(std::max(distance, MinOffset), MaxOffset)));
}

Engine::Task CameraTracker::DoMoveCo(float time, float distance) {
    const float half = time * 0.5f;
    float elapsed = 0.0f;
    while (elapsed < time) {
        elapsed += GetScene().GetTime().DeltaTime();
        if (elapsed < half) {
            // Covers a tenth of the remaining way each frame: heading from 0 to 10 gives 1, 1.9,
            // 2.71. The second half shrinks the offset towards 0, not towards its value at the
            // start, and what is left when time runs out stays in m_Offset.
            m_Offset += (distance - m_Offset) * kFallBackStep;
        } else {
            m_Offset = kReturnKeep * m_Offset;
        }
        co_await Engine::WaitEndOfFrame{};
    }
}

}  // namespace Skarden
