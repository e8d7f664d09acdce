#include "game/round/Wheel.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/particles/ParticleSystem.hpp"
#include "engine/physics/RigidBody.hpp"
#include "engine/scene/SceneObject.hpp"
#include "engine/scene/Transform.hpp"
#include "framework/core/Log.hpp"

namespace Skarden {

namespace {

void LogShake(const Wheel::ShakeRequest& request) {
    QuorvelFramework::Log::Debug(
        "Camera shake requested by a wheel ({0} shakes of {1}): the camera shake is not built "
        "yet; nothing shakes.",
        request.numberOfShakes, request.shakeAmount.x);
}

Wheel::ShakeHandler& Handler() {
    static Wheel::ShakeHandler s_Handler = LogShake;
    return s_Handler;
}

}  // namespace

const Engine::FieldList<Wheel>& Wheel::Fields() {
    static const auto fields = Engine::FieldList<Wheel>().Field("TireMarks", &Wheel::TireMarks);
    return fields;
}

void Wheel::SetShakeHandler(ShakeHandler handler) {
    Handler() = handler ? std::move(handler) : ShakeHandler(LogShake);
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
    ShakeRequest request;
    request.shakeAmount = glm::vec3(std::max(0.05f, std::abs(vertical / 100.0f)));
    Handler()(request);
}

}  // namespace Skarden
