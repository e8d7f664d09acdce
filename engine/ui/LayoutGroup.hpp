#pragma once

#include <glm/glm.hpp>

#include "engine/assets/FieldCodec.hpp"
#include "engine/scene/Component.hpp"

namespace Engine::Ui {

// Lays the active children's UiRects out in a row, left to right from the padding's left
// edge, `m_Spacing` apart, each at the top (pivot and anchors top-left); children keep their
// widths unless the row expands them to share the width, and take the row's inner height when
// it expands heights. Runs in every layout while enabled (the tab row enables it once).
//   {"type": "HorizontalLayoutGroup", "m_Padding": [left, right, top, bottom],
//    "m_Spacing": 8, "m_ChildForceExpandWidth": false, "m_ChildForceExpandHeight": true}
class HorizontalLayoutGroup : public Component {
  public:
    static const FieldList<HorizontalLayoutGroup>& Fields();

    float Spacing() const { return m_Spacing; }
    void SetSpacing(float spacing) { m_Spacing = spacing; }

    // Place the children inside a rectangle of the given size.
    void Arrange(const glm::vec2& size) const;

  private:
    glm::vec4 m_Padding{0.0f};
    float m_Spacing = 0.0f;
    bool m_ChildForceExpandWidth = false;
    bool m_ChildForceExpandHeight = true;
};

// Keeps its UiRect on the part of the screen the device leaves free (notches, rounded
// corners): its anchors follow the UI system's safe area each layout.
//   {"type": "SafeArea"}
class SafeArea : public Component {};

}  // namespace Engine::Ui
