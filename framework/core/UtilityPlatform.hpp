#pragma once

namespace QuorvelFramework::Runtime::Utility {

// What the build runs on, fixed when it is compiled. This is the desktop build: it is none
// of the phone builds, not the Windows standalone player and not the development editor.
struct Platform {
    static constexpr bool IsAndroid = false;
    static constexpr bool IsiOS = false;
    static constexpr bool IsEditor = false;
    static constexpr bool IsStandaloneWin = false;
    static constexpr bool IsDesktop = true;
};

}  // namespace QuorvelFramework::Runtime::Utility
