/*
 * Runs the built program as a child process and judges its replays from outside, by exit code,
 * JSON lines on standard output and the text of standard error. A first headless run leaves replay
 * or ghost files in a temporary data folder, and later runs read them: as they are, with a press
 * removed, or damaged in one place. The window tests compare printed results or screenshots, and
 * skip themselves when the program reports that it has no window to draw in.
 */
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/render/Image.hpp"
#include "tests/framework/storage/StorageFixture.hpp"
#include "tests/support/Command.hpp"
#include "tests/support/TempDir.hpp"

// Rounds kept as replay files by the real program and played again by `--replay`.
namespace {

namespace fs = std::filesystem;

using Testing::ShellQuoted;

// What the program did, with what it wrote to standard error.
struct Outcome : Testing::CommandOutcome {
    // Read back from the file that the shell redirected standard error to.
    std::string err;
};

// Goes through the shell, with the test's save key set in the child's environment. The arguments
// are pasted in as they stand, so callers quote their own paths. The error file is overwritten by
// each run, which lets a loop reuse one path.
Outcome Skarden(const std::string& arguments, const fs::path& errors) {
    const std::string command = std::string("env SKARDEN_SAVE_KEY=") + Testing::TestKey + " " +
                                ShellQuoted(Testing::BuildDir() / "app" / "skarden") + " " +
                                arguments + " 2>" + ShellQuoted(errors);
    Testing::CommandOutcome ran = Testing::RunCommand(command);
    return {std::move(ran), Testing::Slurp(errors)};
}

// The JSON lines the program printed.
std::vector<nlohmann::json> Lines(const std::string& out) {
    // Only lines that open with a brace are parsed, so other output is passed over, while a broken
    // JSON line throws and fails the test. Text after the last newline is ignored.
    std::vector<nlohmann::json> lines;
    std::size_t begin = 0;
    // For "{"a":1}\nok\n" the first newline is at 7, so the next line begins at 8 and is skipped
    // for its 'o'. On an empty line begin equals end, and the character looked at is the newline
    // itself.
    for (std::size_t end; (end = out.find('\n', begin)) != std::string::npos; begin = end + 1) {
        if (out[begin] == '{') {
            lines.push_back(nlohmann::json::parse(out.substr(begin, end - begin)));
        }
    }
    return lines;
}

// Keeps empty lines and drops a tail without a newline. Joined puts a newline after each line, so
// a file that ends in one survives the round trip unchanged.
std::vector<std::string> FileLines(const fs::path& file) {
    std::vector<std::string> lines;
    const std::string text = Testing::Slurp(file);
    std::size_t begin = 0;
    for (std::size_t end; (end = text.find('\n', begin)) != std::string::npos; begin = end + 1) {
        lines.push_back(text.substr(begin, end - begin));
    }
    return lines;
}

// An empty list gives an empty text, which is how the "empty" damage becomes a file of no bytes.
std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

struct Played {
    const char* arguments;
};

class ReplayOfARound : public testing::TestWithParam<Played> {};

// Each parameter set goes through the same three steps: play and keep the rounds, replay the last
// and the best with --check, then take one press out of the last and expect the check to fail.
TEST_P(ReplayOfARound, FliesTheSameDistanceToTheMillimetreAndAnEditedTapDoesNot) {
    Testing::TempDir data;
    const Outcome played =
        Skarden("--headless --data-dir " + ShellQuoted(data.Path()) + " " + GetParam().arguments,
                data / "played.err");
    ASSERT_EQ(played.code, 0) << played.err;
    // One entry for each round played; a run of several rounds is matched by its last entry, since
    // Last.replay is compared with rounds.back().
    const std::vector<nlohmann::json> rounds = Lines(played.out);
    ASSERT_FALSE(rounds.empty()) << played.out;
    const fs::path last = data / "Save" / "Last.replay";
    const fs::path best = data / "Save" / "Best.replay";
    ASSERT_TRUE(fs::exists(last));
    ASSERT_TRUE(fs::exists(best));

    const Outcome replayed =
        Skarden("--replay " + ShellQuoted(last) + " --check", data / "last.err");
    ASSERT_EQ(replayed.code, 0) << replayed.err;
    const std::vector<nlohmann::json> line = Lines(replayed.out);
    ASSERT_EQ(line.size(), 1u) << replayed.out;
    EXPECT_EQ(line[0]["distance"], rounds.back()["distance"]);
    EXPECT_EQ(line[0]["levels"], rounds.back()["levels"]);
    EXPECT_EQ(line[0]["taps"], rounds.back()["taps"]);
    EXPECT_EQ(Skarden("--replay " + ShellQuoted(best) + " --check", data / "best.err").code, 0)
        << Testing::Slurp(data / "best.err");

    // Without its last press (the hold in the flight) the round goes elsewhere, and the check
    // says so.
    std::vector<std::string> frames = FileLines(last);
    std::size_t tap = frames.size() - 1;
    while (tap > 0 && frames[tap].find(",1]") == std::string::npos) {
        --tap;
    }
    ASSERT_GT(tap, 0u);
    for (; tap > 0 && frames[tap].find(",1]") != std::string::npos; --tap) {
        frames[tap].replace(frames[tap].find(",1]"), 3, ",0]");
    }
    const fs::path edited = data / "edited.replay";
    Testing::Put(edited, Joined(frames));
    const Outcome forged =
        Skarden("--replay " + ShellQuoted(edited) + " --check", data / "edit.err");
    // The file still reads as a well-formed replay; it is the different outcome that must give
    // status 1.
    EXPECT_EQ(forged.code, 1);
    EXPECT_NE(forged.err.find("edited.replay"), std::string::npos) << forged.err;
}

INSTANTIATE_TEST_SUITE_P(SeedsAndLevels, ReplayOfARound,
                         testing::Values(Played{"--autoplay 1 --seed 1"},
                                         Played{"--autoplay 1 --seed 42"},
                                         Played{"--autoplay 1 --seed 7 --taps perfect"},
                                         Played{"--autoplay 1 --seed 9 --taps late --hold 1"},
                                         // Later rounds of a run start from a lobby that
                                         // earlier rounds, purchases included, went through.
                                         Played{"--autoplay 4 --seed 3"},
                                         Played{"--autoplay 3 --seed 12 --no-upgrades"}));

TEST(ReplayInAWindow, PlaysTheRoundAtItsOwnPaceToTheSameDistance) {
    Testing::TempDir data;
    const Outcome played = Skarden("--headless --data-dir " + ShellQuoted(data.Path()) +
                                       " --autoplay 1 --seed 5 --taps perfect",
                                   data / "played.err");
    ASSERT_EQ(played.code, 0) << played.err;
    const std::vector<nlohmann::json> rounds = Lines(played.out);
    ASSERT_EQ(rounds.size(), 1u) << played.out;

    const Outcome shown =
        Skarden("--replay " + ShellQuoted(data / "Save" / "Last.replay"), data / "shown.err");
    // Looked at before the exit code, so a machine without a display skips the test instead of
    // failing it.
    if (shown.err.find("no window") != std::string::npos) {
        GTEST_SKIP() << shown.err;
    }
    ASSERT_EQ(shown.code, 0) << shown.err;
    const std::vector<nlohmann::json> line = Lines(shown.out);
    ASSERT_EQ(line.size(), 1u) << shown.out;
    EXPECT_EQ(line[0]["distance"], rounds[0]["distance"]);
    EXPECT_EQ(line[0]["taps"], rounds[0]["taps"]);
}

// Reads the file's bytes untranslated up to the end-of-stream iterator that {} stands for. The
// decoder's message is dropped, so callers check the result for null.
std::shared_ptr<Engine::Image> ReadPng(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
    std::string error;
    return Engine::Image::Decode(bytes, error);
}

TEST(GhostInAWindow, ARoundShowsTheBestRoundsCarBesideThePlayersAsATranslucentGhost) {
    Testing::TempDir data;
    ASSERT_EQ(Skarden("--headless --data-dir " + ShellQuoted(data / "played") +
                          " --autoplay 1 --seed 4 --taps perfect",
                      data / "played.err")
                  .code,
              0)
        << Testing::Slurp(data / "played.err");
    ASSERT_TRUE(fs::exists(data / "played" / "Save" / "Best.ghost"));
    // A new player's first round, once with that best's ghost and once without; nothing else
    // differs, so what differs is the ghost.
    fs::create_directories(data / "ghost" / "Save");
    // Only the ghost is copied, not the rest of the save folder, so both runs start from the same
    // new player.
    fs::copy_file(data / "played" / "Save" / "Best.ghost", data / "ghost" / "Save" / "Best.ghost");
    fs::create_directories(data / "none");
    std::shared_ptr<Engine::Image> shots[2];
    // Pass 0 draws with the ghost and pass 1 without; seed, taps and frame number are the same.
    for (int i = 0; i < 2; ++i) {
        const fs::path folder = data / (i == 0 ? "ghost" : "none");
        const Outcome shot = Skarden("--data-dir " + ShellQuoted(folder) +
                                         " --autoplay 1 --seed 4 --frames 250 --screenshot " +
                                         ShellQuoted(folder / "shot.png"),
                                     folder / "shot.err");
        if (shot.err.find("needs an OpenGL window") != std::string::npos) {
            GTEST_SKIP() << shot.err;
        }
        ASSERT_EQ(shot.code, 0) << shot.err;
        shots[i] = ReadPng(folder / "shot.png");
        ASSERT_NE(shots[i], nullptr);
    }
    const Engine::Image& ghost = *shots[0];
    const Engine::Image& none = *shots[1];
    ASSERT_EQ(ghost.Width(), none.Width());
    ASSERT_EQ(ghost.Height(), none.Height());
    const int width = ghost.Width();
    const int height = ghost.Height();
    // The player's car, seen from behind in the middle of the lower half.
    auto onTheCar = [&](int x, int y) {
        // In a picture of 800 by 600 this is the box less than 32 pixels from x = 400, with y from
        // 319 to 383.
        return std::abs(x - width / 2) < width / 25 && y > height * 53 / 100 &&
               y < height * 64 / 100;
    };
    int changed = 0;
    int changedOnTheCar = 0;
    long long changedLeft = 0;
    // One pixel can add up to 510, so a large picture could overflow an int: 3840 by 2160 pixels
    // could reach about 4.2 billion.
    long long blueGained = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Four bytes a pixel, row by row: at width 800 the pixel (2, 1) starts at byte 3208.
            // The spans take three of the four, leaving alpha out.
            const auto at = static_cast<std::size_t>((y * width + x) * 4);
            const auto a = ghost.Pixels().subspan(at, 3);
            const auto b = none.Pixels().subspan(at, 3);
            const int difference =
                std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
            // Small differences in shade are not counted: 9 in each channel sums to 27 and is
            // passed over, 10 in each makes 30 and counts.
            if (difference < 30) {
                continue;
            }
            ++changed;
            changedOnTheCar += onTheCar(x, y) ? 1 : 0;
            changedLeft += x < width / 2 ? 1 : 0;
            // How much bluer than red the pixel became: the ghost's pale blue light.
            blueGained += (a[2] - a[0]) - (b[2] - b[0]);
        }
    }
    // A car's worth of the picture, beside the player's car (on its left), which is still
    // there as it was.
    EXPECT_GT(changed, width * height / 200);
    // With 3000 changed pixels, more than 2700 must lie in the left half and fewer than 60 on the
    // player's car.
    EXPECT_GT(changedLeft, changed * 9 / 10);
    EXPECT_LT(changedOnTheCar, changed / 50);
    // The expectations above do not stop the test, so max keeps the division defined when nothing
    // changed. Integer division makes the average need at least 4.
    EXPECT_GT(blueGained / std::max(changed, 1), 3);
}

