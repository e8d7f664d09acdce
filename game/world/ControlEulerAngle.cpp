/*
 * Overwrites the switched-on axes of the transform's Euler angles each frame and writes the others
 * back as read. Fields lists the switches and values by name.
 */
#include "game/world/ControlEulerAngle.hpp"

#include "engine/scene/Transform.hpp"

namespace Skarden {

const Engine::FieldList<ControlEulerAngle>& ControlEulerAngle::Fields() {
    static const auto fields = Engine::FieldList<ControlEulerAngle>()
                                   .Field("X", &ControlEulerAngle::X)
                                   .Field("Y", &ControlEulerAngle::Y)
                                   .Field("Z", &ControlEulerAngle::Z)
                                   .Field("XValue", &ControlEulerAngle::XValue)
                                   .Field("YValue", &ControlEulerAngle::YValue)
                                   .Field("ZValue", &ControlEulerAngle::ZValue);
    return fields;
}

void ControlEulerAngle::OnFrame() {
    Engine::Transform& transform = GetTransform();
    glm::vec3 value = transform.EulerAngles();
    // With only Y on and YValue 90, angles (10, 20, 30) become (10, 90, 30).
    value.x = X ? XValue : value.x;
    value.y = Y ? YValue : value.y;
    value.z = Z ? ZValue : value.z;
    transform.SetEulerAngles(value);
}

}  // namespace Skarden
