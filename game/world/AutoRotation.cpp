/*
 * Turns the object by a fixed step per frame, whatever the frame time: at Speed 1 a full turn
 * takes 360 frames.
 */
#include "game/world/AutoRotation.hpp"

#include "engine/scene/Transform.hpp"

namespace Skarden {

const Engine::FieldList<AutoRotation>& AutoRotation::Fields() {
    static const auto fields =
        Engine::FieldList<AutoRotation>().Field("Speed", &AutoRotation::Speed);
    return fields;
}

void AutoRotation::OnFrame() {
    GetTransform().Rotate(glm::vec3(0.0f, Speed, 0.0f));
}

}  // namespace Skarden
