#pragma once

namespace Skarden {

// Answers, on this desktop, the Java classes of the phone's libraries that the game calls: the
// store-channel library starts by writing a log line and its exit flow quits the program.
void RegisterDesktopLibraries();

}  // namespace Skarden
