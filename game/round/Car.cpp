#include "game/round/Car.hpp"

#include "engine/particles/ParticleSystem.hpp"
#include "engine/scene/SceneObject.hpp"
#include "engine/scene/Transform.hpp"
#include "game/round/CarAudio.hpp"
#include "game/round/Wheel.hpp"

namespace Skarden {

const Engine::FieldList<Car>& Car::Fields() {
    static const auto fields = Engine::FieldList<Car>()
                                   .Field("Wheels", &Car::Wheels)
                                   .Field("N2OSystemParticle", &Car::N2OSystemParticle)
                                   .Field("PropellerParticle", &Car::PropellerParticle)
                                   .Field("JumpParticle", &Car::JumpParticle)
                                   .Field("BirdPoints", &Car::BirdPoints);
    return fields;
}

void Car::OnCreate() {
    // The whole model is built by now, placed as its template says; the birds that sit on it
    // later are not part of it.
    KeepPlacements(Owner());
    // Room for every particle system of the model, so renewing them takes no heap.
    Owner().GetComponentsInChildren(m_ParticleSystems, true);
}

void Car::KeepPlacements(Engine::SceneObject& part) {
    const Engine::Transform& transform = part.GetTransform();
    m_Placements.push_back(
        {&part, transform.LocalPosition(), transform.LocalRotation(), transform.LocalScale()});
    for (std::size_t i = 0; i < part.ChildCount(); ++i) {
        KeepPlacements(*part.Child(i));
    }
}

void Car::Renew() {
    for (const Placement& placement : m_Placements) {
        if (Engine::SceneObject* part = placement.part.Get()) {
            Engine::Transform& transform = part->GetTransform();
            transform.SetLocalPosition(placement.position);
            transform.SetLocalRotation(placement.rotation);
            transform.SetLocalScale(placement.scale);
        }
    }
    for (const Engine::Ref<Wheel>& wheel : Wheels) {
        if (Wheel* found = wheel.Get()) {
            found->Speed = 0.0f;
            found->ShowTireMark = false;
        }
    }
    // In the order a new copy makes them, so that each draws the seed a new one would.
    Owner().GetComponentsInChildren(m_ParticleSystems);
    for (Engine::ParticleSystem* system : m_ParticleSystems) {
        system->Renew();
    }
    if (CarAudio* audio = Owner().GetComponent<CarAudio>()) {
        audio->Renew();
    }
}

}  // namespace Skarden
