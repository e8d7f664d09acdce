/*
 * Runs the layering script on a throwaway tree that holds one source file, then checks its exit
 * code and its message. Each row of the table at the end names a file, the header it includes and
 * whether the script should accept the pair. The parameterised test writes that file, runs the
 * script through the shell with both output streams sent to a file, and reads the file back when a
 * refusal is expected.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

#include "tests/support/TempDir.hpp"

namespace {

struct IncludeCase {
    const char* file;
    const char* include;
    bool allowed;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// IncludeCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const IncludeCase& c, std::ostream* out) {
    *out << c.file << " includes " << c.include;
}

class CheckLayers : public ::testing::TestWithParam<IncludeCase> {};

// One source file in an otherwise empty tree, checked by the script CI runs.
TEST_P(CheckLayers, RefusesOnlyIncludesThatPointUp) {
    const IncludeCase& c = GetParam();
    Testing::TempDir tree;
    // An output stream does not create missing folders, so the parents of a path such as
    // game/parts/A.hpp must exist first.
    std::filesystem::create_directories((tree / c.file).parent_path());
    std::ofstream(tree / c.file) << "#pragma once\n\n#include <vector>\n#include \"" << c.include
                                 << "\"\n";
    const auto output = tree / "output.txt";
    const std::string command = "bash '" +
                                (Testing::SourceDir() / "scripts/check-layers.sh").string() +
                                "' '" + tree.Path().string() + "' > '" + output.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    // std::system returns a wait status, not an exit code, and WEXITSTATUS means something only
    // after a normal exit.
    ASSERT_TRUE(WIFEXITED(status));
    // A refusal must be exactly 1, so a shell error such as 127 for a command not found does not
    // pass as one.
    EXPECT_EQ(WEXITSTATUS(status), c.allowed ? 0 : 1);
    std::stringstream text;
    text << std::ifstream(output).rdbuf();
    if (!c.allowed) {
        EXPECT_NE(text.str().find(std::string(c.file) + ":4: includes \"" + c.include + "\""),
                  std::string::npos)
            << text.str();
    }
}

// The rows also pin rules between folders of one layer: game/round may include game/world, but
// game/world may not include game/round.
INSTANTIATE_TEST_SUITE_P(
    Layers, CheckLayers,
    ::testing::Values(IncludeCase{"engine/core/A.cpp", "engine/scene/Scene.hpp", true},
                      IncludeCase{"engine/core/A.cpp", "framework/core/Log.hpp", false},
                      IncludeCase{"framework/core/A.hpp", "game/Game.hpp", false},
                      IncludeCase{"framework/core/A.cpp", "tests/support/TempDir.hpp", false},
                      IncludeCase{"game/A.cpp", "framework/core/Log.hpp", true},
                      IncludeCase{"game/A.cpp", "app/play/GameSession.hpp", false},
                      IncludeCase{"game/parts/A.hpp", "game/round/CarControl.hpp", false},
                      IncludeCase{"game/world/A.cpp", "game/round/CarControl.hpp", false},
                      IncludeCase{"game/world/A.cpp", "game/lobby/UserData.hpp", true},
                      IncludeCase{"game/round/A.cpp", "game/world/CameraTracker.hpp", true},
                      IncludeCase{"app/play/A.cpp", "game/Game.hpp", true},
                      IncludeCase{"app/play/A.cpp", "server/Server.hpp", false},
                      IncludeCase{"tools/savetool/A.cpp", "app/play/CommandLine.hpp", false},
                      IncludeCase{"server/A.cpp", "third/party.h", true}));

}  // namespace
