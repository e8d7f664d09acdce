/*
 * Reads two keys at the start of a frame and turns a press into a language change or a question in
 * a dialog. Services are reached through the game's slots, which are tested before use, so a
 * missing one costs only its toast or dialog. The reference to the quit dialog is the one thing
 * kept between frames.
 */
#include "app/play/InterfaceKeys.hpp"

#include "engine/app/Application.hpp"
#include "engine/input/Input.hpp"
#include "framework/core/Game.hpp"
#include "framework/core/UtilityText.hpp"
#include "framework/services/DialogComponent.hpp"
#include "framework/services/LocalizationComponent.hpp"
#include "game/Game.hpp"
#include "game/screens/Setting.hpp"

namespace Skarden {

namespace {

// Without a localization service the source text itself is shown.
std::string Localized(std::string_view source) {
    return Game::LocalizationSlot().Filled() ? Game::Localization()->GetScriptString(source)
                                             : std::string(source);
}

}  // namespace

void InterfaceKeys::BeginFrame(Engine::Scene&) {
    if (Engine::Input::GetKeyDown(Engine::Key::L)) {
        NextLanguage();
    }
    if (Engine::Input::GetKeyDown(Engine::Key::Q)) {
        AskToQuit();
    }
}

void InterfaceKeys::NextLanguage() {
    if (!Setting::NextLanguage()) {
        return;
    }
    auto* localization = QuorvelFramework::Runtime::Game::GetComponent<
        QuorvelFramework::Runtime::LocalizationComponent>();
    // The language has already been switched here; a missing toast drops only the message.
    if (localization != nullptr && Game::ToastSlot().Filled()) {
        Game::Toast()->MakeText(QuorvelFramework::Runtime::Utility::Text::Format(
            Localized("语言：{0}"), localization->GetString("Language.Name")));
    }
}

void InterfaceKeys::AskToQuit() {
    using QuorvelFramework::Runtime::DialogButton;
    using QuorvelFramework::Runtime::DialogResult;
    // While the last dialog still exists, another press of Q does nothing.
    if (m_QuitDialog.Get() != nullptr || !Game::DialogSlot().Filled()) {
        return;
    }
    Game::Dialog()->Show(
        Localized("提示"), Localized("要退出游戏吗？"), DialogButton::YesNo,
        [](DialogResult result) {
            if (result == DialogResult::Yes) {
                // Looked up when the player answers, not when the dialog opens.
                if (Engine::Application* application = Engine::Application::Current()) {
                    application->Quit();
                }
            }
        },
        {Localized("是"), Localized("否")});
    if (auto* dialogs = dynamic_cast<QuorvelFramework::Runtime::DialogComponent*>(Game::Dialog())) {
        m_QuitDialog = dialogs->LastDialog();
    }
}

}  // namespace Skarden
