/*
 * Runs the gzip file tasks on real files in a temporary folder and checks the bytes produced as
 * well as what is left on disk. Content goes from a buffer to a source file, through a compressor
 * to a .gz file and through a decompressor back, where it is compared with the original. The tests
 * share one rule: output grows in a file named after the target plus ".part", and the target
 * changes only when the task succeeds. Failed, abandoned and oversized runs must therefore leave
 * no partial file and no damaged target.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <random>

#include "engine/compression/FileCompressor.hpp"
#include "engine/compression/FileDecompressor.hpp"
#include "engine/compression/Gzip.hpp"
#include "tests/support/TempDir.hpp"

namespace {

using namespace Engine;
using Gzip::Bytes;
namespace fs = std::filesystem;

// The stream closes when the function returns, which flushes the bytes to disk before a task opens
// the file.
void WriteFile(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Reads up to the end of the file. A file that cannot be opened gives empty bytes, which then
// differ from any non-empty expectation.
Bytes ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Compressible but not trivial: a few hundred kilobytes of repeating words and noise.
Bytes Content() {
    // The fixed seed gives the same bytes on every run, and the expected error for the "plain"
    // file below relies on that.
    std::mt19937 generator(7);
    Bytes bytes;
    const std::string words[] = {"road ", "car ", "nitro ", "jump ", "coin "};
    // The last round may overshoot: from 299,999 bytes, "nitro " and its noise byte lead to
    // 300,006. Tests therefore use content.size() rather than the constant.
    while (bytes.size() < 300'000) {
        const std::string& word = words[generator() % 5];
        bytes.insert(bytes.end(), word.begin(), word.end());
        bytes.push_back(static_cast<std::uint8_t>(generator()));
    }
    return bytes;
}

// Step a task to its end, checking that progress stays within 0..1 and never goes back.
std::size_t StepToEnd(Gzip::FileTask& task) {
    // The loop ends only if a failed task also counts as done, so callers check Failed()
    // afterwards. Start() need not have been called, as the first Step() begins the work.
    std::size_t steps = 0;
    float last = 0.0f;
    while (!task.Done()) {
        const float progress = task.Step();
        EXPECT_GE(progress, last);
        EXPECT_LE(progress, 1.0f);
        last = progress;
        ++steps;
    }
    return steps;
}

TEST(GzipFileTask, CompressesAndDecompressesStepByStep) {
    Testing::TempDir dir;
    const Bytes content = Content();
    WriteFile(dir / "save.bin", content);

    Gzip::FileCompressor compress(dir / "save.bin", dir / "save.gz", 4096);
    EXPECT_EQ(compress.Progress(), 0.0f);
    // Starting explicitly allows the total and the absent target to be checked before any step.
    // The decompression further down skips this and goes straight to stepping.
    ASSERT_TRUE(compress.Start()) << compress.Error();
    EXPECT_EQ(compress.BytesTotal(), content.size());
    EXPECT_FALSE(fs::exists(dir / "save.gz")) << "the target appears only when complete";
    const std::size_t steps = StepToEnd(compress);
    // A step reads at most 4096 bytes, so at least 300,000 bytes take no fewer than 73 steps.
    EXPECT_GE(steps, content.size() / 4096);
    ASSERT_FALSE(compress.Failed()) << compress.Error();
    EXPECT_EQ(compress.Progress(), 1.0f);
    EXPECT_EQ(compress.BytesRead(), content.size());
    EXPECT_EQ(compress.BytesWritten(), fs::file_size(dir / "save.gz"));
    EXPECT_FALSE(fs::exists(dir / "save.gz.part"));
    // Decompressing in memory first checks the compressor's file by itself, so a fault there is
    // not mistaken for one in the file decompressor.
    auto direct = Gzip::Decompress(ReadFile(dir / "save.gz"));
    ASSERT_TRUE(direct.Ok()) << direct.Error();
    EXPECT_EQ(direct.Get(), content);

    Gzip::FileDecompressor decompress(dir / "save.gz", dir / "save.out", 1024);
    StepToEnd(decompress);
    ASSERT_FALSE(decompress.Failed()) << decompress.Error();
    EXPECT_EQ(decompress.Progress(), 1.0f);
    EXPECT_EQ(decompress.BytesWritten(), content.size());
    EXPECT_EQ(ReadFile(dir / "save.out"), content);
}

TEST(GzipFileTask, EmptySourceAndRunToEnd) {
    Testing::TempDir dir;
    // A source of zero bytes still has to become a complete gzip stream, and progress must cope
    // with a total of zero.
    WriteFile(dir / "empty", {});
    Gzip::FileCompressor compress(dir / "empty", dir / "empty.gz");
    ASSERT_TRUE(compress.Run()) << compress.Error();
    Gzip::FileDecompressor decompress(dir / "empty.gz", dir / "empty.out");
    ASSERT_TRUE(decompress.Run()) << decompress.Error();
    EXPECT_TRUE(fs::exists(dir / "empty.out"));
    EXPECT_EQ(fs::file_size(dir / "empty.out"), 0u);
}

TEST(GzipFileTask, FailuresNameTheFileAndLeaveNoPartialTarget) {
    Testing::TempDir dir;
    const Bytes content = Content();
    WriteFile(dir / "plain", content);
    const Bytes gz = Gzip::Compress(content).Take();
    WriteFile(dir / "whole.gz", gz);
    WriteFile(dir / "cut.gz", Bytes(gz.begin(), gz.begin() + static_cast<long>(gz.size() / 2)));
    // A folder stands where the target should go, so this case fails when the output is to replace
    // it, not when writing begins.
    fs::create_directories(dir / "occupied" / "inside");

    using Make = std::function<std::unique_ptr<Gzip::FileTask>(const fs::path&)>;
    // The source is captured by value because the returned factory is called later, from the case
    // table, with only the target still to be given.
    auto compressFrom = [](fs::path source) -> Make {
        return [source](const fs::path& target) {
            return std::make_unique<Gzip::FileCompressor>(source, target, 4096);
        };
    };
    auto decompressFrom = [](fs::path source) -> Make {
        return [source](const fs::path& target) {
            return std::make_unique<Gzip::FileDecompressor>(source, target, 4096);
        };
    };
    struct Case {
        const char* name;
        Make make;
        fs::path target;
        std::string error;
    };
    // The last case expects byte 0x72, the 'r' of "road ", because the seed in Content() makes
    // that the first word. Changing the seed or the words can change this message.
    const std::vector<Case> cases = {
        {"compress, no source", compressFrom(dir / "missing"), dir / "out",
         "cannot read \"" + (dir / "missing").string() + "\": no such file"},
        {"decompress, no source", decompressFrom(dir / "missing"), dir / "out",
         "cannot read \"" + (dir / "missing").string() + "\": no such file"},
        {"compress, no target folder", compressFrom(dir / "plain"), dir / "nowhere" / "out",
         "cannot write \"" + (dir / "nowhere" / "out").string() + "\": No such file or directory"},
        {"decompress, no target folder", decompressFrom(dir / "whole.gz"), dir / "nowhere" / "out",
         "cannot write \"" + (dir / "nowhere" / "out").string() + "\": No such file or directory"},
        {"compress, target is a folder", compressFrom(dir / "plain"), dir / "occupied",
         "cannot replace \"" + (dir / "occupied").string() + "\": Is a directory"},
        {"decompress, truncated source", decompressFrom(dir / "cut.gz"), dir / "out",
         "\"" + (dir / "cut.gz").string() + "\": gzip: truncated, the stream ends at offset " +
             std::to_string(gz.size() / 2) + " inside a member"},
        {"decompress, not gzip", decompressFrom(dir / "plain"), dir / "out",
         "\"" + (dir / "plain").string() +
             "\": gzip: not a gzip stream (byte 0x72 at offset 0 where the signature 1F 8B "
             "belongs)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto task = c.make(c.target);
        StepToEnd(*task);
        EXPECT_TRUE(task->Failed());
        EXPECT_EQ(task->Error(), c.error);
        // The suffix is added to the whole path as a string, so an existing extension stays:
        // "save.gz" gives "save.gz.part".
        EXPECT_FALSE(fs::exists(c.target.string() + ".part"));
        // Tests for a regular file rather than for existence, because in the folder case the
        // target does exist, as a directory.
        EXPECT_FALSE(fs::is_regular_file(c.target));
    }
}

TEST(GzipFileTask, AFailedOrAbandonedTaskKeepsTheOldTarget) {
    Testing::TempDir dir;
    const Bytes old = {'o', 'l', 'd'};
    WriteFile(dir / "target", old);
    const Bytes gz = Gzip::Compress(Content()).Take();
    // Only the last byte of the trailer is missing, so all the data has been unpacked by the time
    // the failure shows. The old target must survive even that.
    WriteFile(dir / "cut.gz", Bytes(gz.begin(), gz.end() - 1));
    WriteFile(dir / "whole.gz", gz);

    Gzip::FileDecompressor failing(dir / "cut.gz", dir / "target", 1024);
    EXPECT_FALSE(failing.Run());
    EXPECT_EQ(ReadFile(dir / "target"), old);
    {
        Gzip::FileDecompressor abandoned(dir / "whole.gz", dir / "target", 1024);
        // Two steps of 1024 bytes stop well short of the end: about one byte in six of the content
        // is noise that cannot shrink. The destructor then has to remove the partial file.
        abandoned.Step();
        abandoned.Step();
        EXPECT_TRUE(fs::exists(dir / "target.part"));
    }
    EXPECT_FALSE(fs::exists(dir / "target.part"));
    EXPECT_EQ(ReadFile(dir / "target"), old);
}

TEST(GzipFileTask, DecompressionIsBounded) {
    Testing::TempDir dir;
    // Four MiB of zeros pack into a small file, but the limit passed below is 1 << 20, or
    // 1,048,576 bytes of output, so the run must stop partway.
    WriteFile(dir / "bomb.gz", Gzip::Compress(Bytes(4 << 20, 0), Gzip::BestLevel).Take());
    Gzip::FileDecompressor task(dir / "bomb.gz", dir / "out", 1024, 1 << 20);
    EXPECT_FALSE(task.Run());
    EXPECT_NE(task.Error().find("exceeds the limit of 1048576 bytes"), std::string::npos)
        << task.Error();
    EXPECT_FALSE(fs::exists(dir / "out"));
    EXPECT_FALSE(fs::exists(dir / "out.part"));
}

}  // namespace
