#pragma once

#include <cstdint>

#include <glm/glm.hpp>

#include "engine/assets/FieldCodec.hpp"
#include "engine/scene/Component.hpp"
#include "engine/ui/UiRect.hpp"

namespace Engine::Ui {

// The root of a tree of UI objects, drawn over the 3D picture. Canvases draw in ascending
// sort order (the order they were enabled among equals); inside one, objects draw in the order
// of the hierarchy, children over their parent.
//
// A screen-space canvas covers the surface: its UiRect is set to the surface's size in canvas
// units each frame. With the constant pixel size mode a unit is ScaleFactor pixels; scaling
// with the screen size makes the reference resolution fit, matching the width (0), the height
// (1) or a blend of both measured in powers of two. A world-space canvas keeps its own UiRect
// and is drawn with canvas point (0, 0) at the screen point of its object's position as the
// main camera sees it, m_UnitsPerMetre units to a metre at that distance, for labels that
// follow things in the world.
//   {"type": "Canvas", "m_ScaleMode": 1, "m_ReferenceResolution": [1280, 720],
//    "m_MatchWidthOrHeight": 0.5, "m_SortOrder": 0}
// The main camera as one layout sees it (worked out once for all world-space canvases).
struct CanvasView {
    glm::mat4 worldToCamera{1.0f};
    glm::mat4 projection{1.0f};
    float fieldOfView = 60.0f;
};

class Canvas : public Component {
  public:
    enum class RenderMode : int32_t { ScreenSpace = 0, WorldSpace = 1 };
    enum class ScaleMode : int32_t { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };

    static const FieldList<Canvas>& Fields();

    RenderMode Mode() const { return m_RenderMode; }
    void SetMode(RenderMode mode) { m_RenderMode = mode; }
    ScaleMode Scaling() const { return m_ScaleMode; }
    void SetScaling(ScaleMode mode) { m_ScaleMode = mode; }
    const glm::vec2& ReferenceResolution() const { return m_ReferenceResolution; }
    void SetReferenceResolution(const glm::vec2& resolution) { m_ReferenceResolution = resolution; }
    float MatchWidthOrHeight() const { return m_MatchWidthOrHeight; }
    void SetMatchWidthOrHeight(float match) { m_MatchWidthOrHeight = match; }
    int32_t SortOrder() const { return m_SortOrder; }
    void SetSortOrder(int32_t order) { m_SortOrder = order; }
    float UnitsPerMetre() const { return m_UnitsPerMetre; }

    // Pixels per canvas unit for a surface of the given size (screen space).
    float ScaleFactorFor(glm::ivec2 surface) const;
    // The scale of the last layout, which the game reads to size things in pixels.
    float ScaleFactor() const { return m_Scale; }
    void SetScaleFactor(float scale) { m_ConstantScale = scale; }

    // Where canvas unit (0, 0) lands in pixels, and pixels per unit, as of the last layout.
    const glm::vec2& PixelOrigin() const { return m_Origin; }
    // A point in pixels (top-left origin, y down) in this canvas's units.
    glm::vec2 ScreenToCanvas(const glm::vec2& pixel) const;
    // And back: a point in this canvas's units in pixels.
    glm::vec2 CanvasToScreen(const glm::vec2& point) const;
    // Whether the last layout could place it (a world-space canvas behind the camera cannot).
    bool Visible() const { return m_Visible; }

    // Called by the UI system before it lays the tree out; a world-space canvas is placed in
    // the main camera's view (none: no camera, the canvas cannot be placed).
    void Place(glm::ivec2 surface, const CanvasView* view);

  protected:
    void OnEnable() override;
    void OnDisable() override;

  private:
    RenderMode m_RenderMode = RenderMode::ScreenSpace;
    ScaleMode m_ScaleMode = ScaleMode::ConstantPixelSize;
    glm::vec2 m_ReferenceResolution{1280.0f, 720.0f};
    float m_MatchWidthOrHeight = 0.0f;
    float m_ConstantScale = 1.0f;
    int32_t m_SortOrder = 0;
    float m_UnitsPerMetre = 100.0f;
    float m_Scale = 1.0f;
    glm::vec2 m_Origin{0.0f};
    bool m_Visible = true;
};

}  // namespace Engine::Ui
