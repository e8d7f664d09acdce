/*
 * Holds the current language's texts in memory and hands them out by key. Picking a language, at
 * launch or on a later switch, stores it first and then reloads the dictionary files, because both
 * the folder and the Dictionary elements that are read depend on the stored language. Each file's
 * text goes through XmlLocalizationHelper, which lets LocalizationXml read the pairs and passes
 * them one by one to Add, where keys are checked and backslash escapes resolved. Lookups read that
 * same map, and registered labels are asked to relabel themselves by DoLocalize.
 */
#include "framework/services/LocalizationComponent.hpp"

#include <algorithm>

#include "engine/assets/Assets.hpp"
#include "engine/scene/SceneObject.hpp"
#include "framework/core/Game.hpp"
#include "framework/core/Log.hpp"
#include "framework/core/UtilityMD5.hpp"
#include "framework/services/LocalizationXml.hpp"
#include "framework/services/StaticLocalizer.hpp"

namespace QuorvelFramework::Runtime {

namespace {

// The name is the last part of the asset path; the warning name is logged right after the language
// name when that file is not found.
struct DictionaryFile {
    std::string_view name;
    std::string_view warningName;
};
// Loaded in this order into one map, so a key already taken by an earlier file is refused when a
// later one brings it again.
constexpr DictionaryFile kFiles[] = {{"StaticDictionary", "Static本地化文本"},
                                     {"ScriptDictionary", "Script本地化文本"},
                                     {"DataDictionary", "Data本地化文本"}};

// The value 0 to 15 of a hexadecimal digit in either case, or -1 for other characters, which
// callers use as the sign to stop.
int HexDigit(char c) {
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                  : -1;
}

// Appends one code point as one to four UTF-8 bytes. U+4E2D, for example, takes the three-byte
// branch and becomes E4 B8 AD.
void AppendUtf8(std::string& out, char32_t c) {
    if (c >= 0xD800 && c <= 0xDFFF) {
        // A lone surrogate is no character.
        c = 0xFFFD;
    }
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Tells letters, digits and the underscore from punctuation: after a backslash, an unknown one of
// these is an error while punctuation stands for itself.
bool IsWordCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

const Engine::FieldList<LocalizationComponent>& LocalizationComponent::Fields() {
    static const auto fields =
        Engine::FieldList<LocalizationComponent>()
            .Field("UseSystemLanguageForFirstLaunch",
                   &LocalizationComponent::UseSystemLanguageForFirstLaunch)
            .Field("DefaultSupportLanguage", &LocalizationComponent::DefaultSupportLanguage)
            .Field("SupportLanguages", &LocalizationComponent::SupportLanguages);
    return fields;
}

// A locale that maps to no known language ends as Unspecified, which then counts as unsupported
// unless SupportLanguages lists it.
Language LocalizationComponent::SystemLanguage() const {
    return SystemLanguageToLanguage(PlatformLanguageFromLocale(EnvironmentLocale()));
}

// The order is launch language, stored language, system language, default, and the first three
// must be in SupportLanguages. With SupportLanguages {8, 9, 16} and default 8, a stored "English"
// (16) wins over a system language of ChineseTraditional (9); a stored "French" is warned about
// and the system's 9 is taken. The default is used without being checked against the list.
void LocalizationComponent::SetUpLanguage(std::string_view storedLanguage) {
    auto supports = [&](Language language) {
        return std::find(SupportLanguages.begin(), SupportLanguages.end(), language) !=
               SupportLanguages.end();
    };
    Language chosen = DefaultSupportLanguage;
    if (s_LaunchLanguage && supports(*s_LaunchLanguage)) {
        chosen = *s_LaunchLanguage;
    } else {
        if (s_LaunchLanguage) {
            Log::Error("The language '{0}' asked for at start is not supported; choosing as usual.",
                       LanguageName(*s_LaunchLanguage));
        }
        // An empty name means nothing was stored, so it skips the lookup and causes no warning
        // below.
        const std::optional<Language> stored =
            storedLanguage.empty() ? std::nullopt : LanguageFromName(storedLanguage);
        if (!storedLanguage.empty() && !(stored && supports(*stored))) {
            Log::Warning("The stored language '{0}' is not supported; choosing as usual.",
                         storedLanguage);
        }
        const Language system = SystemLanguage();
        if (stored && supports(*stored)) {
            chosen = *stored;
        } else if (supports(system) && UseSystemLanguageForFirstLaunch) {
            chosen = system;
        }
    }
    // Must come before the loading, which builds its paths from the stored language.
    SetLanguage(chosen);
    Log::Info("Init language settings complete, current language is '{0}'.", LanguageName(chosen));
    LoadLanguageDictionary();
    // Labels made with the scene registered before the language was known.
    DoLocalize();
}

void LocalizationComponent::SetLanguage(Language language) {
    if (language == Language::Unspecified) {
        Log::Error("Language is invalid.");
    }
    m_Language = language;
}

// Works byte by byte on UTF-8 text; this cannot split a character, since no byte of a multi-byte
// sequence equals a backslash. On failure the output holds what was converted up to the bad
// escape.
bool LocalizationComponent::Unescape(std::string_view value, std::string& out, std::string& error) {
    out.clear();
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\') {
            out += value[i];
            continue;
        }
        if (i + 1 >= value.size()) {
            error = "a backslash at the end of the text";
            return false;
        }
        const char c = value[++i];
        // Reads exactly the given number of hex digits after the escape letter at position i. The
        // position moves only once all of them are valid, and the loop's own increment then steps
        // past the last digit.
        auto hex = [&](std::size_t digits) -> bool {
            char32_t code = 0;
            for (std::size_t d = 1; d <= digits; ++d) {
                const int digit = i + d < value.size() ? HexDigit(value[i + d]) : -1;
                if (digit < 0) {
                    return false;
                }
                code = code * 16 + static_cast<char32_t>(digit);
            }
            i += digits;
            // The number is a code point and not a raw byte: \xE9 yields U+00E9, written as the
            // two bytes C3 A9.
            AppendUtf8(out, code);
            return true;
        };
        switch (c) {
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case 'a':
                out += '\a';
                break;
            case 'b':
                out += '\b';
                break;
            case 'f':
                out += '\f';
                break;
            case 'v':
                out += '\v';
                break;
            case 'e':
                out += '\x1B';
                break;
            case 'x':
                if (!hex(2)) {
                    error = "an incomplete \\x escape";
                    return false;
                }
                break;
            case 'u':
                if (!hex(4)) {
                    error = "an incomplete \\u escape";
                    return false;
                }
                break;
            default:
                if (c >= '0' && c <= '7') {
                    // Up to three octal digits.
                    char32_t code = static_cast<char32_t>(c - '0');
                    // Takes at most two more digits and stops at the first that is not octal. For
                    // \101 the code goes 1, 8, 65, which is "A".
                    for (int d = 0; d < 2 && i + 1 < value.size() && value[i + 1] >= '0' &&
                                    value[i + 1] <= '7';
                         ++d) {
                        code = code * 8 + static_cast<char32_t>(value[++i] - '0');
                    }
                    // Three octal digits can reach 511, so only the low eight bits are kept: \777
                    // gives 255.
                    AppendUtf8(out, code & 0xFF);
                } else if (IsWordCharacter(c)) {
                    error = std::string("an unrecognised escape sequence \\") + c;
                    return false;
                } else {
                    // Escaped punctuation loses its backslash, which is how a quote or a backslash
                    // itself is written.
                    out += c;
                }
        }
    }
    return true;
}

// The key is checked before the value, so a duplicate is refused without its escapes being looked
// at. The error text is written only for BadEscape; callers must word a refusal themselves.
LocalizationComponent::AddResult LocalizationComponent::Add(std::string_view key,
                                                            std::string_view value,
                                                            std::string& error) {
    if (HasRawString(key)) {
        return AddResult::Refused;
    }
    // The plain copy is already the result when the value has no backslash; otherwise Unescape
    // clears it and fills it anew.
    std::string stored(value);
    if (value.find('\\') != std::string_view::npos && !Unescape(value, stored, error)) {
        return AddResult::BadEscape;
    }
    m_Dictionary.emplace(std::string(key), std::move(stored));
    return AddResult::Added;
}

bool LocalizationComponent::AddRawString(std::string_view key, std::string_view value) {
    std::string error;
    switch (Add(key, value, error)) {
        case AddResult::Added:
            return true;
        case AddResult::BadEscape:
            Log::Warning("Can not add raw string with key '{0}': {1}.", key, error);
            return false;
        case AddResult::Refused:
            return false;
    }
    return false;
}

bool LocalizationComponent::HasRawString(std::string_view key) const {
    if (key.empty()) {
        Log::Error("Key is invalid.");
        return true;
    }
    return m_Dictionary.contains(std::string(key));
}

bool LocalizationComponent::ParseDictionary(std::string_view text, std::string_view source) {
    return XmlLocalizationHelper::ParseDictionary(text, source);
}

// Returns a copy, so the text stays valid after a language change clears the map.
std::string LocalizationComponent::GetString(std::string_view key) const {
    if (auto found = m_Dictionary.find(std::string(key)); found != m_Dictionary.end()) {
        return found->second;
    }
    std::string missing = "<NoKey>" + std::string(key);
    Log::Warning(missing);
    return missing;
}

// The lookup uses the MD5 of the source text, but a miss returns the readable source text; the
// hash goes only to the log, where it helps find the absent entry.
std::string LocalizationComponent::GetScriptString(std::string_view sourceText) const {
    const std::string key = Utility::MD5::Encrypt(sourceText);
    if (auto found = m_Dictionary.find(key); found != m_Dictionary.end()) {
        return found->second;
    }
    std::string missing = "<NoKey>" + std::string(sourceText);
    Log::Warning(missing + key);
    return missing;
}

// Ignores null and a localizer already in the list, so each is relabelled once per pass.
void LocalizationComponent::AppendToLocalizationCollection(StaticLocalizer* localizer) {
    const Engine::Ref<StaticLocalizer> held(localizer);
    if (localizer != nullptr && std::find(m_LocalizationList.begin(), m_LocalizationList.end(),
                                          held) == m_LocalizationList.end()) {
        m_LocalizationList.push_back(held);
    }
}

void LocalizationComponent::DoLocalize() {
    std::erase_if(m_LocalizationList, [](const Engine::Ref<StaticLocalizer>& localizer) {
        return localizer.Get() == nullptr || localizer.Get()->Owner().IsDestroyed();
    });
    // Walks by index so that a localizer registering another during the pass cannot invalidate the
    // loop; the newcomer lands behind the current position and is not visited. The reference is
    // read again because relabelling one may affect those still to come.
    for (std::size_t i = m_LocalizationList.size(); i-- > 0;) {
        if (StaticLocalizer* localizer = m_LocalizationList[i].Get()) {
            localizer->DoLocalize();
        }
    }
}

// A refusal returns before anything changes, leaving language, texts and callbacks untouched.
bool LocalizationComponent::ChangeLanguage(Language language) {
    if (language == m_Language) {
        Log::Error("当前已是该语言");
        return false;
    }
    if (std::find(SupportLanguages.begin(), SupportLanguages.end(), language) ==
        SupportLanguages.end()) {
        Log::Error("当前并不支持该语言，若要支持，将语言加入SupportLanguages List中");
        return false;
    }
    SetLanguage(language);
    // Reloaded before the callbacks run, so they already read texts of the new language.
    LoadLanguageDictionary();
    // Iterates over a copy, because a callback may register another one and make the member vector
    // reallocate.
    const auto callbacks = m_OnLanguageChanged;
    for (const auto& callback : callbacks) {
        callback(language);
    }
    return true;
}

void LocalizationComponent::LoadLanguageDictionary() {
    // Without this the old language's entries would stay and make Add refuse the same keys of the
    // new one.
    m_Dictionary.clear();
    const std::string language(LanguageName(m_Language));
    for (const DictionaryFile& file : kFiles) {
        const std::string path = "Localization/" + language + "/" + std::string(file.name);
        std::optional<std::string> text;
        if (Engine::Assets::Exists(path)) {
            text = Engine::Assets::LoadText(path);
        }
        if (!text) {
            // An absent file costs only its own texts; the remaining files are still loaded.
            Log::Warning("没有找到" + language + std::string(file.warningName));
            continue;
        }
        XmlLocalizationHelper::ParseDictionary(*text, path);
    }
}

void LocalizationComponent::RegisterOnLanguageChangedCallback(
    std::function<void(Language)> callback) {
    m_OnLanguageChanged.push_back(std::move(callback));
}

// The pairs go to the component registered with Game, whose current language also selects the
// Dictionary elements to read.
bool XmlLocalizationHelper::ParseDictionary(std::string_view text, std::string_view source) {
    auto* localization = Game::GetComponent<LocalizationComponent>();
    if (localization == nullptr) {
        Log::Error("No LocalizationComponent is registered to take the dictionary {0}.", source);
        return false;
    }
    auto fail = [&](const std::string& reason) {
        const std::string where = source.empty() ? reason : std::string(source) + ": " + reason;
        Log::Warning("Can not parse dictionary '{0}' with exception '{1}'.", text,
                     where + "\n" + "at XmlLocalizationHelper.ParseDictionary");
        return false;
    };
    LocalizationXml xml(localization->GetLanguage());
    std::string error;
    const bool parsed = xml.ParseLocalizationXml(text, error);
    // Runs even when parsing failed, so pairs read before the faulty element are still added; the
    // parse error is reported at the end.
    for (const auto& [key, value] : xml.KeyValue()) {
        switch (localization->Add(key, value, error)) {
            case LocalizationComponent::AddResult::Added:
                continue;
            case LocalizationComponent::AddResult::Refused:
                Log::Warning(
                    "Can not add raw string with key '{0}' which may be invalid or duplicate.",
                    key);
                // The first refused key ends this file: pairs before it stay in the map, those
                // after it are not added.
                return false;
            case LocalizationComponent::AddResult::BadEscape:
                return fail("key '" + key + "': " + error);
        }
    }
    return parsed ? true : fail(error);
}

}  // namespace QuorvelFramework::Runtime
