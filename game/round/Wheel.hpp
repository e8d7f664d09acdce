#pragma once

#include <cstdint>
#include <functional>

#include <glm/glm.hpp>

#include "engine/assets/FieldCodec.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/Object.hpp"

namespace Engine {
class ParticleSystem;
}  // namespace Engine

namespace Skarden {

// One wheel of a car model, on an object with a trigger BoxCollider. It spins with the speed
// the car controller writes, draws tire marks while it touches something once the car has
// landed, and shakes the camera whenever it starts touching something. Main thread only.
class Wheel : public Engine::Component {
  public:
    static const Engine::FieldList<Wheel>& Fields();

    // The camera shake's configuration fields a wheel overwrites before it starts a shake.
    struct ShakeRequest {
        std::int32_t numberOfShakes = 6;
        glm::vec3 shakeAmount{0.0f};
        glm::vec3 rotationAmount{0.0f};
        std::int32_t speed = 50;
        double decay = 0.6;
        bool multiplyByTimeScale = true;
    };
    using ShakeHandler = std::function<void(const ShakeRequest&)>;
    // Where wheels send their shakes. The camera shake is not built yet: until it installs
    // itself here, each request is a debug line in the log. An empty handler restores that.
    static void SetShakeHandler(ShakeHandler handler);

    // Degrees the wheel turns per frame; the car controller writes the car's speed here.
    float Speed = 0.0f;
    // May be absent.
    Engine::Ref<Engine::ParticleSystem> TireMarks;
    // Off until the car lands; the car controller turns it on at the landing.
    bool ShowTireMark = false;

    // Stop the tire marks (if any) and draw none until the next landing.
    void StopTireMarksParticleSystem();

    void OnTriggerEnter(const Engine::Contact& contact) override;
    void OnTriggerExit(const Engine::Contact& contact) override;

  protected:
    void OnFrame() override;

  private:
    void RequestShake() const;
};

}  // namespace Skarden
