#pragma once

#include <functional>

namespace Engine::Bridge {

// Answers the social-network service's class on a desktop. Its start succeeds and is reported
// in the frame after the call; an app activation is handed to `onActivation` (the program
// writes it as an analytics event); and once started it reports the window leaving the front
// (its focus lost, or minimised) as the game hidden, and its return as the game shown again,
// in the frame the window's events arrive. Registering again starts it afresh.
void RegisterDesktopSocialNetwork(std::function<void()> onActivation);

}  // namespace Engine::Bridge
