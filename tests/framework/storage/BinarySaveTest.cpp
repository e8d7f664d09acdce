/*
 * Saves a Progress record, changes the file or the component's version settings, and loads it
 * back. On the way out a record becomes an object graph, then a byte stream, then a compressed
 * payload behind a 16-byte header with signature, main version, sub version and payload length.
 * Loading goes the other way, and the versions decide whether the upgrade step runs or the file is
 * refused. Damaged input must end in an empty result and a logged error.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/compression/Gzip.hpp"
#include "engine/serialization/Writer.hpp"
#include "framework/storage/BinarySaveFile.hpp"
#include "tests/framework/storage/StorageFixture.hpp"
#include "tests/support/LogCapture.hpp"

namespace Testing {
namespace {

using QuorvelFramework::Runtime::BinarySaveFile;
using QuorvelFramework::Runtime::BinarySaveHeader;

using BinarySaveTest = StorageTest;

// Values picked to expose losses: the score needs 64 bits, a third would change if narrowed to
// float, the blob holds a zero byte and 255, and the tags include an empty and a repeated string.
Progress Full() {
    Progress progress;
    progress.Level = 12;
    progress.Score = -5'000'000'000;
    progress.Name = "Tester";
    progress.Finished = true;
    progress.Ratio = 0.25f;
    progress.Precise = 1.0 / 3.0;
    progress.Blob = {0, 1, 2, 255};
    progress.Ids = {3, 1, 4};
    progress.Tags = {"a", "", "a"};
    return progress;
}

// The bytes are binary and may hold zeros, so the string is built from the range and not from a
// terminated pointer.
std::string AsString(const std::vector<std::uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

// Save with the given component settings, load with the fixture's (1.5).
struct VersionCase {
    const char* what;
    std::int32_t savedMain;
    std::int32_t savedSub;
    bool loads;
    // Whether the upgrade step has to be called.
    bool upgraded;
    // Text expected in the log, or null when the case checks none.
    const char* line;
};

TEST_F(BinarySaveTest, RoundTripsEveryMemberKindWithoutUpgrading) {
    Save().BinarySave("Progress", Full());
    bool upgraded = false;
    auto loaded =
        Save().BinaryLoad<Progress>("Progress", [&](Progress&, std::int32_t) { upgraded = true; });
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(*loaded, Full());
    EXPECT_FALSE(upgraded);

    const std::string file = Slurp(Save().BinaryPath("Progress"));
    std::string error;
    auto header = BinarySaveFile::ReadHeader(
        {reinterpret_cast<const std::uint8_t*>(file.data()), file.size()}, error);
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(header->Signature, 0x6D1F3A85);
    EXPECT_EQ(header->MainVersion, 1);
    EXPECT_EQ(header->SubVersion, 5);
    // The length counts the payload alone, without the header.
    EXPECT_EQ(static_cast<std::size_t>(header->Length) + BinarySaveHeader::Size, file.size());
    // The first byte after the header is the first byte of the gzip mark, so the payload was
    // compressed.
    EXPECT_EQ(static_cast<unsigned char>(file[16]), 0x1F);
}

TEST_F(BinarySaveTest, VersionsDecideBetweenLoadingUpgradingAndRefusing) {
    // Against 1.5, a lower main version is refused (0.5), while 1.4 and 2.0 load through the
    // upgrade step and 1.9 loads as it is.
    const VersionCase cases[] = {
        {"same version", 1, 5, true, false, nullptr},
        {"older sub version", 1, 4, true, true, "本地存档需要更新"},
        {"older main version", 0, 5, false, false, "本地存档太老，需要重新构建"},
        {"newer main version", 2, 0, true, true, "本地存档需要更新"},
        {"newer sub version", 1, 9, true, false, nullptr},
    };
    for (const VersionCase& version : cases) {
        SCOPED_TRACE(version.what);
        Save().SaveFileMainVersion = version.savedMain;
        Save().SaveFileSubVersion = version.savedSub;
        Save().BinarySave("Progress", Full());
        // The same settings are written when saving and compared when loading, so they go back to
        // 1.5 before the load.
        Save().SaveFileMainVersion = 1;
        Save().SaveFileSubVersion = 5;

        LogCapture log;
        // Stays empty if the step is not called, which no sub version value could show.
        std::optional<std::int32_t> upgradedFrom;
        auto loaded = Save().BinaryLoad<Progress>("Progress", [&](Progress& old, std::int32_t sub) {
            upgradedFrom = sub;
            old.Name = "upgraded";
        });
        EXPECT_EQ(loaded.has_value(), version.loads);
        EXPECT_EQ(upgradedFrom.has_value(), version.upgraded);
        if (version.upgraded) {
            EXPECT_EQ(*upgradedFrom, version.savedSub);
            EXPECT_EQ(loaded->Name, "upgraded");
        }
        if (version.line != nullptr) {
            EXPECT_TRUE(log.Contains(version.line));
        }
    }
}

TEST_F(BinarySaveTest, ARaisedSubVersionHandsTheFileSubVersionToTheUpgradeStep) {
    Save().BinarySave("Progress", Full());
    Save().SaveFileSubVersion = 6;
    LogCapture log;
    std::int32_t seen = -1;
    auto loaded =
        Save().BinaryLoad<Progress>("Progress", [&](Progress&, std::int32_t sub) { seen = sub; });
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(seen, 5);
    EXPECT_EQ(log.Messages(Engine::LogType::Warning), std::vector<std::string>{"本地存档需要更新"});
}

TEST_F(BinarySaveTest, AMemberTheOlderFormatLacksKeepsItsDefaultForTheUpgradeStep) {
    // An earlier version of the record had only Level and Name.
    struct Old {
        std::int32_t Level = 0;
        std::string Name;
        static const QuorvelFramework::Runtime::BinaryRecord<Old>& Binary() {
            // Uses the same class name as Progress, since a file naming another class is refused
            // on load.
            static const auto record =
                QuorvelFramework::Runtime::BinaryRecord<Old>("Tests.Progress", "Tests")
                    .Member("Level", &Old::Level)
                    .Member("Name", &Old::Name);
            return record;
        }
    };
    // Saving as 1.4 makes the later load at 1.5 call the upgrade step, which fills Tags after
    // Level and Name have been read.
    Save().SaveFileSubVersion = 4;
    Save().BinarySave("Progress", Old{7, "old"});
    Save().SaveFileSubVersion = 5;
    auto loaded = Save().BinaryLoad<Progress>(
        "Progress", [](Progress& progress, std::int32_t) { progress.Tags = {"migrated"}; });
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->Level, 7);
    EXPECT_EQ(loaded->Name, "old");
    EXPECT_EQ(loaded->Score, 0);
    EXPECT_EQ(loaded->Tags, std::vector<std::string>{"migrated"});
}

TEST_F(BinarySaveTest, AnUncompressedPayloadLoadsLikeACompressedOne) {
    auto stream = Engine::Nrbf::Write(Progress::Binary().ToGraph(Full()));
    ASSERT_TRUE(stream.Ok());
    // The header's length ends the payload, so the bytes added after it are ignored.
    Put(Save().BinaryPath("Progress"),
        AsString(BinarySaveFile::Write(0x6D1F3A85, 1, 5, stream.Get())) + "trailing bytes");
    auto loaded = Save().BinaryLoad<Progress>("Progress");
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(*loaded, Full());
}

TEST_F(BinarySaveTest, AWrongSignatureIsLoggedAndTheFileStillLoads) {
    Save().SaveFileSignature = 0x01020304;
    Save().BinarySave("Progress", Full());
    Save().SaveFileSignature = 0x6D1F3A85;
    LogCapture log;
    auto loaded = Save().BinaryLoad<Progress>("Progress");
    EXPECT_TRUE(loaded.has_value());
    EXPECT_EQ(log.Errors(), std::vector<std::string>{"存档签名不正确"});
}

TEST_F(BinarySaveTest, DamagedFilesGiveNoneAndAnErrorNamingTheFile) {
    Save().BinarySave("Progress", Full());
    const std::string good = Slurp(Save().BinaryPath("Progress"));
    // The length sits in header bytes 12 to 15, lowest byte first: 0x7FFFFFFF is written as FF FF
    // FF 7F, and -1 as four FF bytes.
    auto withLength = [&](std::int32_t length) {
        std::string file = good;
        for (int i = 0; i < 4; ++i) {
            file[static_cast<std::size_t>(12 + i)] =
                static_cast<char>(static_cast<std::uint32_t>(length) >> (8 * i));
        }
        return file;
    };
    std::string flipped = good;
    // A gzip stream ends in an 8-byte trailer, so the tenth byte from the end still lies in the
    // compressed data. One flipped bit there must be noticed.
    flipped[good.size() - 10] = static_cast<char>(flipped[good.size() - 10] ^ 0x10);
    // A well-formed stream whose root is a class of another name, so only the check of the class
    // can turn it down.
    auto notAProgress = Engine::Nrbf::Write([] {
        Engine::Nrbf::Graph graph;
        auto info = std::make_shared<Engine::Nrbf::ClassInfo>();
        info->Name = "Tests.Other";
        graph.Root = Engine::Nrbf::Value(graph.AddClass(std::move(info)));
        return graph;
    }());
    const struct {
        const char* what;
        std::string content;
    } cases[] = {
        {"empty", ""},
        {"shorter than the header", good.substr(0, 11)},
        {"huge length", withLength(0x7FFFFFFF)},
        {"negative length", withLength(-1)},
        {"truncated payload", good.substr(0, good.size() - 5)},
        {"bit-flipped payload", flipped},
        {"payload is not the format",
         AsString(BinarySaveFile::Write(0x6D1F3A85, 1, 5, std::vector<std::uint8_t>(40, 7)))},
        {"another class", AsString(BinarySaveFile::Write(0x6D1F3A85, 1, 5, notAProgress.Get()))},
    };
    for (const auto& damaged : cases) {
        SCOPED_TRACE(damaged.what);
        Put(Save().BinaryPath("Progress"), damaged.content);
        LogCapture log;
        EXPECT_EQ(Save().BinaryLoad<Progress>("Progress"), std::nullopt);
        ASSERT_FALSE(log.Errors().empty());
        EXPECT_TRUE(log.Contains(Save().BinaryPath("Progress").string()));
    }
    // A file that does not exist gives none as well.
    EXPECT_EQ(Save().BinaryLoad<Progress>("Missing"), std::nullopt);
}

TEST_F(BinarySaveTest, AFailedSaveIsLoggedAndLeavesTheOldFile) {
    Save().BinarySave("Progress", Full());
    const std::string before = Slurp(Save().BinaryPath("Progress"));
    LogCapture log;
    Save().BinarySave("Progress/Inside", Full());
    EXPECT_FALSE(log.Errors().empty());
    // Compared byte for byte, so a partial overwrite would show too.
    EXPECT_EQ(Slurp(Save().BinaryPath("Progress")), before);
}

// Replays the damaged binary saves: each one loads, or gives none with an error, never more.
TEST_F(BinarySaveTest, CorpusOfDamagedFilesNeverCrashes) {
    const auto corpus = SourceDir() / "tests" / "framework" / "storage" / "corpus" / "binary";
    int replayed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        SCOPED_TRACE(entry.path().filename().string());
        // Each entry is copied into the test's own save location, so the corpus itself is not
        // written to.
        Put(Save().BinaryPath("Corpus"), Slurp(entry.path()));
        auto loaded = Save().BinaryLoad<Progress>("Corpus");
        const std::string name = entry.path().filename().string();
        // Only these three names are expected to load. A file added to the corpus counts as
        // damaged unless its name is added here.
        if (name == "good.bin" || name == "uncompressed.bin" || name == "wrong_signature.bin") {
            ASSERT_TRUE(loaded.has_value());
            EXPECT_EQ(loaded->Level, 42);
        } else {
            EXPECT_EQ(loaded, std::nullopt);
        }
        ++replayed;
    }
    // An empty corpus folder would otherwise pass without checking a single file.
    EXPECT_GT(replayed, 0);
}

}  // namespace
}  // namespace Testing
