#pragma once

#include <string_view>

namespace Engine::Bridge {

// How the phone's native side answers the game: a text message to a scene object by name,
// heard by that object's components as `method` with the text as its argument
// (Component::OnMessage). The object is looked for in the current scene, depth first, active
// or not. Main thread. False, and an error line naming the object, when no such object is
// there; false when nobody on it hears the method.
bool SendMessage(std::string_view objectName, std::string_view method, std::string_view message);

}  // namespace Engine::Bridge
