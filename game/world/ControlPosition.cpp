/*
 * Overwrites the switched-on axes of the transform's position each frame and writes the others
 * back as read. Fields lists the switches and values by name.
 */
#include "game/world/ControlPosition.hpp"

#include "engine/scene/Transform.hpp"

namespace Skarden {

const Engine::FieldList<ControlPosition>& ControlPosition::Fields() {
    static const auto fields = Engine::FieldList<ControlPosition>()
                                   .Field("X", &ControlPosition::X)
                                   .Field("Y", &ControlPosition::Y)
                                   .Field("Z", &ControlPosition::Z)
                                   .Field("XValue", &ControlPosition::XValue)
                                   .Field("YValue", &ControlPosition::YValue)
                                   .Field("ZValue", &ControlPosition::ZValue);
    return fields;
}

void ControlPosition::OnFrame() {
    Engine::Transform& transform = GetTransform();
    glm::vec3 value = transform.Position();
    // With only Y on and YValue 0, position (4, 3, 50) becomes (4, 0, 50).
    value.x = X ? XValue : value.x;
    value.y = Y ? YValue : value.y;
    value.z = Z ? ZValue : value.z;
    transform.SetPosition(value);
}

}  // namespace Skarden
