#pragma once

namespace Skarden {

// Answers, on this desktop, the Java classes of the phone's libraries that the game calls: the
// store-channel library starts by writing a log line and its exit flow quits the program; the
// maker's ad library plays its videos in an overlay as the simulated network would; the
// social network starts at once, writes each app activation as the analytics event
// "activate_app" and takes the window leaving the front for the game being hidden.
void RegisterDesktopLibraries();

}  // namespace Skarden
