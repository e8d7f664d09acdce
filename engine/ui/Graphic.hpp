#pragma once

#include <glm/glm.hpp>

#include "engine/assets/FieldCodec.hpp"
#include "engine/scene/Component.hpp"
#include "engine/ui/UiRect.hpp"

namespace Engine::Ui {

class UiPainter;

// Something drawn inside its object's UiRect (an image, a text), in the order of the canvas's
// hierarchy. A graphic that is a raycast target catches the pointer.
//   {"m_Color": [1, 1, 1, 1], "m_RaycastTarget": true}
class Graphic : public Component {
  public:
    const glm::vec4& Color() const { return m_Color; }
    void SetColor(const glm::vec4& color) { m_Color = color; }
    bool RaycastTarget() const { return m_RaycastTarget; }
    void SetRaycastTarget(bool target) { m_RaycastTarget = target; }
    // A colour the widget owning this graphic multiplies in (a button's pressed tint).
    const glm::vec4& Tint() const { return m_Tint; }
    void SetTint(const glm::vec4& tint) { m_Tint = tint; }

    // Draw into the area (canvas units) with the given colour (already tinted).
    virtual void Paint(UiPainter& painter, const UiArea& area, const glm::vec4& color) = 0;

  protected:
    template <class T>
    static FieldList<T>& AddGraphicFields(FieldList<T>& fields) {
        return fields.template Field<glm::vec4>("m_Color", &T::m_Color)
            .template Field<bool>("m_RaycastTarget", &T::m_RaycastTarget);
    }

    glm::vec4 m_Color{1.0f};
    bool m_RaycastTarget = true;
    glm::vec4 m_Tint{1.0f};
};

}  // namespace Engine::Ui
