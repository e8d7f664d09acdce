#pragma once

#include "engine/scene/Component.hpp"

namespace Engine::Ui {

// Clips everything below its object to its object's UiRect, for the pointer too (a scroll
// list's viewport).
//   {"type": "RectMask"}
class RectMask : public Component {};

}  // namespace Engine::Ui
