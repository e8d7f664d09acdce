#pragma once

#include <glm/glm.hpp>

#include "engine/assets/FieldCodec.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/Object.hpp"
#include "engine/scene/SceneObject.hpp"
#include "engine/scene/Task.hpp"
#include "game/world/TrackType.hpp"

namespace Skarden {

// Moves its own object, the camera rig, after the car. In Offset mode the rig keeps
// DefaultOffset + m_Offset behind the car along z; in Lerp mode it eases every physics step
// towards the car's position + LerpOffsetPos with the factor m_Lerp, which grows by
// m_LerpToAdd per second up to m_MaxLerp. m_Offset lets the camera fall back briefly on a push
// (DoMove) and slide in when tracking starts (StartTrackCo). Does nothing while CanUpdate is
// false. The car is a configured field, so the world needs nothing of the round. Main thread
// only.
class CameraTracker : public Engine::Component {
  public:
    static const Engine::FieldList<CameraTracker>& Fields();

    // The car the rig follows.
    Engine::Ref<Engine::SceneObject> m_Car;

    // Extra distance behind the car, on top of DefaultOffset.
    float m_Offset = 0.0f;
    float DefaultOffset = 0.0f;
    // The bounds of the distance a DoMove heads for.
    float MaxOffset = 0.0f;
    float MinOffset = 0.0f;
    bool CanUpdate = false;
    Skarden::TrackType TrackType = Skarden::TrackType::Offset;
    float m_MaxLerp = 0.5f;
    // Growth of m_Lerp per second in Lerp mode.
    float m_LerpToAdd = 0.05f;
    float m_Lerp = 0.0f;
    // The point Lerp mode heads for, relative to the car's position.
    glm::vec3 LerpOffsetPos{0.0f};
    // Turns a speed-like value into a blend factor (SetLerp, and the car controller at the
    // jump).
    float SpeedToLerpFactor = 0.0f;

    // After a second of game time, start tracking; then, until `time` seconds have passed
    // since the call, pull m_Offset in each frame so that the rig slides to its place.
    Engine::Task StartTrackCo(float time);
    // Start StartTrackCo on this tracker.
    void StartTrack(float time);
    void StopTrack() { CanUpdate = false; }
    void SwitchTrackType(Skarden::TrackType type) { TrackType = type; }
    void SetLerp(float value) { m_Lerp = SpeedToLerpFactor * value; }
    // Fall back towards `distance` (kept within MinOffset..MaxOffset) during the first half of
    // `time` seconds and return during the second half. Several moves may run at once.
    void DoMove(float time, float distance);

  protected:
    void OnStart() override;
    void OnFixedStep() override;
    void OnFrame() override;

  private:
    Engine::Task DoMoveCo(float time, float distance);
};

}  // namespace Skarden
