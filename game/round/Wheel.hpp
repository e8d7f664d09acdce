#pragma once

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
