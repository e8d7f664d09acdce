#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/assets/FieldCodec.hpp"
#include "engine/render/Camera.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/Object.hpp"
#include "engine/scene/Task.hpp"
#include "framework/camera/ShakeCameraConfig.hpp"
#include "framework/parts/CameraShakePart.hpp"

namespace QuorvelFramework::Runtime {

// Shakes cameras without moving their objects: each shake is a task that lets an offset and a
// rotation oscillate and decay, and the view matrix of every shaking camera becomes the mean of
// its running shakes applied to its normal view. The matrix is written in the late step, after
// everything that moves the camera this frame (the tracker, the world moving back), so a shake
// never shows a camera where it was earlier in the frame. Switched off (SetEnabled(false)), it
// ignores DoShake() and the game's shake requests; running shakes go on to their end. The
// database's configurations are copied into shakeConfig, never written. Main thread only.
class CameraShake final : public Engine::Component, public CameraShakePart {
  public:
    static const Engine::FieldList<CameraShake>& Fields();

    // One running shake's state: the camera's pose when it began and its current share.
    struct ShakeState {
        ShakeState(const glm::vec3& position, const glm::quat& rotation)
            : startPosition(position),
              startRotation(rotation),
              shakePosition(position),
              shakeRotation(rotation) {}
        glm::vec3 startPosition;
        glm::quat startRotation;
        glm::vec3 shakePosition;
        glm::quat shakeRotation;
    };

    // Callbacks without arguments that can be subscribed and unsubscribed by id.
    class Event {
      public:
        int Subscribe(std::function<void()> callback);
        void Unsubscribe(int id);
        void Fire() const;

      private:
        std::vector<std::pair<int, std::function<void()>>> m_Callbacks;
        int m_NextId = 1;
    };

    static constexpr float minShakeValue = 0.001f;
    static constexpr float minRotationValue = 0.001f;

    // The cameras to shake; when empty at activation, the camera on this object or else the
    // main camera.
    std::vector<Engine::Ref<Engine::Camera>> cameras;
    ShakeCameraConfig shakeConfig;
    // Fires when the first shake starts from rest.
    Event cameraShakeStarted;
    // Fires when a camera's last running shake ends by itself (not on a cancel).
    Event allCameraShakesCompleted;

    // One shake per camera with shakeConfig; nothing while switched off.
    void DoShake();
    // The same whatever the switch, with a completion callback.
    void DoShake(std::function<void()> callback);
    void DoShake(std::int32_t numberOfShakes, const glm::vec3& shakeAmount,
                 const glm::vec3& rotationAmount, std::int32_t speed, float decay,
                 bool multiplyByTimeScale, std::function<void()> callback = {});
    // Stop every shake now and give the cameras their normal view.
    void DoCancelShake();
    // Stop every shake and blend the cameras back to their normal view over `time` seconds.
    void DoCancelShake(float time);
    bool IsShaking() const { return m_Shaking; }
    bool IsCancelling() const { return m_Cancelling; }
    bool IsSwitchedOn() const { return m_SwitchedOn; }
    // The authored configurations (null when the database is missing).
    const CameraShakeDatabase* Database() const { return m_Database.get(); }

    // The game's requests.
    void Shake(int config) override;
    void ShakeOnImpact(float amount) override;
    void ShakeWith(const CameraShakeRequest& request) override;
    void SetEnabled(bool enabled) override { m_SwitchedOn = enabled; }

  protected:
    void OnEnable() override;
    void OnStart() override;
    void OnLateFrame() override;

  private:
    struct CameraEntry {
        Engine::Ref<Engine::Camera> camera;
        std::list<ShakeState> states;
        std::int32_t shakeCount = 0;
        // The shake part of the view (TRS of offset, rotation and vOne) while one is shown.
        bool overriding = false;
        glm::vec3 offset{0.0f};
        glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    };

    Engine::Task DoShake_Internal(Engine::Ref<Engine::Camera> cam, glm::vec3 seed,
                                  ShakeCameraConfig config, std::function<void()> callback);
    Engine::Task SmoothCancel(float time);
    void StartShakes(const ShakeCameraConfig& config, std::function<void()> callback);
    CameraEntry& EntryOf(const Engine::Ref<Engine::Camera>& camera);
    // The cameras' entries, the states and the task frames of many shakes at once, before play.
    void MakeRoomForShakes();
    void ResetState(CameraEntry& entry);
    glm::mat4 ShakeMatrix(const glm::vec3& offset, const glm::quat& rotation) const;
    static glm::quat GetAvgRotation(const std::list<ShakeState>& states);
    static glm::vec3 RandomInsideUnitSphere();

    // Every camera's states end here instead of being freed, so a later shake's state takes
    // a node that is already there.
    void Retire(std::list<ShakeState>& states, std::list<ShakeState>::iterator state);
    void RetireAll(std::list<ShakeState>& states);

    std::list<CameraEntry> m_Entries;
    std::list<ShakeState> m_SpareStates;
    std::shared_ptr<const CameraShakeDatabase> m_Database;
    glm::vec3 vOne{1.0f, 1.0f, 1.0f};
    bool m_Shaking = false;
    bool m_Cancelling = false;
    bool m_SwitchedOn = true;
};

}  // namespace QuorvelFramework::Runtime
