#pragma once

#include <string>
#include <string_view>

namespace QuorvelFramework::Runtime {

// What the game asks of localization (LocalizationComponent).
class LocalizationPart {
  public:
    virtual ~LocalizationPart() = default;
    // Choose the interface language and load its dictionaries (the hub's start sequence); the
    // player's stored choice (a language's enumeration name, or empty) wins over the device's.
    virtual void SetUpLanguage(std::string_view storedLanguage = {}) = 0;
    // The text of a dictionary key, and of a source text written in the game's code, in the
    // interface language ("<NoKey>" and the key when there is none).
    virtual std::string GetString(std::string_view key) const = 0;
    virtual std::string GetScriptString(std::string_view sourceText) const = 0;
};

}  // namespace QuorvelFramework::Runtime
