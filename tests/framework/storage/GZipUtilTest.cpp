/*
 * Checks the gzip helpers at three levels: header, hex and buffer functions, packs that hold a
 * folder tree, and a corpus of stored pack files. A pack is a serialized list of entries,
 * compressed with gzip; folders carry no buffer and files carry their bytes. Most folder tests
 * pack the fixture's small tree, then read the pack whole, list it or unpack it, and compare names
 * and contents. Others build entries by hand to reach names that packing a real folder would not
 * give. Unpacking needs an existing target folder and must leave it unchanged when the pack is
 * damaged or over the limit.
 */
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/serialization/Reader.hpp"
#include "framework/storage/GZipUtil.hpp"
#include "framework/storage/StorageError.hpp"
#include "tests/framework/storage/StorageFixture.hpp"
#include "tests/support/LogCapture.hpp"
#include "tests/support/TempDir.hpp"

namespace Testing {
namespace {

using QuorvelFramework::Runtime::GZipUtil;
using QuorvelFramework::Runtime::StorageError;
using Entry = GZipUtil::SerializeFileInfo;

TEST(GZipUtilTest, RecognisesTheGzipHeader) {
    // The empty and one-byte inputs check that the length is tested before the second byte is
    // read. Only 1F followed by 8B counts as a header.
    const struct {
        std::vector<std::uint8_t> bytes;
        bool gzip;
    } cases[] = {{{}, false}, {{0x1F}, false}, {{0x1F, 0x8B}, true}, {{0x1F, 0x8C, 0}, false}};
    for (const auto& entry : cases) {
        EXPECT_EQ(GZipUtil::IsGZipHeader(entry.bytes), entry.gzip) << entry.bytes.size();
    }
}

TEST(GZipUtilTest, TurnsHexTextIntoBytes) {
    // Pairs of hex digits are split by dashes and may be in either case. A lone digit, as in
    // "0A-f", is refused rather than padded, and empty text gives no bytes.
    EXPECT_EQ(GZipUtil::ToByteArray("0A-ff-10"), (GZipUtil::Bytes{0x0A, 0xFF, 0x10}));
    EXPECT_EQ(GZipUtil::ToByteArray(""), GZipUtil::Bytes{});
    for (const char* bad : {"0A-f", "0G", "zz"}) {
        EXPECT_THROW(GZipUtil::ToByteArray(bad), std::invalid_argument) << bad;
    }
}

TEST(GZipUtilTest, CompressesBuffersAndRefusesWhatIsNotGzip) {
    const auto data = BytesOf(std::string(10000, 'x') + "tail");
    const auto packed = GZipUtil::Compress(data);
    EXPECT_TRUE(GZipUtil::IsGZipHeader(packed));
    EXPECT_LT(packed.size(), data.size());
    EXPECT_EQ(GZipUtil::Decompress(packed), data);
    EXPECT_THROW(GZipUtil::Decompress(data), StorageError);
    // The last four bytes of a gzip stream hold the length of the content. Without them the
    // compressed data is still complete, so this checks that a short trailer alone is enough for
    // an error.
    EXPECT_THROW(GZipUtil::Decompress({packed.begin(), packed.end() - 4}), StorageError);
}

// Gives each test a fresh folder with one file at the top and one in a subfolder. The pack is
// written beside the input folder, not inside it, so packing never meets its own output.
class FolderPackTest : public ::testing::Test {
  protected:
    FolderPackTest() {
        Put(m_Temp / "in" / "a.txt", "alpha");
        Put(m_Temp / "in" / "Sub" / "b.txt", "beta\n\x00\xFF" + std::string(3000, 'b'));
    }
    std::filesystem::path In() const { return m_Temp / "in"; }
    std::filesystem::path Pack() const { return m_Temp / "in.pack"; }
    const TempDir& Temp() const { return m_Temp; }

