#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/Log.hpp"
#include "tests/support/TempDir.hpp"

int main(int argc, char** argv) {
    // Sound tests run without a sound card: OpenAL's null output unless a test asks otherwise.
    ::setenv("ALSOFT_DRIVERS", "null", 0);
    // Resources resolve against the source tree's content folder.
    ::setenv("SKARDEN_CONTENT_DIR", Testing::ContentDir().c_str(), 0);
    // No test reads or writes the user's own game folder (a record with many games there
    // changes the weather a scene starts with): the data folder's default, the game's and the
    // server's, and that of every program a test starts, is one of this run's own.
    const Testing::TempDir dataHome;
    ::setenv("XDG_DATA_HOME", dataHome.Path().c_str(), 1);
    ::testing::InitGoogleTest(&argc, argv);
    // Tests read log lines through listeners; the standard-error sink would only add noise.
    Engine::Log::SetStandardErrorSink(std::getenv("SKARDEN_TEST_LOG") != nullptr);
    return RUN_ALL_TESTS();
}
