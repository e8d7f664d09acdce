#pragma once

#include <optional>

#include <glm/glm.hpp>

#include "engine/assets/FieldCodec.hpp"
#include "engine/scene/Component.hpp"

namespace Engine {

// A view into the scene: it looks along its object's +z with a perspective projection. Its
// view matrix (world → camera) is scale(1, 1, −1) × the object's world → local matrix unless
// something (the camera shake) overrides it. Enabled cameras draw in ascending depth; the first
// clears the screen to its clear colour (the sky), later ones draw over it.
class Camera : public Component {
  public:
    // The tag that marks the game's main camera.
    static constexpr const char* kMainCameraTag = "MainCamera";

    static const FieldList<Camera>& Fields();

    // The camera the game looks through, in the current scene: the first enabled camera tagged
    // "MainCamera", else the first enabled camera; null when there is none.
    static Camera* Main();

    // Vertical field of view in degrees.
    float FieldOfView() const { return m_FieldOfView; }
    void SetFieldOfView(float degrees) { m_FieldOfView = degrees; }
    float NearClip() const { return m_NearClip; }
    void SetNearClip(float distance) { m_NearClip = distance; }
    float FarClip() const { return m_FarClip; }
    void SetFarClip(float distance) { m_FarClip = distance; }
    const glm::vec4& ClearColor() const { return m_ClearColor; }
    void SetClearColor(const glm::vec4& color) { m_ClearColor = color; }
    float Depth() const { return m_Depth; }
    void SetDepth(float depth) { m_Depth = depth; }

    // The OpenGL-style projection for a width ÷ height ratio (clip planes sanitised, so a
    // near plane of 0 or a far plane before it still gives a usable matrix).
    glm::mat4 ProjectionMatrix(float aspect) const;
    // World → camera: the override when one is set, else derived from the transform.
    glm::mat4 WorldToCameraMatrix() const;
    // The view matrix derived from the transform alone.
    glm::mat4 DefaultWorldToCameraMatrix() const;
    void SetWorldToCameraMatrix(const glm::mat4& matrix) { m_ViewOverride = matrix; }
    // Go back to the matrix derived from the transform.
    void ResetWorldToCameraMatrix() { m_ViewOverride.reset(); }
    bool HasWorldToCameraOverride() const { return m_ViewOverride.has_value(); }

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    float m_FieldOfView = 60.0f;
    float m_NearClip = 0.3f;
    float m_FarClip = 1000.0f;
    glm::vec4 m_ClearColor{0.52f, 0.73f, 0.92f, 1.0f};
    float m_Depth = 0.0f;
    std::optional<glm::mat4> m_ViewOverride;
};

}  // namespace Engine