  private:
    TempDir m_Temp;
};

TEST_F(FolderPackTest, PacksSubfoldersBeforeFilesWithRelativeNames) {
    GZipUtil::Compress(In(), Pack());
    const std::string pack = Slurp(Pack());
    const auto entries = GZipUtil::ReadPack(BytesOf(pack));
    // A folder's entry comes first, then what it holds, and the files of the upper level follow
    // after all its subfolders. Entry names start with a slash and are relative to the packed
    // folder.
    const std::vector<Entry> expected = {
        {"/Sub", std::nullopt, false},
        {"/Sub/b.txt", BytesOf(Slurp(In() / "Sub" / "b.txt")), true},
        {"/a.txt", BytesOf("alpha"), true},
    };
    EXPECT_EQ(entries, expected);

    // The stream names the entry class and library of the format.
    const auto stream = GZipUtil::Decompress(BytesOf(pack));
    const std::string text(stream.begin(), stream.end());
    // The names can be found with a plain text search only after decompression, which is why the
    // stream is unpacked first.
    EXPECT_NE(text.find("QuorvelFramework.Runtime.GZipUtil+SerializeFileInfo"), std::string::npos);
    EXPECT_NE(text.find("GZip, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null"),
              std::string::npos);
    EXPECT_NE(text.find("System.Collections.Generic.List`1"), std::string::npos);
}

TEST_F(FolderPackTest, UnpacksIntoAnEmptyFolderTheSameTree) {
    GZipUtil::Compress(In(), Pack());
    // DeCompress does not create its target: the same call with a folder that does not exist
    // throws further down.
    std::filesystem::create_directory(Temp() / "out");
    GZipUtil::DeCompress(Pack(), Temp() / "out");
    EXPECT_EQ(Slurp(Temp() / "out" / "a.txt"), "alpha");
    EXPECT_EQ(Slurp(Temp() / "out" / "Sub" / "b.txt"), Slurp(In() / "Sub" / "b.txt"));
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry :
         std::filesystem::recursive_directory_iterator(Temp() / "out")) {
        ++count;
    }
    // Three entries are the folder Sub, the file in it and a.txt; a higher count would mean that
    // unpacking left something extra behind.
    EXPECT_EQ(count, 3u);
    EXPECT_THROW(GZipUtil::DeCompress(Pack(), Temp() / "missing"), StorageError);
    EXPECT_THROW(GZipUtil::Compress(Temp() / "missing", Pack()), StorageError);
}

TEST_F(FolderPackTest, OnlyTheLeadingFolderPathIsTakenOffNames) {
    // The folder's own path text recurs deeper in the tree.
    const auto deep = In() / In().relative_path() / "c.txt";
    Put(deep, "gamma");
    GZipUtil::Compress(In(), Pack());
    const auto entries = GZipUtil::ReadPack(BytesOf(Slurp(Pack())));
    const std::string expected = "/" + In().relative_path().generic_string() + "/c.txt";
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [&](const Entry& entry) {
        return entry.FileName == expected;
    })) << expected;

    std::filesystem::create_directory(Temp() / "out");
    GZipUtil::DeCompress(Pack(), Temp() / "out");
    EXPECT_EQ(Slurp(Temp() / "out" / In().relative_path() / "c.txt"), "gamma");
}

TEST_F(FolderPackTest, EntriesThatWouldLandOutsideTheFolderAreSkipped) {
    // The first two names climb above the target: in "/Sub/../../escaped2.txt" one step cancels
    // Sub and the next leaves the folder. "/.." names the parent and "/" the target itself. The
    // last two contain only doubled slashes or single dots, which resolve to places inside the
    // folder.
    const std::vector<Entry> hostile = {
        {"/../escaped.txt", BytesOf("no"), true},
        {"/Sub/../../escaped2.txt", BytesOf("no"), true},
        {"/..", std::nullopt, false},
        {"/", BytesOf("no"), true},
        {"//kept.txt", BytesOf("yes"), true},
        {"/./Sub/./inside.txt", BytesOf("yes"), true},
    };
    std::filesystem::create_directory(Temp() / "out");
    LogCapture log;
    // The serialized entries go in directly, without compression. DeCompress is the call that
    // starts from a packed file.
    GZipUtil::DeSerializeFiles(GZipUtil::SerializeEntries(hostile), Temp() / "out");
    EXPECT_FALSE(std::filesystem::exists(Temp() / "escaped.txt"));
    EXPECT_FALSE(std::filesystem::exists(Temp() / "escaped2.txt"));
    EXPECT_EQ(Slurp(Temp() / "out" / "kept.txt"), "yes");
    // No entry names the folder Sub alone, so writing this file has to create its parent folder.
    EXPECT_EQ(Slurp(Temp() / "out" / "Sub" / "inside.txt"), "yes");
    // One warning for each of the four skipped entries and none for the two that were written.
    EXPECT_EQ(log.Messages(Engine::LogType::Warning).size(), 4u);
}

