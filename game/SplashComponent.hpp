#pragma once

#include "framework/core/QuorvelFrameworkComponent.hpp"

namespace Skarden {

// The full-screen splash shown while the first road chunks load. Its object has two children,
// "Android" and "IOS", with each platform's artwork; the one for this platform is shown.
class SplashComponent final : public QuorvelFramework::Runtime::QuorvelFrameworkComponent {
  public:
    // Whether the splash canvas is showing.
    bool IsShown() const { return m_CanvasEnabled; }
    // Stop showing the splash (chunk streaming calls this once the first landscapes stand).
    void HideSplash();

  protected:
    void OnCreate() override;

  private:
    void ShowArtwork(const char* child, bool shown);

    // Stands for the enabled state of the splash canvas on this object; the canvas component
    // itself comes with the interface toolkit.
    bool m_CanvasEnabled = false;
};

}  // namespace Skarden
