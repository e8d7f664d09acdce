/*
 * Turns source texts into interface-language strings and toasts, checking the hub's slots first,
 * so a toast is dropped while its slot is empty.
 */
#include "game/screens/ScreenTexts.hpp"

#include "game/Game.hpp"

namespace Skarden::ScreenTexts {

std::string Localized(std::string_view source) {
    return Game::LocalizationSlot().Filled() ? Game::Localization()->GetScriptString(source)
                                             : std::string(source);
}

void Toast(std::string_view source) {
    if (Game::ToastSlot().Filled()) {
        Game::Toast()->MakeText(Localized(source));
    }
}

}  // namespace Skarden::ScreenTexts