TEST_F(FolderPackTest, TheSameFolderGivesTheSameNamesHoweverItIsTyped) {
    // Replaces every separator, including the leading one, so the whole path arrives in the
    // backslash form.
    std::string backslashed = In().string() + "/";
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
    // If the typed text were cut off names by its length, a trailing "//" or "/Sub/.." would
    // remove the wrong number of characters. The names can only agree when the path is normalised
    // first.
    for (const std::string& typed :
         {In().string(), In().string() + "/", In().string() + "//", In().string() + "/./",
          In().string() + "/Sub/..", backslashed}) {
        SCOPED_TRACE(typed);
        GZipUtil::Compress(typed, Pack());
        std::vector<std::string> names;
        for (const Entry& entry : GZipUtil::ReadPack(BytesOf(Slurp(Pack())))) {
            names.push_back(entry.FileName);
        }
        EXPECT_EQ(names, (std::vector<std::string>{"/Sub", "/Sub/b.txt", "/a.txt"}));
    }
}

// A pack is read whole into memory under a bound; packing refuses what unpacking would, with
// the same message.
TEST_F(FolderPackTest, PackingAndUnpackingShareOneBound) {
    // The file b.txt alone holds more than 3000 bytes, so a limit of 1000 is certain to be
    // exceeded. The same value is passed to both directions.
    constexpr std::uint64_t lowered = 1000;
    std::string packing;
    try {
        GZipUtil::Compress(In(), Pack(), {}, lowered);
    } catch (const StorageError& error) {
        packing = error.what();
    }
    // If nothing was thrown, the text is still empty and this search fails, so the test needs no
    // separate check for a missing exception.
    EXPECT_NE(packing.find("exceeds the limit of 1000 bytes"), std::string::npos) << packing;
    EXPECT_FALSE(std::filesystem::exists(Pack()));

    // Packs again under the default limit, because unpacking needs a valid pack that is too large
    // only for the lowered limit.
    GZipUtil::Compress(In(), Pack());
    std::filesystem::create_directory(Temp() / "out");
    std::string unpacking;
    try {
        GZipUtil::DeCompress(Pack(), Temp() / "out", lowered);
    } catch (const StorageError& error) {
        unpacking = error.what();
    }
    EXPECT_EQ(unpacking, packing);
    // The limit has to be noticed before the first entry is written, otherwise a.txt or Sub could
    // remain in the folder.
    EXPECT_TRUE(std::filesystem::is_empty(Temp() / "out"));
}

// A link that already stands in the target folder is never written through, and names from
// the pack reach the log quoted, so they cannot forge lines.
TEST_F(FolderPackTest, UnpackingNeverWritesThroughLinksAndQuotesSkippedNames) {
    const auto out = Temp() / "out";
    const auto elsewhere = Temp() / "elsewhere";
    std::filesystem::create_directories(out);
    std::filesystem::create_directories(elsewhere);
    // One link points to an existing folder and the other to a file that does not exist yet.
    // Opening the second for writing would create the file in the other folder, so checking that a
    // link's target exists would not be enough.
    std::filesystem::create_directory_symlink(elsewhere, out / "Sub");
    std::filesystem::create_symlink(elsewhere / "a.txt", out / "a.txt");
    const std::vector<Entry> entries = {
        {"/Sub", std::nullopt, false},       {"/Sub/b.txt", BytesOf("no"), true},
        {"/a.txt", BytesOf("no"), true},     {"/../x\n[Error] forged", BytesOf("no"), true},
        {"/kept.txt", BytesOf("yes"), true},
    };
    LogCapture log;
    GZipUtil::DeSerializeFiles(GZipUtil::SerializeEntries(entries), out);
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere));
    // The link itself must survive: replacing it with a regular file would also keep the other
    // folder empty, but would change what already stood in the target.
    EXPECT_TRUE(std::filesystem::is_symlink(out / "a.txt"));
    EXPECT_EQ(Slurp(out / "kept.txt"), "yes");
    const auto warnings = log.Messages(Engine::LogType::Warning);
    // Four entries are skipped: the folder that is a link, the file below it, the file that is a
    // link, and the name that climbs out. Only kept.txt is written.
    ASSERT_EQ(warnings.size(), 4u);
    for (const std::string& warning : warnings) {
        EXPECT_EQ(warning.find('\n'), std::string::npos) << warning;
    }
    // In a raw string the backslash and the n are two characters, so this looks for the escaped
    // form of the line break.
    EXPECT_TRUE(log.Contains(R"("/../x\n[Error] forged")"));
    EXPECT_TRUE(log.Contains(R"("/Sub/b.txt")"));
}

