/*
 * Translates between language values, their names, platform languages and locale strings. To find
 * the user's language, the steps chain: EnvironmentLocale yields a locale,
 * PlatformLanguageFromLocale reduces it to a platform language, and SystemLanguageToLanguage turns
 * that into a Language. Unrecognised input ends in an empty view, an empty optional, Unknown or
 * Unspecified instead of an error, so callers test for those. Names and the platform table are
 * indexed by enum value, so their order has to follow the enums.
 */
#include "framework/services/Language.hpp"

#include <cstdlib>

namespace QuorvelFramework::Runtime {

std::string_view LanguageName(Language language) {
    // A negative value turns into a huge index here and so fails the same bound check as one past
    // the end.
    const auto index = static_cast<std::size_t>(language);
    return index < kLanguageNames.size() ? kLanguageNames[index] : std::string_view{};
}

std::optional<Language> LanguageFromName(std::string_view name) {
    for (std::size_t i = 0; i < kLanguageNames.size(); ++i) {
        // The match is exact, including case, and the position found is itself the enum value, the
        // reverse of LanguageName.
        if (kLanguageNames[i] == name) {
            return static_cast<Language>(i);
        }
    }
    return std::nullopt;
}

Language SystemLanguageToLanguage(PlatformLanguage platform) {
    using L = Language;
    // The position in this table is the numeric value of the PlatformLanguage, so inserting or
    // moving an entry shifts the result for those after it. ChineseSimplified stands twice, at
    // indexes 6 and 40, because more than one platform value leads to it; index 42, the last,
    // gives Unspecified.
    static constexpr std::array<Language, 43> kTable{L::Afrikaans,
                                                     L::Arabic,
                                                     L::Basque,
                                                     L::Belarusian,
                                                     L::Bulgarian,
                                                     L::Catalan,
                                                     L::ChineseSimplified,
                                                     L::Czech,
                                                     L::Danish,
                                                     L::Dutch,
                                                     L::English,
                                                     L::Estonian,
                                                     L::Faroese,
                                                     L::Finnish,
                                                     L::French,
                                                     L::German,
                                                     L::Greek,
                                                     L::Hebrew,
                                                     L::Hungarian,
                                                     L::Icelandic,
                                                     L::Indonesian,
                                                     L::Italian,
                                                     L::Japanese,
                                                     L::Korean,
                                                     L::Latvian,
                                                     L::Lithuanian,
                                                     L::Norwegian,
                                                     L::Polish,
                                                     L::PortuguesePortugal,
                                                     L::Romanian,
                                                     L::Russian,
                                                     L::SerboCroatian,
                                                     L::Slovak,
                                                     L::Slovenian,
                                                     L::Spanish,
                                                     L::Swedish,
                                                     L::Thai,
                                                     L::Turkish,
                                                     L::Ukrainian,
                                                     L::Vietnamese,
                                                     L::ChineseSimplified,
                                                     L::ChineseTraditional,
                                                     L::Unspecified};
    const auto index = static_cast<std::size_t>(platform);
    return index < kTable.size() ? kTable[index] : Language::Unspecified;
}

PlatformLanguage PlatformLanguageFromLocale(std::string_view locale) {
    using P = PlatformLanguage;
    // "ll_CC.codeset@modifier": the language code, then the country or script.
    const std::size_t end = locale.find_first_of("_-.@");
    // "en_US.UTF-8" splits into the code "en" and the rest "US.UTF-8". Without a separator the
    // whole string is the code.
    const std::string_view code = locale.substr(0, end);
    // The npos case needs its own branch: npos + 1 wraps to 0, and the rest would then be the
    // whole locale again.
    const std::string_view rest = end == std::string_view::npos ? "" : locale.substr(end + 1);
    // Chinese is the one language whose country or script decides the result. For the others the
    // rest is ignored, so "pt_BR" and "pt_PT" both give Portuguese.
    if (code == "zh") {
        for (std::string_view traditional : {"TW", "HK", "MO", "Hant"}) {
            // A prefix test, since a codeset or country may follow: "TW.UTF-8" and "Hant-HK" both
            // match. For "zh-Hans-HK" the rest starts with the script, so HK does not make it
            // traditional.
            if (rest.starts_with(traditional)) {
                return P::ChineseTraditional;
            }
        }
        for (std::string_view simplified : {"CN", "SG", "Hans"}) {
            if (rest.starts_with(simplified)) {
                return P::ChineseSimplified;
            }
        }
        // Reached by a plain "zh", or by a country or script in neither list.
        return P::Chinese;
    }
    struct Code {
        std::string_view code;
        PlatformLanguage language;
    };
    // Three codes, "nb", "nn" and "no", share Norwegian. Codes are compared whole and in
    // lowercase, so "EN" finds nothing.
    static constexpr Code kCodes[] = {
        {"af", P::Afrikaans},  {"ar", P::Arabic},     {"eu", P::Basque},
        {"be", P::Belarusian}, {"bg", P::Bulgarian},  {"ca", P::Catalan},
        {"cs", P::Czech},      {"da", P::Danish},     {"nl", P::Dutch},
        {"en", P::English},    {"et", P::Estonian},   {"fo", P::Faroese},
        {"fi", P::Finnish},    {"fr", P::French},     {"de", P::German},
        {"el", P::Greek},      {"he", P::Hebrew},     {"hu", P::Hungarian},
        {"is", P::Icelandic},  {"id", P::Indonesian}, {"it", P::Italian},
        {"ja", P::Japanese},   {"ko", P::Korean},     {"lv", P::Latvian},
        {"lt", P::Lithuanian}, {"nb", P::Norwegian},  {"nn", P::Norwegian},
        {"no", P::Norwegian},  {"pl", P::Polish},     {"pt", P::Portuguese},
        {"ro", P::Romanian},   {"ru", P::Russian},    {"sh", P::SerboCroatian},
        {"sk", P::Slovak},     {"sl", P::Slovenian},  {"es", P::Spanish},
        {"sv", P::Swedish},    {"th", P::Thai},       {"tr", P::Turkish},
        {"uk", P::Ukrainian},  {"vi", P::Vietnamese}};
    for (const Code& known : kCodes) {
        if (known.code == code) {
            return known.language;
        }
    }
    // The "C" and "POSIX" locales end here, as does an empty locale.
    return P::Unknown;
}

// The view points into the environment's own storage, so copy it if the variable may be changed
// while it is in use.
std::string_view EnvironmentLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        // A variable that is set but empty counts as unset and the next one is tried. LC_ALL comes
        // first because it overrides the other two.
        if (const char* value = std::getenv(name); value != nullptr && value[0] != '\0') {
            return value;
        }
    }
    return {};
}

}  // namespace QuorvelFramework::Runtime
