#include <gtest/gtest.h>

#include "engine/core/Log.hpp"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Tests read log lines through listeners; the standard-error sink would only add noise.
    Engine::Log::SetStandardErrorSink(std::getenv("SKARDEN_TEST_LOG") != nullptr);
    return RUN_ALL_TESTS();
}
