/*
 * Registers the serialized fields of both effects and computes where each outline copy goes.
 */
#include "engine/ui/Shadow.hpp"

namespace Engine::Ui {

const FieldList<Shadow>& Shadow::Fields() {
    static const FieldList<Shadow> fields = [] {
        FieldList<Shadow> list;
        AddShadowFields(list);
        return list;
    }();
    return fields;
}

const FieldList<Outline>& Outline::Fields() {
    static const FieldList<Outline> fields = [] {
        FieldList<Outline> list;
        AddShadowFields(list);
        return list;
    }();
    return fields;
}

glm::vec2 Outline::CopyOffset(int index) const {
    const glm::vec2 signs[4] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    // The mask wraps the index into the table: 5 picks the same corner as 1.
    return m_EffectDistance * signs[index & 3];
}

}  // namespace Engine::Ui
