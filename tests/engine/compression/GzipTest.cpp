/*
 * Checks gzip compression and decompression in memory, without files. Most tests compress a known
 * buffer and then decompress it whole, damaged, joined to another stream, under an output limit or
 * in pieces. Failures are compared by their full text, offsets included, so rewording a message or
 * changing where an error is noticed breaks these tests. The last test drives the inflater
 * directly, feeding it piece by piece and then asking it to finish.
 */
#include <gtest/gtest.h>

#include <random>

#include "engine/compression/Gzip.hpp"
#include "engine/compression/Inflater.hpp"

namespace {

using namespace Engine;
using Gzip::Bytes;

Bytes Random(std::size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    Bytes bytes(size);
    for (auto& byte : bytes) {
        byte = static_cast<std::uint8_t>(generator());
    }
    return bytes;
}

Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

Bytes CompressOk(const Bytes& data, int level = Gzip::DefaultLevel) {
    auto compressed = Gzip::Compress(data, level);
    EXPECT_TRUE(compressed.Ok()) << compressed.Error();
    return compressed.Take();
}

TEST(Gzip, RoundTripsAnyContentAtAnyLevel) {
    // The inputs cover the extremes: nothing, a single zero byte, short text, noise that does not
    // shrink and one long run of the same byte.
    const std::vector<Bytes> inputs = {
        {}, {0}, Text("hello, world"), Random(300'000, 1), Bytes(1 << 20, 'z')};
    for (int level : {Gzip::DefaultLevel, 0, 1, Gzip::BestLevel}) {
        for (const Bytes& input : inputs) {
            SCOPED_TRACE("level " + std::to_string(level) + ", " + std::to_string(input.size()) +
                         " bytes");
            const Bytes compressed = CompressOk(input, level);
            EXPECT_TRUE(Gzip::HasSignature(compressed));
            auto back = Gzip::Decompress(compressed);
            ASSERT_TRUE(back.Ok()) << back.Error();
            EXPECT_EQ(back.Get(), input);
        }
    }
    // A level out of range is refused with an error instead of being moved to the nearest valid
    // one.
    EXPECT_FALSE(Gzip::Compress(Text("x"), 10).Ok());
}

TEST(Gzip, SignatureNeedsBothBytes) {
    // Empty and one-byte inputs require the length to be checked before the second byte is read.
    EXPECT_FALSE(Gzip::HasSignature({}));
    EXPECT_FALSE(Gzip::HasSignature(Bytes{0x1F}));
    EXPECT_FALSE(Gzip::HasSignature(Bytes{0x1F, 0x8C}));
    EXPECT_TRUE(Gzip::HasSignature(Bytes{0x1F, 0x8B}));
}

TEST(Gzip, DecompressRefusesDamagedStreamsWithTheReason) {
    const Bytes good =
        CompressOk(Text("The quick brown fox jumps over the lazy dog, twice. "
                        "The quick brown fox jumps over the lazy dog, twice."));
    const std::size_t size = good.size();
    auto flipped = [&](std::size_t at) {
        Bytes bytes = good;
        bytes[at] ^= 0x01;
        return bytes;
    };
    auto cut = [&](std::size_t length) {
        return Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length));
    };
    Bytes trailing = good;
    trailing.push_back(0);
    struct Case {
        const char* name;
        Bytes input;
        std::string error;
    };
    // The trailer is the last eight bytes: the CRC-32 starts at size - 8 and the length at size -
    // 4. A flip in either field is reported at the offset just past it, hence size - 4 for the CRC
    // and size for the length.
    const std::vector<Case> cases = {
        {"empty", {}, "gzip: empty input, not a gzip stream"},
        {"not gzip", Text("PK\3\4zip"),
         "gzip: not a gzip stream (byte 0x50 at offset 0 where the signature 1F 8B belongs)"},
        {"half a signature",
         {0x1F, 0x00},
         "gzip: not a gzip stream (byte 0x00 at offset 1 where the signature 1F 8B belongs)"},
        {"cut in the header", cut(5),
         "gzip: truncated, the stream ends at offset 5 inside a member"},
        {"cut in the data", cut(size / 2),
         "gzip: truncated, the stream ends at offset " + std::to_string(size / 2) +
             " inside a member"},
        {"cut in the trailer", cut(size - 3),
         "gzip: truncated, the stream ends at offset " + std::to_string(size - 3) +
             " inside a member"},
        {"CRC flipped", flipped(size - 8),
         "gzip: CRC-32 mismatch at offset " + std::to_string(size - 4)},
        {"length flipped", flipped(size - 4),
         "gzip: length mismatch (the trailer's size differs from the data) at offset " +
             std::to_string(size)},
        {"trailing byte", trailing,
         "gzip: unexpected data after the end of the gzip stream at offset " +
             std::to_string(size)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = Gzip::Decompress(c.input);
        ASSERT_FALSE(result.Ok());
        EXPECT_EQ(result.Error(), c.error);
    }
    // A flipped bit inside the compressed data fails one way or another, never silently.
    for (std::size_t at = 10; at < size - 8; ++at) {
        EXPECT_FALSE(Gzip::Decompress(flipped(at)).Ok()) << "bit flipped at " << at;
    }
}

// The gzip format lets members follow one another, each with its own header and trailer. Bytes
// after a member are therefore accepted if they form another member, unlike the single zero byte
// refused above.
TEST(Gzip, ConcatenatedMembersDecompressAsOneStream) {
    Bytes both = CompressOk(Text("first "));
    const Bytes second = CompressOk(Text("second"));
    both.insert(both.end(), second.begin(), second.end());
    auto result = Gzip::Decompress(both);
    ASSERT_TRUE(result.Ok()) << result.Error();
    EXPECT_EQ(result.Get(), Text("first second"));
}

TEST(Gzip, OutputBeyondTheBoundIsRefused) {
    const Bytes bomb = CompressOk(Bytes(8 << 20, 0), Gzip::BestLevel);
    // 8 MiB in fewer than 16,384 bytes is a ratio above 512 to 1, so the size of the input says
    // little about the size of the output.
    ASSERT_LT(bomb.size(), 16'384u);
    auto refused = Gzip::Decompress(bomb, 1 << 20);
    ASSERT_FALSE(refused.Ok());
    EXPECT_EQ(refused.Error(), "gzip: decompressed data exceeds the limit of 1048576 bytes");
    // Output of exactly the limit, 8,388,608 bytes, is still accepted; only going beyond it fails.
    EXPECT_TRUE(Gzip::Decompress(bomb, 8 << 20).Ok());
    // With the largest possible limit, a check written as limit + 1 would wrap to zero and refuse
    // everything.
    EXPECT_TRUE(Gzip::Decompress(bomb, UINT64_MAX).Ok());
}

TEST(Gzip, InflaterTakesInputInPiecesOfAnySize) {
    const Bytes input = Random(50'000, 2);
    const Bytes compressed = CompressOk(input);
    // Pieces of one byte split the header, the compressed codes and the trailer between calls, so
    // the inflater must carry its state from one Feed() to the next.
    for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
        SCOPED_TRACE(piece);
        Gzip::Inflater inflater;
        Bytes output;
        for (std::size_t at = 0; at < compressed.size(); at += piece) {
            // The last piece is usually shorter; a subspan reaching past the end would be
            // undefined behaviour.
            const std::size_t length = std::min(piece, compressed.size() - at);
            ASSERT_TRUE(inflater.Feed(std::span(compressed).subspan(at, length), output))
                << inflater.Error();
        }
        // A successful Feed() only means that nothing is wrong so far. Finish() tells whether the
        // stream really came to its end.
        ASSERT_TRUE(inflater.Finish()) << inflater.Error();
        EXPECT_EQ(output, input);
        EXPECT_EQ(inflater.BytesIn(), compressed.size());
    }
}

}  // namespace