// A replay's picture at a frame of its round, for looking at a long flight without watching
// it: the round is stopped there (no line: it has not ended); a frame past its end gives the
// picture after the end, says so, and prints the line.
TEST(ReplayInAWindow, AScreenshotShowsTheFrameAskedForOrTheEnd) {
    Testing::TempDir data;
    const Outcome played = Skarden("--headless --data-dir " + ShellQuoted(data.Path()) +
                                       " --autoplay 1 --seed 5 --taps perfect",
                                   data / "played.err");
    ASSERT_EQ(played.code, 0) << played.err;
    const std::vector<nlohmann::json> rounds = Lines(played.out);
    ASSERT_EQ(rounds.size(), 1u) << played.out;
    const std::string replay = "--replay " + ShellQuoted(data / "Save" / "Last.replay");

    const Outcome early =
        Skarden(replay + " --frames 45 --screenshot " + ShellQuoted(data / "early.png"),
                data / "early.err");
    if (early.err.find("needs an OpenGL window") != std::string::npos) {
        GTEST_SKIP() << early.err;
    }
    ASSERT_EQ(early.code, 0) << early.err;
    // A round stopped at frame 45 has no result yet, so no JSON line may appear.
    EXPECT_TRUE(Lines(early.out).empty()) << early.out;

    const Outcome late =
        Skarden(replay + " --frames 100000 --screenshot " + ShellQuoted(data / "late.png"),
                data / "late.err");
    ASSERT_EQ(late.code, 0) << late.err;
    EXPECT_NE(late.err.find("the round ended before frame 100000"), std::string::npos) << late.err;
    const std::vector<nlohmann::json> line = Lines(late.out);
    ASSERT_EQ(line.size(), 1u) << late.out;
    EXPECT_EQ(line[0]["distance"], rounds[0]["distance"]);

    const auto first = ReadPng(data / "early.png");
    const auto last = ReadPng(data / "late.png");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(last, nullptr);
    // The comparison below reads as many bytes from the second picture as the first one has, so
    // the sizes must agree first.
    ASSERT_EQ(first->Pixels().size(), last->Pixels().size());
    EXPECT_FALSE(
        std::equal(first->Pixels().begin(), first->Pixels().end(), last->Pixels().begin()));
}

