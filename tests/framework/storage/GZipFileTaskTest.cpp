/*
 * Runs two gzip tasks, one packing a file and one unpacking it, through the same life cycle:
 * construct, call Start, then call Update until IsDone holds. With the last constructor argument
 * true, Start does the whole job and no Update is needed. The fixture writes one text file into a
 * temporary folder, and the tests compare the results with that text. A missing or damaged source
 * reaches the caller as a StorageError, while a target that cannot be created shows only through
 * IsFailed and Error.
 */
#include <string>

#include <gtest/gtest.h>

#include "framework/storage/GZipFileTask.hpp"
#include "framework/storage/GZipUtil.hpp"
#include "framework/storage/StorageError.hpp"
#include "tests/framework/storage/StorageFixture.hpp"
#include "tests/support/TempDir.hpp"

namespace Testing {
namespace {

using QuorvelFramework::Runtime::GZipFileCompress;
using QuorvelFramework::Runtime::GZipFileDecompress;
using QuorvelFramework::Runtime::GZipUtil;
using QuorvelFramework::Runtime::StorageError;

class GZipFileTaskTest : public ::testing::Test {
  protected:
    GZipFileTaskTest() {
        // Lines are 7 to 11 bytes long, so the text is at least 140,000 bytes and needs many steps
        // at a size of 4096. The largest product, 19999 * 7919 = 158,372,081, still fits an int.
        for (int i = 0; i < 20000; ++i) {
            m_Content += "line " + std::to_string(i * 7919 % 10007) + "\n";
        }
        // The unnamed stream closes at the end of this statement, so the file is complete before a
        // test opens it.
        std::ofstream(Source(), std::ios::binary) << m_Content;
    }
    std::string Source() const { return (m_Temp / "source.txt").string(); }
    std::string At(const char* name) const { return (m_Temp / name).string(); }
    const std::string& Content() const { return m_Content; }

  private:
    TempDir m_Temp;
    std::string m_Content;
};

TEST_F(GZipFileTaskTest, StepWiseCompressAndDecompressRoundTripWithRisingProgress) {
    GZipFileCompress compress(Source(), At("packed.gz"), 4096, false);
    compress.Start();
    EXPECT_EQ(compress.BytesTotalToProcess(), static_cast<std::int64_t>(Content().size()));
    float last = 0.0f;
    int steps = 0;
    while (!compress.IsDone()) {
        compress.Update();
        EXPECT_GE(compress.Progress(), last);
        last = compress.Progress();
        // Ends the test if the task never reports done, instead of looping forever.
        ASSERT_LT(++steps, 10000);
    }
    EXPECT_FALSE(compress.IsFailed());
    EXPECT_GT(steps, 10);
    EXPECT_EQ(compress.Progress(), 1.0f);
    EXPECT_EQ(compress.BytesTotalProcessed(), static_cast<std::int64_t>(Content().size()));

    GZipFileDecompress decompress(At("packed.gz"), At("unpacked.txt"), 1024, false);
    decompress.Start();
    last = 0.0f;
    while (!decompress.IsDone()) {
        decompress.Update();
        EXPECT_GE(decompress.Progress(), last);
        EXPECT_LE(decompress.Progress(), 1.0f);
        // Unpacking must not report 1.0 early: a caller may take full progress for completion
        // while output is still being written.
        if (!decompress.IsDone()) {
            EXPECT_LT(decompress.Progress(), 1.0f) << "progress follows the compressed input";
        }
        last = decompress.Progress();
    }
    EXPECT_FALSE(decompress.IsFailed());
    EXPECT_EQ(decompress.BytesTotalProcessed(), static_cast<std::int64_t>(Content().size()));
    EXPECT_EQ(Slurp(At("unpacked.txt")), Content());
}

TEST_F(GZipFileTaskTest, OneGoModeFinishesInStart) {
    GZipFileCompress compress(Source(), At("packed.gz"), 20480, true);
    compress.Start();
    EXPECT_TRUE(compress.IsDone());
    EXPECT_EQ(compress.Progress(), 1.0f);
    // Unpacking the file through the in-memory functions shows that both sides agree on the
    // format, which a round trip through the two tasks alone would not prove.
    const std::string packed = Slurp(At("packed.gz"));
    EXPECT_EQ(GZipUtil::Decompress(BytesOf(packed)),
              GZipUtil::Bytes(Content().begin(), Content().end()));

    GZipFileDecompress decompress(At("packed.gz"), At("unpacked.txt"), 20480, true);
    decompress.Start();
    EXPECT_TRUE(decompress.IsDone());
    EXPECT_EQ(Slurp(At("unpacked.txt")), Content());
}

TEST_F(GZipFileTaskTest, AMissingSourceFailsTheStartNamingIt) {
    GZipFileCompress compress(At("missing.txt"), At("out.gz"));
    EXPECT_THROW(compress.Start(), StorageError);
    // The task counts as done even though Start threw, so a loop that polls IsDone still ends.
    EXPECT_TRUE(compress.IsDone());
    EXPECT_NE(compress.Error().find("missing.txt"), std::string::npos);
    GZipFileDecompress decompress(At("missing.gz"), At("out.txt"));
    EXPECT_THROW(decompress.Start(), StorageError);
    EXPECT_TRUE(decompress.IsDone());
}

TEST_F(GZipFileTaskTest, AFailedCompressionSaysSoAndLeavesNoPartialTarget) {
    // The parent folder does not exist, so the target cannot be created. Start must not throw
    // here; the failure is read from the task's state after the loop.
    const std::string target = At("no-such-folder/out.gz");
    GZipFileCompress compress(Source(), target, 4096, false);
    EXPECT_NO_THROW(compress.Start());
    while (!compress.IsDone()) {
        compress.Update();
    }
    EXPECT_TRUE(compress.IsFailed());
    EXPECT_FALSE(compress.Error().empty());
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(GZipFileTaskTest, ADamagedSourceFailsTheDecompressionAndKeepsTheOldTarget) {
    GZipFileCompress(Source(), At("packed.gz"), 20480, true).Start();
    std::string packed = Slurp(At("packed.gz"));
    // The first file starts as valid gzip but ends halfway, and the second has no gzip header at
    // all, so both a late and an early failure are covered.
    std::ofstream(At("cut.gz"), std::ios::binary) << packed.substr(0, packed.size() / 2);
    std::ofstream(At("plain.gz"), std::ios::binary) << Content();
    for (const char* source : {"cut.gz", "plain.gz"}) {
        SCOPED_TRACE(source);
        std::ofstream(At("old.txt"), std::ios::binary) << "previous";
        GZipFileDecompress decompress(At(source), At("old.txt"), 4096, false);
        bool thrown = false;
        // Start and Update share one try block because the test does not fix which of them meets
        // the damage.
        try {
            decompress.Start();
            while (!decompress.IsDone()) {
                decompress.Update();
            }
        } catch (const StorageError&) {
            thrown = true;
        }
        EXPECT_TRUE(thrown);
        EXPECT_TRUE(decompress.IsFailed());
        EXPECT_TRUE(decompress.IsDone());
        EXPECT_EQ(Slurp(At("old.txt")), "previous");
    }
}

}  // namespace
}  // namespace Testing
