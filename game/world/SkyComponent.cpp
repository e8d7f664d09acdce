/*
 * Scatters the cloud objects at random when the component starts, then moves them every frame.
 * OnStart fills the layer reference and the cloud list, and OnFrame works from both, so a missing
 * "Clouds" child leaves a sky that follows the car with nothing drifting in it. Clouds are placed
 * and wrapped in the layer's local space, while their drift is a distance in world units that is
 * converted first.
 */
#include "game/world/SkyComponent.hpp"

#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"
#include "framework/core/Log.hpp"
#include "framework/core/UtilityRandom.hpp"
#include "game/world/EnvironmentComponent.hpp"

namespace Skarden {

using QuorvelFramework::Runtime::Utility::Random;

const Engine::FieldList<SkyComponent>& SkyComponent::Fields() {
    static const auto fields = Engine::FieldList<SkyComponent>()
                                   .Field("m_Follow", &SkyComponent::m_Follow)
                                   .Field("m_Environment", &SkyComponent::m_Environment);
    return fields;
}

void SkyComponent::OnStart() {
    Engine::SceneObject* clouds = Owner().Find("Clouds");
    if (clouds == nullptr) {
        QuorvelFramework::Log::Error("SkyComponent: '{0}' has no child 'Clouds'.", Owner().Path());
        return;
    }
    m_Layer = clouds;
    for (std::size_t i = 0; i < clouds->ChildCount(); ++i) {
        Engine::SceneObject* cloud = clouds->Child(i);
        m_Clouds.emplace_back(cloud);
        // The first draw picks the band: roughly one cloud in five goes high, between 150 and 250,
        // and the others stay between 90 and 150.
        const std::int32_t height = Random::GetRandom(0, 100) >= 80 ? Random::GetRandom(150, 250)
                                                                    : Random::GetRandom(90, 150);
        const std::int32_t x = Random::GetRandom(-400, 200);
        const std::int32_t z = Random::GetRandom(-350, 900);
        cloud->GetTransform().SetLocalPosition(
            glm::vec3(static_cast<float>(x), static_cast<float>(height), static_cast<float>(z)));
    }
}

void SkyComponent::OnFrame() {
    // Without a car the whole update stops here, so the wind alone moves no cloud.
    const Engine::RigidBody* car = m_Follow.Get();
    if (car == nullptr) {
        return;
    }
    glm::vec3 position = GetTransform().Position();
    position.z = car->GetTransform().Position().z;
    GetTransform().SetPosition(position);
    const EnvironmentComponent* environment = m_Environment.Get();
    const float wind = environment != nullptr ? environment->WindSpeed : 0.0f;
    // World units to drift this frame. At a speed of 30, a wind of 5 and a frame of 0.02 s this is
    // (30 + 5) * 0.02 = 0.7.
    const float step = (glm::length(car->Velocity()) + wind) * GetScene().GetTime().DeltaTime();
    const Engine::SceneObject* layer = m_Layer.Get();
    if (layer == nullptr) {
        return;
    }
    // Each cloud drifts back along its own forward in the world; worked out in the layer's
    // space once for all of them, which moves them as SetPosition would without going up the
    // parent chain for every cloud.
    const Engine::Transform& layerTransform = layer->GetTransform();
    const glm::quat layerRotation = layerTransform.Rotation();
    // The inverse also undoes the layer's scale: under a layer scaled by 2, a world step of 1
    // becomes a local step of 0.5.
    const glm::mat3 worldToLayer = glm::inverse(glm::mat3(layerTransform.LocalToWorld()));
    for (const Engine::Ref<Engine::SceneObject>& cloud : m_Clouds) {
        Engine::SceneObject* object = cloud.Get();
        if (object == nullptr) {
            continue;
        }
        Engine::Transform& transform = object->GetTransform();
        const glm::vec3 forward = layerRotation * transform.LocalRotation() * glm::vec3(0, 0, 1);
        transform.SetLocalPosition(transform.LocalPosition() - worldToLayer * forward * step);
        if (transform.LocalPosition().z < -100.0f) {
            // One draw a statement, z first: the order of a call's arguments is each compiler's
            // own.
            glm::vec3 place;
            place.z = 900.0f + static_cast<float>(Random::GetRandom(0, 100));
            place.y = static_cast<float>(Random::GetRandom(90, 250));
            place.x = static_cast<float>(Random::GetRandom(-400, 200));
            transform.SetLocalPosition(place);
        }
    }
}

}  // namespace Skarden
