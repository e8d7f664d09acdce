#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace QuorvelFramework::Runtime {

class ServerComponent;

// The game's calls into the debug console and feedback.
class DebuggerPart {
  public:
    virtual ~DebuggerPart() = default;

    // What the game knows of its build: a test build shows the overlay; the version is "1.2.3".
    virtual void SetBuild(bool buildForTest, std::string_view versionCode) = 0;
    // The server client that carries feedback uploads.
    virtual void UseServer(ServerComponent* server) = 0;
    // Where the player's id comes from when the player sends feedback from the console.
    virtual void SetPlayerIdSource(std::function<std::string()> source) = 0;
    // Sends the player's feedback text with the collected log and the save file.
    virtual void UploadLog(std::string_view playerId, std::string_view inputStr) = 0;
    // Forgets the entries of the last upload once it has succeeded.
    virtual void ClearSentLog() = 0;
};

}  // namespace QuorvelFramework::Runtime