// One way to spoil a replay: the name also becomes the file's name, and the fault is a piece of
// text the error must contain.
struct Damage {
    const char* name;
    // What becomes of a real replay's lines.
    void (*edit)(std::vector<std::string>& lines);
    const char* fault;
};

// Changes the first match only. The text must be there: otherwise find gives npos and replace
// throws out_of_range, which fails the test.
void ReplaceInHeader(std::vector<std::string>& lines, const std::string& from,
                     const std::string& to) {
    lines[0].replace(lines[0].find(from), from.size(), to);
}

TEST(ReplayFile, ADamagedFileGivesOneErrorNamingItAndExitStatusOne) {
    Testing::TempDir data;
    ASSERT_EQ(
        Skarden("--headless --data-dir " + ShellQuoted(data.Path()) + " --autoplay 1 --seed 3",
                data / "played.err")
            .code,
        0);
    const std::vector<std::string> real = FileLines(data / "Save" / "Last.replay");
    ASSERT_GT(real.size(), 2u);
    // Each entry spoils a single thing. The car edit puts 77 in front of the number already there,
    // so car 0 would become 770, and the expected "car 77" still matches the start of it.
    const Damage damages[] = {
        {"empty", [](std::vector<std::string>& lines) { lines.clear(); }, "empty file"},
        {"truncated", [](std::vector<std::string>& lines) { lines.pop_back(); }, "truncated"},
        {"version",
         [](std::vector<std::string>& lines) {
             ReplaceInHeader(lines, "\"replay\":1", "\"replay\":2");
         },
         "format"},
        {"game",
         [](std::vector<std::string>& lines) {
             ReplaceInHeader(lines, "\"game\":\"", "\"game\":\"9.");
         },
         "version"},
        {"car",
         [](std::vector<std::string>& lines) { ReplaceInHeader(lines, "\"car\":", "\"car\":77"); },
         "car 77"},
        {"level",
         [](std::vector<std::string>& lines) {
             // Puts -5 in front of the existing levels, so [0,1] would become [-5,0,1].
             ReplaceInHeader(lines, "\"levels\":[", "\"levels\":[-5,");
         },
         "level"},
        {"frame", [](std::vector<std::string>& lines) { lines[2] = "[0.03,7]"; }, "bad frame 2"},
        {"header", [](std::vector<std::string>& lines) { lines[0] = "{\"replay\":1"; }, "header"},
    };
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        // A fresh copy each time, so the damages do not add up.
        std::vector<std::string> lines = real;
        damage.edit(lines);
        const fs::path file = data / (std::string(damage.name) + ".replay");
        Testing::Put(file, Joined(lines));
        const Outcome outcome = Skarden("--replay " + ShellQuoted(file) + " --check", data / "err");
        EXPECT_EQ(outcome.code, 1);
        const std::string named = "skarden: " + file.string() + ": ";
        EXPECT_NE(outcome.err.find(named), std::string::npos) << outcome.err;
        // The first and the last match being the same place means the prefix occurs exactly once,
        // so there is a single error message.
        EXPECT_EQ(outcome.err.find("skarden: "), outcome.err.rfind("skarden: ")) << outcome.err;
        EXPECT_NE(outcome.err.find(damage.fault), std::string::npos) << outcome.err;
        EXPECT_EQ(outcome.out, "");
    }
    // A file that does not exist is run without --check, and must also end with status 1 and an
    // error naming it.
    const Outcome missing = Skarden("--replay " + ShellQuoted(data / "none.replay"), data / "err");
    EXPECT_EQ(missing.code, 1);
    EXPECT_NE(missing.err.find("none.replay"), std::string::npos) << missing.err;
}

}  // namespace
