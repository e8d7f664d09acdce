#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <optional>
#include "engine/assets/FieldCodec.hpp"
#include "engine/scene/Object.hpp"

#include "framework/core/QuorvelFrameworkComponent.hpp"
#include "framework/parts/LocalizationPart.hpp"
#include "framework/services/Language.hpp"

namespace QuorvelFramework::Runtime {

class StaticLocalizer;

// The texts of the current language, from its three dictionary files merged:
// "Localization/<Language>/StaticDictionary" (labels by scene key), ".../ScriptDictionary"
// (texts code asks for by their Simplified Chinese source text, keyed by its MD5) and
// ".../DataDictionary" (data tables: "CarData.Name3"). A missing key reads as "<NoKey>" and
// the key, so gaps show on screen. The hub chooses the language at launch and loads it.
//   {"type": "LocalizationComponent", "UseSystemLanguageForFirstLaunch": true,
//    "DefaultSupportLanguage": 8, "SupportLanguages": [8, 9, 16]}
class LocalizationComponent : public QuorvelFrameworkComponent, public LocalizationPart {
  public:
    static const Engine::FieldList<LocalizationComponent>& Fields();

    // The language the player asked for when starting the program (the command line): chosen
    // at launch when supported, instead of the system's.
    static void SetLaunchLanguage(std::optional<Language> language) { s_LaunchLanguage = language; }

    // The launch step: the system language when it is supported and may be chosen, else the
    // default; then its dictionaries are loaded and the labels already made are localized.
    void SetUpLanguage(std::string_view storedLanguage = {}) override;

    // The device's language (on a desktop, from the locale of the environment).
    Language SystemLanguage() const;
    Language GetLanguage() const { return m_Language; }
    // Unspecified is logged as invalid and kept all the same.
    void SetLanguage(Language language);

    // Add a pair unless the key is empty or present; backslash escapes in the value become
    // the characters they stand for ("\n" a line break).
    bool AddRawString(std::string_view key, std::string_view value);
    // True for an empty key (after an error line), so that one is never added.
    bool HasRawString(std::string_view key) const;
    // Add the pairs of one dictionary file's text for the current language; `source` names
    // the file in messages.
    bool ParseDictionary(std::string_view text, std::string_view source = {});

    std::string GetString(std::string_view key) const override;
    std::string GetScriptString(std::string_view sourceText) const override;

    void AppendToLocalizationCollection(StaticLocalizer* localizer);
    // Drop the localizers that are gone, then relabel the rest, last registered first.
    void DoLocalize();
    // Switch to a supported language other than the current one and reload; the callbacks
    // hear it. The labels change on the next DoLocalize.
    bool ChangeLanguage(Language language);
    void LoadLanguageDictionary();
    void RegisterOnLanguageChangedCallback(std::function<void(Language)> callback);

    bool UseSystemLanguageForFirstLaunch = true;
    Language DefaultSupportLanguage = Language::ChineseSimplified;
    std::vector<Language> SupportLanguages;

    // Unescaped value, or false with the reason (a backslash at the end, an unknown escape).
    static bool Unescape(std::string_view value, std::string& out, std::string& error);

  private:
    friend class XmlLocalizationHelper;
    enum class AddResult { Added, Refused, BadEscape };
    AddResult Add(std::string_view key, std::string_view value, std::string& error);

    std::unordered_map<std::string, std::string> m_Dictionary;
    Language m_Language = Language::Unspecified;
    std::vector<Engine::Ref<StaticLocalizer>> m_LocalizationList;
    std::vector<std::function<void(Language)>> m_OnLanguageChanged;
    static inline std::optional<Language> s_LaunchLanguage;
};

// Parses one dictionary file for the registered localization component's language.
class XmlLocalizationHelper {
  public:
    static bool ParseDictionary(std::string_view text, std::string_view source = {});
};

}  // namespace QuorvelFramework::Runtime
