/*
 * Builds the common objects of a render test in one call each: a colored mesh, a main camera and a
 * directional light. Each helper creates an object in the given scene, poses it, adds its
 * component and returns that component for further changes. The object stays in the scene, so the
 * returned pointer is good only while the object lives.
 */
#pragma once

#include <glm/glm.hpp>

#include "engine/render/Camera.hpp"
#include "engine/render/Light.hpp"
#include "engine/render/MeshRenderer.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"

namespace Testing {

// Position and scale are local to `parent`; without a parent they are world values.
inline Engine::MeshRenderer* AddMesh(Engine::Scene& scene, Engine::PrimitiveMesh mesh,
                                     const glm::vec3& position, const glm::vec3& scale,
                                     const glm::vec4& color,
                                     Engine::SceneObject* parent = nullptr) {
    Engine::SceneObject* object = scene.CreateObject("Mesh", parent);
    object->GetTransform().SetLocalPosition(position);
    object->GetTransform().SetLocalScale(scale);
    auto* renderer = object->AddComponent<Engine::MeshRenderer>();
    renderer->SetMesh(mesh);
    renderer->GetMaterial().SetColor(color);
    return renderer;
}

// A camera at `position` looking at `target`.
inline Engine::Camera* AddCamera(Engine::Scene& scene, const glm::vec3& position,
                                 const glm::vec3& target, const glm::vec4& sky) {
    Engine::SceneObject* object = scene.CreateObject("Camera");
    object->SetTag(Engine::Camera::kMainCameraTag);
    object->GetTransform().SetPosition(position);
    // LookAt turns from where the object stands, so the position has to be set first.
    object->GetTransform().LookAt(target);
    auto* camera = object->AddComponent<Engine::Camera>();
    camera->SetClearColor(sky);
    return camera;
}

inline Engine::Light* AddSun(Engine::Scene& scene, const glm::vec3& eulerDegrees, float intensity,
                             bool shadows) {
    Engine::SceneObject* object = scene.CreateObject("Sun");
    // A directional light shines the same way everywhere, so a rotation is enough and no position
    // is set.
    object->GetTransform().SetEulerAngles(eulerDegrees);
    auto* light = object->AddComponent<Engine::Light>();
    light->SetType(Engine::LightType::Directional);
    light->SetIntensity(intensity);
    light->SetShadows(shadows);
    return light;
}

}  // namespace Testing
