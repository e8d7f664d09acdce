#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "framework/core/EnumTraits.hpp"

namespace QuorvelFramework::Runtime {

// The languages the framework knows; the enumeration name is the folder name of a language's
// dictionaries and the XML "Language" attribute.
enum class Language : int32_t {
    Unspecified = 0,
    Afrikaans,
    Albanian,
    Arabic,
    Basque,
    Belarusian,
    Bulgarian,
    Catalan,
    ChineseSimplified,
    ChineseTraditional,
    ClassicalChinese,
    Cantonese,
    Croatian,
    Czech,
    Danish,
    Dutch,
    English,
    Estonian,
    Faroese,
    Finnish,
    French,
    Georgian,
    German,
    Greek,
    Hebrew,
    Hungarian,
    Icelandic,
    Indonesian,
    Italian,
    Japanese,
    Korean,
    Latvian,
    Lithuanian,
    Macedonian,
    Malayalam,
    Norwegian,
    Persian,
    Polish,
    PortugueseBrazil,
    PortuguesePortugal,
    Romanian,
    Russian,
    SerboCroatian,
    SerbianCyrillic,
    SerbianLatin,
    Slovak,
    Slovenian,
    Spanish,
    Swedish,
    Thai,
    Turkish,
    Ukrainian,
    Vietnamese
};

inline constexpr std::array<std::string_view, 53> kLanguageNames{"Unspecified",
                                                                 "Afrikaans",
                                                                 "Albanian",
                                                                 "Arabic",
                                                                 "Basque",
                                                                 "Belarusian",
                                                                 "Bulgarian",
                                                                 "Catalan",
                                                                 "ChineseSimplified",
                                                                 "ChineseTraditional",
                                                                 "ClassicalChinese",
                                                                 "Cantonese",
                                                                 "Croatian",
                                                                 "Czech",
                                                                 "Danish",
                                                                 "Dutch",
                                                                 "English",
                                                                 "Estonian",
                                                                 "Faroese",
                                                                 "Finnish",
                                                                 "French",
                                                                 "Georgian",
                                                                 "German",
                                                                 "Greek",
                                                                 "Hebrew",
                                                                 "Hungarian",
                                                                 "Icelandic",
                                                                 "Indonesian",
                                                                 "Italian",
                                                                 "Japanese",
                                                                 "Korean",
                                                                 "Latvian",
                                                                 "Lithuanian",
                                                                 "Macedonian",
                                                                 "Malayalam",
                                                                 "Norwegian",
                                                                 "Persian",
                                                                 "Polish",
                                                                 "PortugueseBrazil",
                                                                 "PortuguesePortugal",
                                                                 "Romanian",
                                                                 "Russian",
                                                                 "SerboCroatian",
                                                                 "SerbianCyrillic",
                                                                 "SerbianLatin",
                                                                 "Slovak",
                                                                 "Slovenian",
                                                                 "Spanish",
                                                                 "Swedish",
                                                                 "Thai",
                                                                 "Turkish",
                                                                 "Ukrainian",
                                                                 "Vietnamese"};

template <>
struct EnumTraits<Language> {
    static constexpr std::array<Language, 53> Values = [] {
        std::array<Language, 53> values{};
        for (std::size_t i = 0; i < values.size(); ++i) {
            values[i] = static_cast<Language>(i);
        }
        return values;
    }();
    static constexpr const std::array<std::string_view, 53>& Names = kLanguageNames;
};

// The enumeration name ("ChineseSimplified"); "" for a value outside the enumeration.
std::string_view LanguageName(Language language);
// The language of an enumeration name, exactly as written.
std::optional<Language> LanguageFromName(std::string_view name);

// The device's system language as the platform reports it: one of 43 values, mapped to a
// Language by the table of SystemLanguageToLanguage.
enum class PlatformLanguage : int32_t {
    Afrikaans = 0,
    Arabic,
    Basque,
    Belarusian,
    Bulgarian,
    Catalan,
    Chinese,
    Czech,
    Danish,
    Dutch,
    English,
    Estonian,
    Faroese,
    Finnish,
    French,
    German,
    Greek,
    Hebrew,
    Hungarian,
    Icelandic,
    Indonesian,
    Italian,
    Japanese,
    Korean,
    Latvian,
    Lithuanian,
    Norwegian,
    Polish,
    Portuguese,
    Romanian,
    Russian,
    SerboCroatian,
    Slovak,
    Slovenian,
    Spanish,
    Swedish,
    Thai,
    Turkish,
    Ukrainian,
    Vietnamese,
    ChineseSimplified,
    ChineseTraditional,
    Unknown
};

// The same-named language, except plain Chinese (ChineseSimplified), Portuguese
// (PortuguesePortugal) and Unknown or any value past it (Unspecified).
Language SystemLanguageToLanguage(PlatformLanguage platform);
// A desktop's system language from a POSIX locale name ("zh_CN.UTF-8", "en_US", "pt_BR"):
// Chinese for Taiwan, Hong Kong, Macao or the traditional script is ChineseTraditional, for the
// mainland, Singapore or the simplified script ChineseSimplified; "C", "POSIX" and unknown
// codes are Unknown.
PlatformLanguage PlatformLanguageFromLocale(std::string_view locale);
// The locale the environment gives the messages: LC_ALL, else LC_MESSAGES, else LANG.
std::string_view EnvironmentLocale();

}  // namespace QuorvelFramework::Runtime
