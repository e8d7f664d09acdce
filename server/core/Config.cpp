/*
 * Turns the program's arguments into a configuration in two stages. ParseCommandLine checks only
 * the form of each option and touches no files, so a usage mistake shows up before anything is
 * opened; options left out keep the values ServerConfig starts with. Resolve then replaces the
 * empty entries with real paths, loads the id key and decides whether replays are verified.
 * Mistakes in the arguments surface as UsageError, which the caller can tell apart from the
 * failures of the second stage.
 */
#include "server/core/Config.hpp"

#include <charconv>
#include <chrono>
#include <cstdint>
#include <optional>

#include "engine/platform/DataFolder.hpp"
#include "server/core/IdHasher.hpp"

namespace SkardenServer {

// The defaults quoted here are plain text, not read from the code: the ports 8080 and 8081, for
// instance, also stand in ServerConfig, and a change to one has to be made in the other.
const char* const UsageText =
    "usage: skarden-server [--listen HOST:PORT] [--log-listen HOST:PORT]\n"
    "                      [--store sqlite:PATH | --store redis://HOST:PORT]\n"
    "                      [--upload-dir DIR] [--id-key-file FILE] [--verify]\n"
    "\n"
    "  --listen HOST:PORT      game server address (default 127.0.0.1:8080)\n"
    "  --log-listen HOST:PORT  feedback server address (default 127.0.0.1:8081)\n"
    "  --store STORE           sqlite:PATH (default sqlite:DATA/server.sqlite) or\n"
    "                          redis://HOST:PORT, which several servers may share\n"
    "  --upload-dir DIR        where feedback uploads are kept (default DATA/uploads)\n"
    "  --id-key-file FILE      key of the ranking's opaque player ids; default: the variable\n"
    "                          SKARDEN_SERVER_ID_KEY, else DATA/server-id.key, made on first "
    "start\n"
    "\n"
    "  connection limits of both servers:\n"
    "  --listen-backlog N      connections queued before they are accepted (default 4096)\n"
    "  --keep-alive-requests N requests on one connection before it closes (default 1000)\n"
    "  --keep-alive-timeout S  seconds a connection may wait for its next request (default 5)\n"
    "  --header-timeout S      seconds for a request's whole header (default 10)\n"
    "  --body-timeout S        seconds for a request's whole body (default 60)\n"
    "  --max-connections N     connections open at once (default 20000)\n"
    "  --max-connections-per-address N\n"
    "                          connections open at once from one address (default 256)\n"
    "  --workers N             threads answering requests, per server (default 32)\n"
    "  --event-threads N       threads holding the connections, per server (default: half\n"
    "                          the cores, 1 to 4)\n"
    "\n"
    "  a leaderboard that checks its bests:\n"
    "  --verify                rank a new best only when the replay it carries plays its round\n"
    "                          to its distance (replays of this server's game version only)\n"
    "  --verify-game PATH      the game program that plays them (default: the one built\n"
    "                          beside this server)\n"
    "  --verify-workers N      replays played at once (default 2)\n"
    "  --verify-timeout S      seconds one replay may play (default 60)\n"
    "\n"
    "  --help                  show this text\n"
    "  --version               show the program's version\n"
    "\n"
    "DATA is $SKARDEN_DATA_DIR, else $XDG_DATA_HOME/skarden, else ~/.local/share/skarden.\n";

// Splits at the last colon, so a host may contain colons itself: "[::1]:8080" gives the host
// "[::1]", brackets included, and the port 8080. An empty host is refused; the host is not looked
// up or checked further.
ListenAddress ParseListenAddress(std::string_view text) {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0) {
        throw UsageError("address \"" + std::string(text) + "\" is not HOST:PORT");
    }
    const std::string_view digits = text.substr(colon + 1);
    int port = -1;
    const auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    // from_chars stops at the first character that is no digit, so the end pointer must be
    // compared too: "80x" would otherwise pass as 80. "99999" parses but fails the range check.
    if (digits.empty() || parsed.ec != std::errc() || parsed.ptr != digits.data() + digits.size() ||
        port < 0 || port > 65535) {
        throw UsageError("address \"" + std::string(text) + "\" has no port from 0 to 65535");
    }
    return {std::string(text.substr(0, colon)), port};
}

