/*
 * Creates and removes a randomly named folder for a test, and finds the content, source and build
 * folders from environment variables or compiled-in defaults.
 */
#include "tests/support/TempDir.hpp"

#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace Testing {

namespace {
std::filesystem::path FromEnvironment(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    // A variable set to an empty string counts as unset.
    return value != nullptr && *value != '\0' ? std::filesystem::path(value)
                                              : std::filesystem::path(fallback);
}
}  // namespace

TempDir::TempDir() {
    std::random_device device;
    auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate = base / ("skarden-test-" + std::to_string(device()));
        std::error_code error;
        // create_directory returns false for a folder that already exists, so two tests do not end
        // up sharing one; the loop tries another number.
        if (std::filesystem::create_directory(candidate, error)) {
            m_Path = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder under " + base.string());
}

TempDir::~TempDir() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code error;
    std::filesystem::remove_all(m_Path, error);
}

std::filesystem::path ContentDir() {
    return FromEnvironment("SKARDEN_CONTENT_DIR", SKARDEN_TEST_CONTENT_DIR);
}
std::filesystem::path SourceDir() {
    return FromEnvironment("SKARDEN_SOURCE_DIR", SKARDEN_TEST_SOURCE_DIR);
}
std::filesystem::path BuildDir() {
    return FromEnvironment("SKARDEN_BUILD_DIR", SKARDEN_TEST_BUILD_DIR);
}

}  // namespace Testing
