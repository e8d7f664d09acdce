/*
 * Turns a wheel each frame and reacts to what its trigger touches. A contact starts the tire
 * marks, provided ShowTireMark is on, and asks for a camera shake scaled by the car's vertical
 * speed; the end of a contact stops the marks but leaves the flag as it is. The particle system
 * and the camera shake may both be absent.
 */
#include "game/round/Wheel.hpp"

#include <algorithm>
#include <cmath>

#include "engine/particles/ParticleSystem.hpp"
#include "engine/physics/RigidBody.hpp"
#include "engine/scene/SceneObject.hpp"
#include "engine/scene/Transform.hpp"
#include "game/Game.hpp"

namespace Skarden {

const Engine::FieldList<Wheel>& Wheel::Fields() {
    static const auto fields = Engine::FieldList<Wheel>().Field("TireMarks", &Wheel::TireMarks);
    return fields;
}

void Wheel::StopTireMarksParticleSystem() {
    if (Engine::ParticleSystem* marks = TireMarks.Get()) {
        marks->Stop();
    }
    ShowTireMark = false;
}

void Wheel::OnFrame() {
    GetTransform().Rotate(glm::vec3(Speed, 0.0f, 0.0f));
}

void Wheel::OnTriggerEnter(const Engine::Contact&) {
    if (Engine::ParticleSystem* marks = TireMarks.Get(); marks != nullptr && ShowTireMark) {
        marks->Play();
    }
    RequestShake();
}

void Wheel::OnTriggerExit(const Engine::Contact&) {
    if (Engine::ParticleSystem* marks = TireMarks.Get()) {
        marks->Stop();
    }
}

void Wheel::RequestShake() const {
    // The wheel's own object carries only the trigger; the car's body is above it.
    const Engine::RigidBody* body = Owner().GetComponentInParent<Engine::RigidBody>();
    const float vertical = body != nullptr ? body->Velocity().y : 0.0f;
    QuorvelFramework::Runtime::CameraShakeRequest request;
    // A vertical speed of -20 gives 0.2 on each axis; below 5 either way, or with no body found,
    // the floor of 0.05 applies.
    request.shakeAmount = glm::vec3(std::max(0.05f, std::abs(vertical / 100.0f)));
    if (auto* shake = Game::CameraShake()) {
        shake->ShakeWith(request);
    }
}

}  // namespace Skarden