// Handles one option per turn of the loop, written either as "--name value" or "--name=value".
// When an option is repeated, the last one wins.
ServerConfig ParseCommandLine(const std::vector<std::string>& arguments) {
    ServerConfig config;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string option = arguments[i];
        std::optional<std::string> value;
        // Only the first equals sign splits, so "--store=sqlite:a=b" keeps "sqlite:a=b" as its
        // value.
        if (const std::size_t equals = option.find('=');
            option.starts_with("--") && equals != std::string::npos) {
            value = option.substr(equals + 1);
            option.resize(equals);
        }
        // Parsing goes on after these, so a wrong argument later in the line still throws instead
        // of showing the help or the version.
        if (option == "--help" || option == "-h" || option == "--version") {
            (option == "--version" ? config.version : config.help) = true;
            continue;
        }
        // Returns the attached value or else steps i on to the next argument and uses that one up.
        // Call it at most once per option, or a second call would swallow the following option.
        const auto take = [&]() -> std::string {
            if (value) {
                return *value;
            }
            if (i + 1 >= arguments.size()) {
                throw UsageError(option + " needs a value");
            }
            return arguments[++i];
        };
        // "--store=" attaches an empty value, which take accepts. An empty entry would later read
        // as "use the default" in Resolve, so it is refused here.
        const auto nonEmpty = [&](std::string text) {
            if (text.empty()) {
                throw UsageError(option + " needs a value");
            }
            return text;
        };
        // Puts the option's name in front of the parser's message, which knows only the address,
        // so the user sees which of the two listeners is meant.
        const auto address = [&] {
            try {
                return ParseListenAddress(take());
            } catch (const UsageError& error) {
                throw UsageError(option + ": " + error.what());
            }
        };
        // A whole number from 1 up to the bound.
        const auto count = [&](std::uint64_t bound) {
            const std::string text = take();
            std::uint64_t number = 0;
            const auto parsed = std::from_chars(text.data(), text.data() + text.size(), number);
            // Parsing into an unsigned type refuses a minus sign, and a number too big for 64 bits
            // comes back as an error code. Zero is refused as well, so none of these limits can be
            // set to 0.
            if (text.empty() || parsed.ec != std::errc() ||
                parsed.ptr != text.data() + text.size() || number < 1 || number > bound) {
                throw UsageError(option + " \"" + text + "\" is not a whole number from 1 to " +
                                 std::to_string(bound));
            }
            return number;
        };
        // Takes whole seconds up to 86400, which is 24 hours, and stores milliseconds: "5" becomes
        // 5000.
        const auto seconds = [&] { return std::chrono::milliseconds(count(86400) * 1000); };
        if (option == "--listen-backlog") {
            // The bound of 65535 keeps the number within an int.
            config.http.listenBacklog = static_cast<int>(count(65535));
        } else if (option == "--keep-alive-requests") {
            config.http.keepAliveRequests = count(1'000'000'000);
        } else if (option == "--keep-alive-timeout") {
            config.http.keepAliveIdle = seconds();
        } else if (option == "--header-timeout") {
            config.http.headerDeadline = seconds();
        } else if (option == "--body-timeout") {
            config.http.bodyDeadline = seconds();
        } else if (option == "--max-connections") {
            config.http.maxConnections = count(1'000'000);
        } else if (option == "--max-connections-per-address") {
            config.http.connectionsPerAddress = count(1'000'000);
        } else if (option == "--workers") {
            config.http.workers = count(1024);
        } else if (option == "--event-threads") {
            config.http.eventThreads = count(64);
        } else if (option == "--verify") {
            config.verify = true;
        } else if (option == "--verify-game") {
            config.verifyGame = nonEmpty(take());
        } else if (option == "--verify-workers") {
            config.verifyLimits.workers = count(256);
        } else if (option == "--verify-timeout") {
            config.verifyLimits.timeout = std::chrono::seconds(count(3600));
        } else if (option == "--listen") {
            config.game = address();
        } else if (option == "--log-listen") {
            config.feedback = address();
        } else if (option == "--store") {
            config.store = nonEmpty(take());
            // Only the scheme is checked at this point; what follows it is kept as typed.
            if (!config.store.starts_with("sqlite:") && !config.store.starts_with("redis://")) {
                throw UsageError("--store \"" + config.store +
                                 "\" is neither sqlite:PATH nor redis://HOST:PORT");
            }
        } else if (option == "--upload-dir") {
            config.uploadDir = nonEmpty(take());
        } else if (option == "--id-key-file") {
            config.idKeyFile = nonEmpty(take());
        } else {
            // No value has been taken on this path, so i still points at the argument itself and
            // the message quotes it in full, with any "=value" part.
            throw UsageError("unknown argument \"" + arguments[i] + "\"");
        }
    }
    return config;
}

std::filesystem::path DataFolder() {
    // The Engine qualifier is needed: inside this namespace a bare DataFolder means this very
    // function.
    return Engine::DataFolder::Resolve();
}

// The folder lookup is a parameter, so a caller can supply another one in place of the
// environment's.
ResolvedConfig Resolve(const ServerConfig& config,
                       const std::function<std::filesystem::path()>& dataFolder) {
    std::optional<std::filesystem::path> data;
    // Looks the folder up on first use and remembers it, so the store and the uploads get the same
    // folder from one lookup. When the lookup throws, the exception leaves Resolve.
    const auto folder = [&] {
        if (!data) {
            data = dataFolder();
        }
        return *data;
    };
    ResolvedConfig resolved;
    resolved.game = config.game;
    resolved.feedback = config.feedback;
    resolved.store =
        config.store.empty() ? "sqlite:" + (folder() / "server.sqlite").string() : config.store;
    resolved.uploadDir = config.uploadDir.empty() ? folder() / "uploads" : config.uploadDir;
    // Passes the lookup itself, not its result, so this call alone does not force the data folder
    // to be found.
    resolved.idKey = LoadIdKey(config.idKeyFile, folder);
    resolved.http = config.http;
    // Without --verify the path stays empty even if --verify-game was given, and main then builds
    // no verifier.
    if (config.verify) {
        resolved.verifyGame = config.verifyGame.empty()
                                  ? std::filesystem::path(SKARDEN_GAME_PROGRAM)
                                  : config.verifyGame;
    }
    resolved.verifyLimits = config.verifyLimits;
    return resolved;
}

}  // namespace SkardenServer