TEST_F(FolderPackTest, ALinkBackUpTheTreeDoesNotMakeTheWalkEndless) {
    std::filesystem::create_directory_symlink(In(), In() / "Sub" / "loop");
    GZipUtil::Compress(In(), Pack());
    // The count stays at the fixture's three entries, so the link is neither followed nor stored
    // as an entry of its own.
    EXPECT_EQ(GZipUtil::ReadPack(BytesOf(Slurp(Pack()))).size(), 3u);
}

// Files that span many compression blocks, an empty file and an empty folder: the pack is one
// gzip stream the gzip program accepts, the whole-pack reader sees every entry, and unpacking
// gives the same tree.
TEST_F(FolderPackTest, ALargeFolderPacksIntoOneStandardStreamAndBack) {
    std::string large;
    // Each piece is about 14 bytes, so 3 MiB is reached near i = 226,000. The product i * 7919
    // fits an int only up to i = 271,181, so a much larger file, such as 4 MiB, would need a wider
    // type.
    for (int i = 0; large.size() < (3u << 20); ++i) {
        large += "coin " + std::to_string(i * 7919 % 10007) + " car ";
    }
    Put(In() / "Sub" / "large.txt", large);
    Put(In() / "empty.txt", "");
    std::filesystem::create_directories(In() / "Empty");
    GZipUtil::Compress(In(), Pack());
    // Asks the installed gzip program to test the stream, so the result does not depend on this
    // library's own reader. A return value of 0 means the whole stream was accepted.
    EXPECT_EQ(std::system(("gzip -t " + Pack().string()).c_str()), 0);

    const auto entries = GZipUtil::ReadPack(BytesOf(Slurp(Pack())));
    std::vector<std::string> names;
    for (const Entry& entry : entries) {
        names.push_back(entry.FileName);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"/Empty", "/Sub", "/Sub/b.txt", "/Sub/large.txt",
                                               "/a.txt", "/empty.txt"}));
    // These indexes rely on the name order checked just above: 3 is large.txt and 5 is empty.txt.
    EXPECT_EQ(entries[3].FileBuffer, BytesOf(large));
    // An empty file has a buffer with no bytes in it, while a folder has no buffer. Losing that
    // difference would turn empty files into something else on unpacking.
    EXPECT_EQ(entries[5].FileBuffer, GZipUtil::Bytes{});

    const auto out = Temp() / "out";
    std::filesystem::create_directory(out);
    GZipUtil::DeCompress(Pack(), out);
    EXPECT_EQ(Slurp(out / "Sub" / "large.txt"), large);
    EXPECT_EQ(Slurp(out / "Sub" / "b.txt"), Slurp(In() / "Sub" / "b.txt"));
    EXPECT_TRUE(std::filesystem::is_regular_file(out / "empty.txt"));
    EXPECT_TRUE(std::filesystem::is_directory(out / "Empty"));
}

// Packs written whole by one compressor, every entry ahead of every content, still unpack.
TEST_F(FolderPackTest, PacksWrittenWholeStillUnpack) {
    std::vector<Entry> list;
    GZipUtil::GenerateSerializeFileInfoList(list, In());
    for (Entry& entry : list) {
        // The generated list holds names that begin with the input folder's path. They are made
        // relative here, with a leading slash, so that they match the form Compress writes.
        entry.FileName =
            "/" + std::filesystem::path(entry.FileName).lexically_relative(In()).generic_string();
    }
    GZipUtil::CreateCompressFile(GZipUtil::SerializeEntries(list), Pack());
    const auto out = Temp() / "out";
    std::filesystem::create_directory(out);
    GZipUtil::DeCompress(Pack(), out);
    EXPECT_EQ(Slurp(out / "a.txt"), "alpha");
    EXPECT_EQ(Slurp(out / "Sub" / "b.txt"), Slurp(In() / "Sub" / "b.txt"));
}

