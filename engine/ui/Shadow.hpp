#pragma once

#include <glm/glm.hpp>

#include "engine/assets/FieldCodec.hpp"
#include "engine/scene/Component.hpp"

namespace Engine::Ui {

// Draws the graphic on its object once more beneath it, moved by the effect distance (canvas
// units, x right, y up) in the effect colour.
//   {"type": "Shadow", "m_EffectColor": [0, 0, 0, 0.5], "m_EffectDistance": [1, -1]}
class Shadow : public Component {
  public:
    static const FieldList<Shadow>& Fields();

    const glm::vec4& EffectColor() const { return m_EffectColor; }
    void SetEffectColor(const glm::vec4& color) { m_EffectColor = color; }
    const glm::vec2& EffectDistance() const { return m_EffectDistance; }
    void SetEffectDistance(const glm::vec2& distance) { m_EffectDistance = distance; }
    // The offsets of the copies drawn beneath.
    virtual int CopyCount() const { return 1; }
    virtual glm::vec2 CopyOffset(int) const { return m_EffectDistance; }

  protected:
    template <class T>
    static FieldList<T>& AddShadowFields(FieldList<T>& fields) {
        return fields.template Field<glm::vec4>("m_EffectColor", &T::m_EffectColor)
            .template Field<glm::vec2>("m_EffectDistance", &T::m_EffectDistance);
    }

    glm::vec4 m_EffectColor{0.0f, 0.0f, 0.0f, 0.5f};
    glm::vec2 m_EffectDistance{1.0f, -1.0f};
};

// Four shadow copies, one towards each corner, so the graphic gets an outline.
//   {"type": "Outline", "m_EffectColor": [0, 0, 0, 1], "m_EffectDistance": [1, 1]}
class Outline : public Shadow {
  public:
    static const FieldList<Outline>& Fields();

    int CopyCount() const override { return 4; }
    glm::vec2 CopyOffset(int index) const override;
};

}  // namespace Engine::Ui
