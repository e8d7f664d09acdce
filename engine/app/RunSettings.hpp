#pragma once

namespace Engine {

// The run settings a game hands to the engine (the settings store keeps them); a window host
// applies them to its window and renderer whenever they change. The target frame rate is the
// application's own.
struct RunSettings {
    // Keep running while the window is not in front; when off, the game waits while the
    // window has lost its focus or is minimised.
    bool runInBackground = true;
    // Keep the screen saver (and the display's sleep) away while the game runs.
    bool neverSleep = true;
    bool verticalSync = true;
    // Samples per pixel for anti-aliasing (0: off).
    int antiAliasing = 0;
    // 0: no shadows, 1: hard shadows only, 2: hard and soft shadows.
    int shadowQuality = 2;

    bool operator==(const RunSettings&) const = default;
};

}  // namespace Engine
