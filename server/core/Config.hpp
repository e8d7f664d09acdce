#pragma once

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "server/core/ReplayVerifier.hpp"
#include "server/core/ServerHost.hpp"

namespace SkardenServer {

// What the command line asks for; empty values take their defaults in Resolve.
struct ServerConfig {
    ListenAddress game{"127.0.0.1", 8080};
    ListenAddress feedback{"127.0.0.1", 8081};
    std::string store;                 // "sqlite:PATH" or "redis://HOST:PORT"
    std::filesystem::path uploadDir;   // where feedback uploads go
    std::filesystem::path idKeyFile;   // the id key; see LoadIdKey
    HttpLimits http;                   // both listeners' connection limits
    bool verify = false;               // rank only bests whose replay plays to their distance
    std::filesystem::path verifyGame;  // the game program that plays them
    VerifyLimits verifyLimits;
    bool help = false;
    bool version = false;
};

// A command line the program cannot run with; the message says which argument and why.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The program's usage text, ending in a line feed.
extern const char* const UsageText;

// Parse the arguments after the program name. Throws UsageError.
ServerConfig ParseCommandLine(const std::vector<std::string>& arguments);

// "HOST:PORT" with a port from 0 to 65535. Throws UsageError.
ListenAddress ParseListenAddress(std::string_view text);

// The data folder: $SKARDEN_DATA_DIR, else $XDG_DATA_HOME/skarden, else
// $HOME/.local/share/skarden. Throws std::runtime_error when none of them is set.
std::filesystem::path DataFolder();

// The configuration with every default filled in and the id key loaded.
struct ResolvedConfig {
    ListenAddress game;
    ListenAddress feedback;
    std::string store;
    std::filesystem::path uploadDir;
    std::string idKey;
    HttpLimits http;
    // Empty: uploads are ranked without replaying them.
    std::filesystem::path verifyGame;
    VerifyLimits verifyLimits;
};

// Fill in the defaults ("sqlite:DATA/server.sqlite", "DATA/uploads", the id key of LoadIdKey);
// the data folder is looked up only when a default needs it. Throws std::runtime_error.
ResolvedConfig Resolve(const ServerConfig& config,
                       const std::function<std::filesystem::path()>& dataFolder = DataFolder);

}  // namespace SkardenServer
