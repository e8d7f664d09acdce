/*
 * Runs shell commands through a pipe, gathering standard output until it ends and then collecting
 * the exit status, and quotes paths for such commands.
 */
#include "tests/support/Command.hpp"

#include <sys/wait.h>

#include <cstdio>

namespace Testing {

CommandOutcome RunCommand(const std::string& command) {
    CommandOutcome outcome;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return outcome;
    }
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        outcome.out.append(buffer, got);
    }
    const int status = ::pclose(pipe);
    // A shell killed by a signal has no exit status, so it counts as -1.
    outcome.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return outcome;
}

std::string ShellQuoted(const std::filesystem::path& path) {
    return "'" + path.string() + "'";
}

}  // namespace Testing
