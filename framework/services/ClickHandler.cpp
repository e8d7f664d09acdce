/*
 * Plays an interface sound for a click. OnPointerClick and the message "OnClick" both end in
 * OnClick, which parses Audio into an AudioEnum value and passes it to the AudioComponent found
 * through Game. Without that component the click is silent.
 */
#include "framework/services/ClickHandler.hpp"

#include "engine/scene/SceneObject.hpp"
#include "framework/core/Game.hpp"
#include "framework/core/Log.hpp"
#include "framework/services/AudioComponent.hpp"

namespace QuorvelFramework::Runtime {

const Engine::FieldList<ClickHandler>& ClickHandler::Fields() {
    using S = ClickHandler;
    static const Engine::FieldList<S> fields =
        Engine::FieldList<S>().Field("Audio", &S::Audio).Field("Feedback", &S::Feedback);
    return fields;
}

void ClickHandler::OnClick() {
    if (Feedback) {
        // Haptics belong to the device services, which a desktop build does not have yet.
        static bool s_Told = false;
        // The flag is shared by all handlers, so the line is logged once, not at each click.
        if (!s_Told) {
            s_Told = true;
            Log::Info(
                "ClickHandler: haptic feedback waits for the device services; none is given.");
        }
    }
    if (Audio.empty()) {
        return;
    }
    const std::optional<AudioEnum> sound = AudioAsset::Parse(Audio);
    if (!sound) {
        Log::Error("ClickHandler on {0}: there is no sound named '{1}'.", Owner().Path(), Audio);
        return;
    }
    if (AudioComponent* audio = Game::GetComponent<AudioComponent>()) {
        audio->PlayUISound(*sound, 0.0f);
    }
}

bool ClickHandler::OnMessage(std::string_view name, std::string_view) {
    if (name != "OnClick") {
        return false;
    }
    OnClick();
    // The message counts as handled even when no sound could be played.
    return true;
}

}  // namespace QuorvelFramework::Runtime
