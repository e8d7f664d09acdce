/*
 * Works out where a canvas sits on the surface and how many pixels one unit takes. Place stores
 * the scale, origin and visibility, and the two point conversions read them, so they answer for
 * the last placement, not for setters called since. The canvas is registered with the scene's UI
 * system only while enabled.
 */
#include "engine/ui/Canvas.hpp"

#include <algorithm>
#include <cmath>

#include "engine/scene/SceneObject.hpp"
#include "engine/ui/UiSystem.hpp"

namespace Engine::Ui {

const FieldList<Canvas>& Canvas::Fields() {
    static const FieldList<Canvas> fields =
        FieldList<Canvas>()
            .Field("m_RenderMode", &Canvas::m_RenderMode)
            .Field("m_ScaleMode", &Canvas::m_ScaleMode)
            .Field("m_ReferenceResolution", &Canvas::m_ReferenceResolution)
            .Field("m_MatchWidthOrHeight", &Canvas::m_MatchWidthOrHeight)
            .Field("m_ScaleFactor", &Canvas::m_ConstantScale)
            .Field("m_SortOrder", &Canvas::m_SortOrder)
            .Field("m_UnitsPerMetre", &Canvas::m_UnitsPerMetre);
    return fields;
}

void Canvas::OnEnable() {
    UiSystem::Of(GetScene()).AddCanvas(*this);
}

void Canvas::OnDisable() {
    if (UiSystem* system = GetScene().GetSystem<UiSystem>()) {
        system->RemoveCanvas(*this);
    }
}

float Canvas::ScaleFactorFor(glm::ivec2 surface) const {
    if (m_ScaleMode == ScaleMode::ConstantPixelSize || m_ReferenceResolution.x <= 0.0f ||
        m_ReferenceResolution.y <= 0.0f || surface.x <= 0 || surface.y <= 0) {
        return m_ConstantScale > 0.0f ? m_ConstantScale : 1.0f;
    }
    const float match = std::clamp(m_MatchWidthOrHeight, 0.0f, 1.0f);
    const float width = std::log2(static_cast<float>(surface.x) / m_ReferenceResolution.x);
    const float height = std::log2(static_cast<float>(surface.y) / m_ReferenceResolution.y);
    // Blending the logarithms lets opposite ratios cancel: a 2560x360 surface against 1280x720
    // gives 1 and -1, so a match of 0.5 yields a scale of 1.
    return std::exp2(width + (height - width) * match);
}

void Canvas::Place(glm::ivec2 surface, const CanvasView* view) {
    auto* rect = Owner().GetComponent<UiRect>();
    if (m_RenderMode == RenderMode::ScreenSpace) {
        m_Scale = ScaleFactorFor(surface);
        // Canvas y points up but pixel y points down, so the bottom-left corner has the full
        // height.
        m_Origin = {0.0f, static_cast<float>(surface.y)};
        m_Visible = true;
        if (rect != nullptr) {
            rect->SetAnchorMin(glm::vec2(0.0f));
            rect->SetAnchorMax(glm::vec2(0.0f));
            rect->SetPivot(glm::vec2(0.0f));
            rect->SetAnchoredPosition(glm::vec2(0.0f));
            // With both anchors at one point this is the whole size: 1920x1080 at scale 1.5 gives
            // 1280x720.
            rect->SetSizeDelta(glm::vec2(surface) / m_Scale);
        }
        return;
    }
    m_Visible = false;
    if (view == nullptr || surface.x <= 0 || surface.y <= 0) {
        return;
    }
    const glm::vec4 seen = view->worldToCamera * glm::vec4(GetTransform().Position(), 1.0f);
    const glm::vec4 clip = view->projection * seen;
    const float depth = -seen.z;
    // At or behind the camera the canvas stays invisible and keeps its previous scale and origin.
    if (clip.w <= 0.0f || depth <= 0.0f) {
        return;
    }
    const glm::vec2 ndc = glm::vec2(clip) / clip.w;
    m_Origin = {(ndc.x + 1.0f) * 0.5f * static_cast<float>(surface.x),
                (1.0f - ndc.y) * 0.5f * static_cast<float>(surface.y)};
    // The view is 2 * tan(fov / 2) * depth metres high: at 90 degrees and 5 m, 1000 pixels span 10
    // m, giving 100 pixels per metre.
    const float pixelsPerMetre = static_cast<float>(surface.y) /
                                 (2.0f * std::tan(glm::radians(view->fieldOfView) * 0.5f) * depth);
    m_Scale = pixelsPerMetre / std::max(m_UnitsPerMetre, 1e-3f);
    m_Visible = true;
}

glm::vec2 Canvas::ScreenToCanvas(const glm::vec2& pixel) const {
    return glm::vec2(pixel.x - m_Origin.x, m_Origin.y - pixel.y) / m_Scale;
}

glm::vec2 Canvas::CanvasToScreen(const glm::vec2& point) const {
    return glm::vec2(m_Origin.x + point.x * m_Scale, m_Origin.y - point.y * m_Scale);
}

}  // namespace Engine::Ui
