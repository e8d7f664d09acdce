#pragma once

namespace Engine {

// Make the UI components nameable by content ("UiRect", "Canvas", "Text", "Image", "Button",
// "Toggle", "ToggleGroup", "InputField", "CanvasGroup", "HorizontalLayoutGroup", "SafeArea",
// "RectMask", "ScrollView", "Shadow", "Outline") and let animation clips address
// "anchoredPosition.x|y" of an object's UiRect. Call once at start-up.
void RegisterUiComponents();

}  // namespace Engine
