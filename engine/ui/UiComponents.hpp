#pragma once

namespace Engine {

// Make the UI components nameable by content ("UiRect") and let animation clips address
// "anchoredPosition.x|y" of an object's UiRect. Call once at start-up.
void RegisterUiComponents();

}  // namespace Engine
