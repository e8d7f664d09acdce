/*
 * Turns the program's arguments into a CommandLine value, or into a one-line reason why they
 * cannot be used. ParseCommandLine walks the arguments once from left to right and compares each
 * with the known options; an option that needs a value takes the next argument through a shared
 * helper, checks it where there is a rule for it, and stores it in the result. The first bad value
 * or unknown option ends the walk and drops what was gathered so far. The one rule that spans two
 * options is tested after the walk, so that their order does not matter.
 */
#include "app/play/CommandLine.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>

#include "app/play/ScreenState.hpp"
#include "engine/core/FloatText.hpp"

namespace Skarden {

namespace {

// Reads an integer of type T with std::from_chars, which skips no leading white space, takes no
// plus sign and ignores the locale. The type sets the range: a minus sign fails for an unsigned T,
// and so does a value too large for T. Empty text fails as well.
template <class T>
bool ParseNumber(const std::string& text, T& out) {
    const char* end = text.data() + text.size();
    auto [pointer, code] = std::from_chars(text.data(), end, out);
    // Both tests are needed. For "90x" the conversion stops at the x without an error code, and
    // only the pointer, one short of the end, shows that something is left over. In that case
    // `out` already holds 90, so callers may use it only after a true result.
    return code == std::errc() && pointer == end;
}

// As a non-template with an exact match, this overload wins over the template whenever `out` is a
// float. Without it such calls would still compile wherever std::from_chars supports floats, and
// would quietly follow that function's rules instead of FloatText's.
bool ParseNumber(const std::string& text, float& out) {
    return Engine::FloatText::Parse(text, out);
}

}  // namespace

// The adjacent literals join into one constant string that lives as long as the program, so the
// caller must not free it. Defaults and accepted words are written out here a second time; nothing
// ties them to CommandLine or to the checks in ParseCommandLine, so a change there has to be
// repeated here.
const char* UsageText() {
    return "usage: skarden [options]\n"
           "  --headless         run without a window (also the fallback when there is no\n"
           "                     display)\n"
           "  --scene PATH       scene resource to start (default Scenes/Main)\n"
           "  --frames N         stop after N frames (default: 90 for the main scene, else\n"
           "                     run until the game quits)\n"
           "  --frame-rate F     frames per second (default: the scene's setting, 30);\n"
           "                     headless runs step 1/F seconds a frame without waiting,\n"
           "                     so the same run gives the same result\n"
           "  --real-time        headless, but paced by the wall clock\n"
           "  --fps              report the frames per second once a second (a log line\n"
           "                     and text in the window's corner)\n"
           "  --no-ui            do not draw the interface (it still works), to measure\n"
           "                     what drawing it costs\n"
           "  --debug-overlay    show the debug overlay (frame rate, version, error marker)\n"
           "                     and let F1 open the log console, in any build\n"
           "  --quality Q        the window's picture: auto (cheap on a software renderer,\n"
           "                     else as the settings say), full or cheap\n"
           "  --data-dir DIR     the player's data folder (default $SKARDEN_DATA_DIR,\n"
           "                     $XDG_DATA_HOME/skarden or ~/.local/share/skarden)\n"
           "  --content DIR      the content folder (default $SKARDEN_CONTENT_DIR or the\n"
           "                     source tree's content/)\n"
           "  --autoplay N       a built-in player plays N rounds through the input and\n"
           "                     prints one JSON line per round (headless)\n"
           "  --taps STYLE       how it taps: perfect, great, good, late, early or random\n"
           "                     (default random)\n"
           "  --hold S|full      seconds it holds after the jump, or full (default full)\n"
           "  --seed S           seed of the random numbers, so a run can be replayed\n"
           "  --buy WHAT         what the built-in player buys in the lobby while it can:\n"
           "                     n2o, propeller, offline, cheapest or none (default\n"
           "                     cheapest)\n"
           "  --no-upgrades      the same as --buy none\n"
           "  --language L       interface language: ChineseSimplified, ChineseTraditional,\n"
           "                     English, or a locale such as zh_TW or en (default: the\n"
           "                     system's, from LC_ALL, LC_MESSAGES or LANG)\n"
           "  --screenshot PATH  render --frames frames (default 1) in a hidden window and\n"
           "                     write the last one to PATH as a PNG\n"
           "  --state NAME       with --screenshot: the screen to show, opened after the\n"
           "                     first frames: lobby, result, offline, leaderboard,\n"
           "                     settings, garage or video (the result panel's Double\n"
           "                     pressed)\n"
           "  --safe-area PX     keep PX pixels free at the top of the screen, as under a\n"
           "                     phone's notch (default 0)\n"
           "  --ads SETTINGS     how the simulated ad network behaves, e.g.\n"
           "                     fill=0.8,latency=1.5,fail=0.1 (also close, length,\n"
           "                     rewards, seed), or a file holding that line\n"
           "  --channel NAME     run as built for a channel: AndroidDomestic (default),\n"
           "                     AndroidForeign, Vivo, Oppo, Mi, IOS or None\n"
           "  --replay FILE      play the round kept in a replay file (Save/Last.replay\n"
           "                     and Save/Best.replay in the data folder), in the window\n"
           "                     at its own pace or with --headless at once, and print\n"
           "                     its JSON line; the player's record is not touched;\n"
           "                     with --screenshot, the picture after --frames frames\n"
           "                     of its round (by default, after its end)\n"
           "  --check            with --replay: play it headless and exit 1 when the\n"
           "                     replayed distance is not the one in the file\n"
           "  --help             show this text\n"
           "  --version          show the program's version\n"
           "In a window the space key (or the left mouse button) taps and holds. In the\n"
           "lobby a click (or Enter, or space) away from its buttons starts a round; the\n"
           "buttons work with the mouse, the arrows and Enter, and have keys: N, P and O\n"
           "buy the nitrous, propeller and offline-earnings upgrades, G opens the garage,\n"
           "S the settings and R the ranking. Headless without --autoplay or --frames, the\n"
           "main scene plays one round with random taps. F1 (a controller's back button)\n"
           "opens the log console in a test build or with --debug-overlay.\n"
           "Exit status: 0 done, 1 failed, 2 usage error, 3 the saved record cannot be used\n"
           "safely (the save key is missing or malformed, or opens no copy of the record);\n"
           "nothing in the data folder was changed then.\n";
}

std::optional<CommandLine> ParseCommandLine(const std::vector<std::string>& arguments,
                                            std::string& error) {
    // Starts with the struct's defaults, which stand for each option that is not given. The
    // optional fields start empty, which lets the caller tell "not given" from a given value: an
    // absent --frames differs from --frames 0.
    CommandLine line;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Fetches the value that belongs to the current option. On a null result `error` is
        // already set, so the branches below just return nothing. The pointer refers into
        // `arguments` and needs no copy while parsing runs.
        auto value = [&](const char* name) -> const std::string* {
            if (i + 1 >= arguments.size()) {
                error = std::string(name) + " needs a value";
                return nullptr;
            }
            // Moving `i` here consumes the value: for "--frames 90" at the start, `i` goes from 0
            // to 1 and the loop's own step takes it to 2, so "90" is not looked at as an option.
            // The next argument is taken whatever it looks like, even when it starts with dashes.
            return &arguments[++i];
        };
        // Options are compared as whole, case-sensitive strings, so "--frames=90" matches no
        // branch and ends as an unknown option; a value has to be a separate argument.
        if (argument == "--headless") {
            line.headless = true;
        } else if (argument == "--help" || argument == "-h") {
            // Only sets a flag and lets the walk go on, so a mistake after --help is still
            // reported as an error.
            line.help = true;
        } else if (argument == "--version") {
            line.version = true;
        } else if (argument == "--no-upgrades") {
            // Writes the same field as --buy, so the later of the two wins: "--no-upgrades --buy
            // n2o" buys n2o.
            line.buy = "none";
        } else if (argument == "--state") {
            const std::string* text = value("--state");
            if (text == nullptr) {
                return std::nullopt;
            }
            // The valid names are asked for rather than listed here, so the check and the error
            // text both follow ScreenStateNames when a screen is added.
            const std::vector<std::string> names = ScreenStateNames();
            if (std::find(names.begin(), names.end(), *text) == names.end()) {
                std::string known;
                for (const std::string& name : names) {
                    // The separator goes in front of each name but the first, since `known` is
                    // empty only then; two names x and y give "x, y" with no trailing comma.
                    known += (known.empty() ? "" : ", ") + name;
                }
                error = "--state needs one of " + known + ", not '" + *text + "'";
                return std::nullopt;
            }
            line.state = *text;
        } else if (argument == "--buy") {
            const std::string* text = value("--buy");
            if (text == nullptr) {
                return std::nullopt;
            }
            // These words are spelled out three times: in this test, in the message below and in
            // UsageText. A new choice has to be added to all three, or it is refused or goes
            // unmentioned.
            if (*text != "n2o" && *text != "propeller" && *text != "offline" &&
                *text != "cheapest" && *text != "none") {
                error =
                    "--buy needs n2o, propeller, offline, cheapest or none, not '" + *text + "'";
                return std::nullopt;
            }
            line.buy = *text;
        } else if (argument == "--real-time") {
            line.realTime = true;
        } else if (argument == "--fps") {
            line.fps = true;
        } else if (argument == "--no-ui") {
            line.noUi = true;
        } else if (argument == "--debug-overlay") {
            line.debugOverlay = true;
        } else if (argument == "--quality") {
            const std::string* text = value("--quality");
            if (text == nullptr) {
                return std::nullopt;
            }
            // Checked here so that a misspelt word stops the program with a usage error instead of
            // travelling on as an unknown quality. "Full" with a capital is refused too.
            if (*text != "auto" && *text != "full" && *text != "cheap") {
                error = "--quality needs auto, full or cheap, not '" + *text + "'";
                return std::nullopt;
            }
            line.quality = *text;
        } else if (argument == "--scene") {
            const std::string* text = value("--scene");
            if (text == nullptr) {
                return std::nullopt;
            }
            // Kept as plain text; whether such a scene exists shows only when it is loaded.
            line.scene = *text;
        } else if (argument == "--frames") {
            const std::string* text = value("--frames");
            if (text == nullptr) {
                return std::nullopt;
            }
            // A plain variable is needed because ParseNumber fills a reference to a number, not an
            // optional. The field is set only after success. Zero is accepted, and "-1" fails
            // because the type is unsigned.
            uint64_t frames = 0;
            if (!ParseNumber(*text, frames)) {
                error = "--frames needs a whole number, not '" + *text + "'";
                return std::nullopt;
            }
            line.frames = frames;
        } else if (argument == "--frame-rate") {
            const std::string* text = value("--frame-rate");
            if (text == nullptr) {
                return std::nullopt;
            }
            int frameRate = 0;
            // The range is tested only after a successful parse, so the zero set above is not
            // mistaken for input. Both ends are allowed: 1 and 1000 pass, 0 and 1001 do not. The
            // lower bound also keeps a step of 1/F seconds from dividing by zero.
            if (!ParseNumber(*text, frameRate) || frameRate < 1 || frameRate > 1000) {
                error = "--frame-rate needs a whole number from 1 to 1000, not '" + *text + "'";
                return std::nullopt;
            }
            line.frameRate = frameRate;
        } else if (argument == "--autoplay") {
            const std::string* text = value("--autoplay");
            if (text == nullptr) {
                return std::nullopt;
            }
            int rounds = 0;
            // The type is signed, so "-3" parses well and it is the comparison that refuses it,
            // along with 0.
            if (!ParseNumber(*text, rounds) || rounds < 1) {
                error = "--autoplay needs a number of rounds of at least 1, not '" + *text + "'";
                return std::nullopt;
            }
            line.autoplay = rounds;
        } else if (argument == "--language") {
            const std::string* text = value("--language");
            if (text == nullptr) {
                return std::nullopt;
            }
            using namespace QuorvelFramework::Runtime;
            // Two readings are tried in order. A language name such as English is looked up first;
            // text that is no such name is then read as a locale, as with zh_TW.
            std::optional<Language> language = LanguageFromName(*text);
            if (!language) {
                language = SystemLanguageToLanguage(PlatformLanguageFromLocale(*text));
            }
            // `language` holds a value on both paths by now, so it can be dereferenced. The locale
            // path reports text it cannot place as Unspecified rather than as an empty optional,
            // which is why this value is the one to test.
            if (*language == Language::Unspecified) {
                error =
                    "--language needs a language name such as English or a locale such as "
                    "zh_CN, not '" +
                    *text + "'";
                return std::nullopt;
            }
            line.language = language;
        } else if (argument == "--taps") {
            const std::string* text = value("--taps");
            if (text == nullptr) {
                return std::nullopt;
            }
            // The style is stored as text, so this test is what limits `taps` to the six known
            // words; as with --buy, the message and UsageText repeat the list.
            if (*text != "perfect" && *text != "great" && *text != "good" && *text != "late" &&
                *text != "early" && *text != "random") {
                error =
                    "--taps needs perfect, great, good, late, early or random, not '" + *text + "'";
                return std::nullopt;
            }
            line.taps = *text;
        } else if (argument == "--hold") {
            const std::string* text = value("--hold");
            if (text == nullptr) {
                return std::nullopt;
            }
            // "full" is a word, not a number, so it must be caught before the parse. It stores
            // nothing, because an empty `holdSeconds` is what stands for holding until the fuel is
            // gone.
            if (*text != "full") {
                float seconds = 0.0f;
                // Written as !(seconds >= 0) and not as seconds < 0, because each comparison with
                // a NaN is false: the negated form refuses a NaN, the shorter one would let it
                // through. 0 and 3600 themselves are accepted.
                if (!ParseNumber(*text, seconds) || !(seconds >= 0.0f) || seconds > 3600.0f) {
                    error = "--hold needs seconds from 0 to 3600 or full, not '" + *text + "'";
                    return std::nullopt;
                }
                line.holdSeconds = seconds;
            }
        } else if (argument == "--seed") {
            const std::string* text = value("--seed");
            if (text == nullptr) {
                return std::nullopt;
            }
            // The 32-bit type does the range check: 4294967295 fits, while 4294967296 makes the
            // parse fail, so no comparison is needed. A wider type here would need one.
            uint32_t seed = 0;
            if (!ParseNumber(*text, seed)) {
                error = "--seed needs a whole number from 0 to 4294967295, not '" + *text + "'";
                return std::nullopt;
            }
            line.seed = seed;
        } else if (argument == "--data-dir") {
            const std::string* text = value("--data-dir");
            if (text == nullptr) {
                return std::nullopt;
            }
            // Only records the path; nothing is created or looked up while parsing, so a bad
            // folder is not a usage error.
            line.dataDir = *text;
        } else if (argument == "--screenshot") {
            const std::string* text = value("--screenshot");
            if (text == nullptr) {
                return std::nullopt;
            }
            line.screenshot = *text;
        } else if (argument == "--safe-area") {
            const std::string* text = value("--safe-area");
            if (text == nullptr) {
                return std::nullopt;
            }
            float pixels = 0.0f;
            // The same NaN-proof form as for --hold, with both 0 and 4096 allowed.
            if (!ParseNumber(*text, pixels) || !(pixels >= 0.0f) || pixels > 4096.0f) {
                error = "--safe-area needs pixels from 0 to 4096, not '" + *text + "'";
                return std::nullopt;
            }
            line.safeArea = pixels;
        } else if (argument == "--ads") {
            const std::string* text = value("--ads");
            if (text == nullptr) {
                return std::nullopt;
            }
            // Starts as the argument itself and is replaced by a file's first line when the
            // argument names a regular file, so a file with a matching name takes precedence over
            // reading the text as settings.
            std::string settings = *text;
            std::error_code missing;
            // The overload with an error code returns false instead of throwing when the path
            // cannot be examined, which is the normal case for text such as "fill=0.8,fail=0.1".
            // The code itself is not needed.
            if (std::filesystem::is_regular_file(*text, missing)) {
                std::ifstream file(*text);
                std::getline(file, settings);
                // Drops white space at the end of the line, such as the carriage return that
                // std::getline leaves from a file with Windows line ends. The empty test must come
                // first, since back() on an empty string is undefined; the cast is needed because
                // std::isspace must not be given a negative char.
                while (!settings.empty() &&
                       std::isspace(static_cast<unsigned char>(settings.back()))) {
                    settings.pop_back();
                }
            }
            std::string reason;
            // The settings have their own parser, which explains a failure in `reason`; the
            // option's name is put in front of it below, so the user sees which argument is meant.
            line.ads = Engine::Ads::NetworkSettings::Parse(settings, reason);
            if (!line.ads) {
                error = "--ads: " + reason;
                return std::nullopt;
            }
        } else if (argument == "--channel") {
            const std::string* text = value("--channel");
            if (text == nullptr) {
                return std::nullopt;
            }
            using Traits = QuorvelFramework::Runtime::EnumTraits<MarketPlatform>;
            // Names and Values are parallel arrays, so the index of a matching name also picks its
            // enum value. The match is exact: "Vivo" is found, "vivo" is not.
            for (std::size_t at = 0; at < Traits::Names.size(); ++at) {
                if (Traits::Names[at] == *text) {
                    line.channel = Traits::Values[at];
                }
            }
            if (!line.channel) {
                error =
                    "--channel needs None, IOS, AndroidDomestic, Vivo, Oppo, AndroidForeign or "
                    "Mi, not '" +
                    *text + "'";
                return std::nullopt;
            }
        } else if (argument == "--content") {
            const std::string* text = value("--content");
            if (text == nullptr) {
                return std::nullopt;
            }
            line.contentDir = *text;
        } else if (argument == "--replay") {
            const std::string* text = value("--replay");
            if (text == nullptr) {
                return std::nullopt;
            }
            line.replay = *text;
        } else if (argument == "--check") {
            line.check = true;
        } else {
            // Also reached by a stray word without dashes, as the program takes no positional
            // arguments.
            error = "unknown option '" + argument + "'";
            return std::nullopt;
        }
    }
    // Tested after the loop because --check may come before --replay; inside the loop "--check
    // --replay FILE" would be refused although it is complete.
    if (line.check && !line.replay) {
        error = "--check needs --replay FILE";
        return std::nullopt;
    }
    return line;
}

}  // namespace Skarden
