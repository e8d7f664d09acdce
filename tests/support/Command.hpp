#pragma once

#include <filesystem>
#include <string>

namespace Testing {

// What a shell command did: its exit status (-1 when it did not exit normally or could not be
// started) and everything it wrote to standard output.
struct CommandOutcome {
    int code = -1;
    std::string out;
};

// Run a command line through the shell, as a user would type it.
CommandOutcome RunCommand(const std::string& command);

// A path in single quotes for a command line (test paths hold no quote of their own).
std::string ShellQuoted(const std::filesystem::path& path);

}  // namespace Testing