// Listing reads a pack in pieces and tells what reading it whole tells, for packs streamed
// and packs written whole (contents after all entries); a damaged pack is an error naming it.
TEST_F(FolderPackTest, ListingAPackMatchesReadingItWhole) {
    Put(In() / "empty.txt", "");
    // Reduces whole entries to what a listing holds: the name, the file flag and the size in place
    // of the bytes. Folders get no size, and an empty file gets 0.
    const auto listed = [](const std::vector<Entry>& entries) {
        std::vector<GZipUtil::PackListing> listing;
        for (const Entry& entry : entries) {
            listing.push_back({entry.FileName, entry.IsFile,
                               entry.FileBuffer
                                   ? std::optional<std::uint64_t>(entry.FileBuffer->size())
                                   : std::nullopt});
        }
        return listing;
    };
    GZipUtil::Compress(In(), Pack());
    EXPECT_EQ(GZipUtil::ListPack(Pack()), listed(GZipUtil::ReadPack(BytesOf(Slurp(Pack())))));

    std::vector<Entry> whole;
    GZipUtil::GenerateSerializeFileInfoList(whole, In());
    // The names keep their full paths here, which does no harm because listing only reports names
    // and writes nothing.
    GZipUtil::CreateCompressFile(GZipUtil::SerializeEntries(whole), Pack());
    EXPECT_EQ(GZipUtil::ListPack(Pack()), listed(whole));

    const std::string good = Slurp(Pack());
    Put(Pack(), good.substr(0, good.size() / 2));
    try {
        GZipUtil::ListPack(Pack());
        // Reached only when no exception came. Without it, a listing that accepted the cut pack
        // would pass unnoticed.
        ADD_FAILURE() << "a pack cut in half was listed";
    } catch (const StorageError& error) {
        EXPECT_NE(std::string(error.what()).find(Pack().string()), std::string::npos)
            << error.what();
    }
}

// Unpacking checks the whole pack before it writes: a pack cut short or with a changed byte
// leaves the folder as it was.
TEST_F(FolderPackTest, ADamagedPackWritesNothing) {
    Put(In() / "Sub" / "c.txt", std::string(200000, 'c'));
    GZipUtil::Compress(In(), Pack());
    const std::string good = Slurp(Pack());
    const std::string cut = good.substr(0, good.size() - 3);
    std::string changed = good;
    // The last eight bytes of a gzip stream are a four-byte checksum and a four-byte length, so
    // the sixth from the end belongs to the checksum. The content stays intact and the mismatch
    // shows only once everything has been read.
    changed[changed.size() - 6] = static_cast<char>(changed[changed.size() - 6] ^ 0x10);
    for (const std::string& damaged : {cut, changed}) {
        Put(Pack(), damaged);
        const auto out = Temp() / "out";
        // Starts each round with an empty folder, so files left by one damaged pack cannot affect
        // the check of the next.
        std::filesystem::remove_all(out);
        std::filesystem::create_directory(out);
        EXPECT_THROW(GZipUtil::DeCompress(Pack(), out), StorageError);
        EXPECT_TRUE(std::filesystem::is_empty(out));
    }
}

// Replays the damaged packs: each one unpacks or throws StorageError, and nothing is ever
// written outside the target folder.
TEST(FolderPackCorpusTest, DamagedPacksNeverCrashOrEscape) {
    const auto corpus = SourceDir() / "tests" / "framework" / "storage" / "corpus" / "packs";
    int replayed = 0;
    for (const auto& file : std::filesystem::directory_iterator(corpus)) {
        SCOPED_TRACE(file.path().filename().string());
        TempDir temp;
        // The target lies four levels below the temporary folder, so a name that climbs up to four
        // levels still lands where the scan below finds it.
        const auto target = temp / "a" / "b" / "c" / "out";
        std::filesystem::create_directories(target);
        const std::string name = file.path().filename().string();
        // The file name decides the expected result. Packs named "escape_" must unpack without an
        // error and still deliver a.txt, so bad names are skipped one by one; every other pack
        // except good.pack must be refused.
        if (name == "good.pack" || name.starts_with("escape_")) {
            EXPECT_NO_THROW(GZipUtil::DeCompress(file.path(), target));
            EXPECT_EQ(Slurp(target / "a.txt"), "alpha");
        } else {
            EXPECT_THROW(GZipUtil::DeCompress(file.path(), target), StorageError);
        }
        for (const auto& written : std::filesystem::recursive_directory_iterator(temp.Path())) {
            const auto& path = written.path();
            // Passes over the target and the folders leading to it, which the test made itself.
            // The added slash keeps a sibling such as "a/b2" from counting as a parent of
            // "a/b/c/out".
            if (path == target || target.string().starts_with(path.string() + "/")) {
                continue;
            }
            const auto relative = path.lexically_relative(target);
            // A relative path that begins with ".." lies outside the target.
            EXPECT_TRUE(!relative.empty() && *relative.begin() != "..") << "outside: " << path;
        }
        ++replayed;
    }
    // An empty corpus folder would otherwise let the test pass without checking a single pack.
    EXPECT_GT(replayed, 0);
}

}  // namespace
}  // namespace Testing
