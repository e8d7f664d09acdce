/*
 * Runs the screenshot script against the built game and checks the seven pictures it leaves in a
 * temporary folder. Each one is read, decoded, measured and tested for enough variation in
 * brightness, then compared with the pictures before it. The test needs a display and is skipped
 * without one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/render/Image.hpp"
#include "tests/support/Command.hpp"
#include "tests/support/TempDir.hpp"

namespace {

// How far the picture's brightness spreads: 0 for one flat colour.
double BrightnessSpread(const Engine::Image& image) {
    // The values come in groups of four per pixel; the first three are added up and the fourth is
    // ignored.
    const auto pixels = image.Pixels();
    double sum = 0.0;
    double squares = 0.0;
    // With no pixels the divisions below give NaN, which is not greater than any threshold, so the
    // caller's check fails.
    const std::size_t count = pixels.size() / 4;
    for (std::size_t i = 0; i < count; ++i) {
        const double value = pixels[4 * i] + pixels[4 * i + 1] + pixels[4 * i + 2];
        sum += value;
        squares += value * value;
    }
    const double mean = sum / static_cast<double>(count);
    // The standard deviation, as the root of the mean square minus the squared mean. Half the
    // pixels at 0 and half at 765 give a mean of 382.5 and a spread of 382.5.
    return std::sqrt(squares / static_cast<double>(count) - mean * mean);
}

// The README's pictures, written by the script CI runs, in the game's window (a virtual
// display here): each a full picture with something on it, and each screen its own.
TEST(Screenshots, TheScriptWritesAPictureOfEveryScreen) {
    if (std::getenv("DISPLAY") == nullptr) {
        GTEST_SKIP() << "no display (the suite runs under xvfb-run)";
    }
    Testing::TempDir out;
    // Error output is folded into run.out, so a failing script shows its own messages in the
    // assertion below.
    const Testing::CommandOutcome run = Testing::RunCommand(
        "bash " + Testing::ShellQuoted(Testing::SourceDir() / "scripts" / "screenshots.sh") + " " +
        Testing::ShellQuoted(out.Path()) + " " +
        Testing::ShellQuoted(Testing::BuildDir() / "app" / "skarden") + " 2>&1");
    ASSERT_EQ(run.code, 0) << run.out;
    std::vector<std::vector<std::uint8_t>> seen;
    for (const char* name :
         {"lobby", "flight", "result", "leaderboard", "settings", "garage", "video"}) {
        SCOPED_TRACE(name);
        std::ifstream file(out / ("screenshot-" + std::string(name) + ".png"), std::ios::binary);
        ASSERT_TRUE(file.good());
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)),
                                               std::istreambuf_iterator<char>());
        std::string error;
        auto image = Engine::Image::Decode(bytes, error);
        ASSERT_NE(image, nullptr) << error;
        EXPECT_EQ(image->Width(), 1280);
        EXPECT_EQ(image->Height(), 720);
        EXPECT_GT(BrightnessSpread(*image), 10.0) << "a blank picture";
        // A copy is needed because the image is gone after this turn of the loop, while later
        // screens are still compared with it.
        const std::vector<std::uint8_t> pixels(image->Pixels().begin(), image->Pixels().end());
        for (const auto& other : seen) {
            EXPECT_NE(pixels, other) << "the same picture as an earlier screen";
        }
        seen.push_back(pixels);
    }
}

}  // namespace
