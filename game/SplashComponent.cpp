/*
 * Picks the splash artwork for the platform when the component is created, and keeps a shown flag
 * that stays set until the splash is hidden.
 */
#include "game/SplashComponent.hpp"

#include "engine/scene/SceneObject.hpp"
#include "framework/core/Log.hpp"
#include "framework/core/UtilityPlatform.hpp"

namespace Skarden {

void SplashComponent::OnCreate() {
    QuorvelFrameworkComponent::OnCreate();
    m_CanvasEnabled = true;
    // Fixed when the program is built. Every platform other than Android, a desktop included, gets
    // the "IOS" artwork.
    constexpr bool android = QuorvelFramework::Runtime::Utility::Platform::IsAndroid;
    ShowArtwork("Android", android);
    ShowArtwork("IOS", !android);
}

void SplashComponent::ShowArtwork(const char* child, bool shown) {
    Engine::SceneObject* artwork = Owner().Find(child);
    // A missing child costs one error line, and the other child is still switched.
    if (artwork == nullptr) {
        QuorvelFramework::Log::Error("SplashComponent on '{0}': there is no child '{1}'.",
                                     Owner().Path(), child);
        return;
    }
    artwork->SetActive(shown);
}

void SplashComponent::HideSplash() {
    m_CanvasEnabled = false;
}

}  // namespace Skarden
