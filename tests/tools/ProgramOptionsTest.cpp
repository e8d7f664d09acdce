/*
 * Starts the built game, server and save tool as child processes and checks the options they
 * share: the version line, the refusal of an unknown option, and the exit code of each. The last
 * test starts nothing; it compares the version in the game's content with the one compiled into
 * this test. The programs are taken from the build folder, so they must be built first.
 */
#include <algorithm>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/Command.hpp"
#include "tests/support/TempDir.hpp"

namespace Testing {
namespace {

CommandOutcome RunProgram(const std::filesystem::path& program, const std::string& arguments) {
    // Standard error is merged into the captured text, so a message counts whichever stream it
    // goes to, and a stray warning breaks the exact comparisons below.
    return RunCommand(ShellQuoted(program) + " " + arguments + " 2>&1");
}

struct Program {
    const char* name;
    std::filesystem::path path;
};

std::vector<Program> Programs() {
    return {{"skarden", BuildDir() / "app" / "skarden"},
            {"skarden-server", BuildDir() / "server" / "skarden-server"},
            {"savetool", BuildDir() / "tools" / "savetool" / "savetool"}};
}

TEST(ProgramOptions, EachProgramPrintsItsVersion) {
    for (const Program& program : Programs()) {
        const CommandOutcome outcome = RunProgram(program.path, "--version");
        EXPECT_EQ(outcome.code, 0) << program.name;
        EXPECT_EQ(outcome.out, std::string(program.name) + " " SKARDEN_VERSION "\n");
    }
}

// A mistyped option gets one line that names it and points to the help, not the whole help.
TEST(ProgramOptions, AnUnknownOptionIsOneLineNamingIt) {
    for (const Program& program : Programs()) {
        const CommandOutcome outcome = RunProgram(program.path, "--frobnicate");
        EXPECT_EQ(outcome.code, 2) << program.name;
        // Counting newlines also checks that the message ends its line: text without a final
        // newline would count 0.
        EXPECT_EQ(std::count(outcome.out.begin(), outcome.out.end(), '\n'), 1) << outcome.out;
        EXPECT_NE(outcome.out.find("--frobnicate"), std::string::npos) << outcome.out;
        EXPECT_NE(outcome.out.find("--help"), std::string::npos) << outcome.out;
    }
}

// The game shows its version from its build configuration; both must say the same.
TEST(ProgramOptions, TheGamesConfiguredVersionIsTheProgramVersion) {
    std::ifstream in(ContentDir() / "Config" / "BuildConfiguration.json");
    ASSERT_TRUE(in);
    const auto configuration = nlohmann::json::parse(in);
    // The three numbers are joined with dots: 1, 4 and 2 give "1.4.2". A missing field throws and
    // fails the test.
    const std::string configured = std::to_string(configuration.at("MainVer").get<int>()) + "." +
                                   std::to_string(configuration.at("SubVer").get<int>()) + "." +
                                   std::to_string(configuration.at("BuildVer").get<int>());
    EXPECT_EQ(configured, SKARDEN_VERSION);
}

}  // namespace
}  // namespace Testing
