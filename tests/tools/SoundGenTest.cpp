/*
 * Checks the sounds the build generated, in two ways. One test runs the sound tool again into a
 * temporary folder and compares the files byte for byte with the build's. The other loads each
 * built sound and looks at its samples: looped sounds must join end to start smoothly, and the
 * rest must begin and end near silence without being silent throughout.
 */
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio/AudioClip.hpp"
#include "tests/support/TempDir.hpp"

namespace {

std::string Bytes(const std::filesystem::path& file) {
    // Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string,
    // so a sound missing from the build shows up as a difference.
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::filesystem::path> Wavs(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        files.push_back(entry.path());
    }
    // A directory is listed in no fixed order; sorting makes the order of checks and messages
    // repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

// The sound tool run again writes exactly what the build wrote.
TEST(SoundGenTest, TheSoundsAreTheSameBytesOnEveryRun) {
    Testing::TempDir out;
    const std::string command = "'" +
                                (Testing::BuildDir() / "tools" / "sounds" / "soundgen").string() +
                                "' '" + out.Path().string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const auto built = Testing::BuildDir() / "content-generated" / "Sounds";
    const auto again = Wavs(out / "Sounds");
    // The loop below only visits the new files, so a sound that only the build has is caught by
    // this count.
    ASSERT_EQ(again.size(), Wavs(built).size());
    for (const auto& file : again) {
        EXPECT_EQ(Bytes(file), Bytes(built / file.filename())) << file.filename();
    }
}

// Neighbouring samples apart by this much or more are a click.
int LargestStep(std::span<const std::int16_t> samples) {
    int largest = 0;
    // Only neighbours inside the span are compared, not the last with the first. Zero or one
    // sample gives 0.
    for (std::size_t i = 1; i < samples.size(); ++i) {
        largest = std::max(largest, std::abs(samples[i] - samples[i - 1]));
    }
    return largest;
}

TEST(SoundGenTest, LoopsGoRoundWithoutAClickAndOneShotsStartAndEndQuietly) {
    for (const auto& file : Wavs(Testing::BuildDir() / "content-generated" / "Sounds")) {
        SCOPED_TRACE(file.filename().string());
        auto clip = Engine::AudioClip::LoadFile(file);
        // The steps below need a sample: with none, size() - 1 would wrap round and front() would
        // have nothing to return.
        ASSERT_FALSE(clip->Empty());
        const auto samples = clip->Samples();
        const std::string name = file.stem().string();
        if (name == "Bgm") {
            EXPECT_GE(clip->Length(), 60.0f);
        }
        if (name == "Bgm" || name == "Thunder" || name.starts_with("Engine_")) {
            // Played round, the last sample leads into the first as any two neighbours do.
            std::vector<std::int16_t> steps(samples.size() - 1);
            for (std::size_t i = 1; i < samples.size(); ++i) {
                steps[i - 1] = static_cast<std::int16_t>(std::abs(samples[i] - samples[i - 1]));
            }
            // With 1000 steps this is index 990, so the jump from end to start may be no larger
            // than a step that about 99 in 100 others do not exceed. The limit thus follows how
            // rough each sound is.
            const std::size_t percentile = steps.size() * 99 / 100;
            std::nth_element(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(percentile),
                             steps.end());
            EXPECT_LE(std::abs(samples.front() - samples.back()), steps[percentile]);
            continue;
        }
        // One-shots start and end near silence.
        EXPECT_LT(std::abs(samples.front()), 400);
        EXPECT_LT(std::abs(samples.back()), 400);
        // A clip holding one constant value has a largest step of 0.
        EXPECT_GT(LargestStep(samples), 0) << "it is not silent";
    }
}

}  // namespace
