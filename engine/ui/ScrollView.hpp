#pragma once

#include "engine/assets/FieldCodec.hpp"
#include "engine/scene/Component.hpp"
#include "engine/ui/PointerHandler.hpp"
#include "engine/ui/UiRect.hpp"

namespace Engine::Ui {

// A vertical list: its content (a UiRect taller than this object's, pinned at the top) moves
// up and down inside it when the pointer drags it or the wheel turns, keeps gliding after a
// drag and slows by the deceleration rate (the share of speed left after a second), and stops
// at either end. A RectMask on the same object clips the content to the view.
//   {"type": "ScrollView", "m_Content": {"ref": "List/Content"}, "m_Inertia": true,
//    "m_DecelerationRate": 0.135, "m_ScrollSensitivity": 40}
class ScrollView : public Component, public PointerHandler {
  public:
    static const FieldList<ScrollView>& Fields();

    UiRect* Content() const { return m_Content.Get(); }
    // How far the content has moved up, in canvas units (0 at the top).
    float Offset() const;
    float MaxOffset() const;
    void SetOffset(float offset);
    float Velocity() const { return m_Velocity; }

    bool Drags() const override { return true; }
    void OnBeginDrag(const PointerEvent&) override;
    void OnDrag(const PointerEvent& event) override;
    void OnEndDrag(const PointerEvent&) override { m_Dragging = false; }
    void OnScroll(const PointerEvent& event) override;

  protected:
    void OnLateFrame() override;

  private:
    float PixelsPerUnit() const;

    Ref<UiRect> m_Content;
    bool m_Inertia = true;
    float m_DecelerationRate = 0.135f;
    float m_ScrollSensitivity = 40.0f;
    bool m_Dragging = false;
    float m_Velocity = 0.0f;
    float m_DragMoved = 0.0f;
};

}  // namespace Engine::Ui
