/*
 * Turns a camera's settings and transform into projection and view matrices, and enters enabled
 * cameras in the list held by the scene's Renderer. OnEnable() and OnDisable() maintain that list
 * and Main() searches it. Settings are stored as given; the projection limits them each time it is
 * computed.
 */
#include "engine/render/Camera.hpp"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/Renderer.hpp"
#include "engine/scene/Scene.hpp"
#include "engine/scene/SceneObject.hpp"

namespace Engine {

const FieldList<Camera>& Camera::Fields() {
    static const FieldList<Camera> fields = FieldList<Camera>()
                                                .Field("m_FieldOfView", &Camera::m_FieldOfView)
                                                .Field("m_NearClip", &Camera::m_NearClip)
                                                .Field("m_FarClip", &Camera::m_FarClip)
                                                .Field("m_ClearColor", &Camera::m_ClearColor)
                                                .Field("m_Depth", &Camera::m_Depth);
    return fields;
}

Camera* Camera::Main() {
    Scene* scene = Scene::Current();
    Renderer* renderer = scene != nullptr ? scene->GetSystem<Renderer>() : nullptr;
    if (renderer == nullptr || renderer->Cameras().empty()) {
        return nullptr;
    }
    const auto& cameras = renderer->Cameras();
    auto tagged = std::find_if(cameras.begin(), cameras.end(), [](const Camera* camera) {
        return camera->Owner().CompareTag(kMainCameraTag);
    });
    return tagged != cameras.end() ? *tagged : cameras.front();
}

glm::mat4 Camera::ProjectionMatrix(float aspect) const {
    const float nearClip = std::max(m_NearClip, 0.01f);
    // Keeps the far plane beyond the near one: with both set to 0, near becomes 0.01 and far 0.01
    // × 1.01 + 0.01 = 0.0201, so the depth range is not zero.
    const float farClip = std::max(m_FarClip, nearClip * 1.01f + 0.01f);
    const float fov = glm::radians(std::clamp(m_FieldOfView, 1.0f, 179.0f));
    return glm::perspective(fov, aspect > 0.0f ? aspect : 1.0f, nearClip, farClip);
}

glm::mat4 Camera::DefaultWorldToCameraMatrix() const {
    // The flip applies after world → local: a point 5 units ahead, at local z = 5, lands at −5,
    // the side an OpenGL projection looks towards.
    return glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f)) *
           GetTransform().WorldToLocal();
}

glm::mat4 Camera::WorldToCameraMatrix() const {
    return m_ViewOverride ? *m_ViewOverride : DefaultWorldToCameraMatrix();
}

void Camera::OnEnable() {
    Renderer::Of(GetScene()).m_Cameras.push_back(this);
}

void Camera::OnDisable() {
    // Without a renderer there is no list to leave.
    if (Renderer* renderer = GetScene().GetSystem<Renderer>(); renderer != nullptr) {
        Renderer::Remove(renderer->m_Cameras, this);
    }
}

}  // namespace Engine
