#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "engine/compression/Gzip.hpp"
#include "engine/compression/ParallelDeflater.hpp"
#include "tests/support/TempDir.hpp"

namespace {

using namespace Engine;
using Gzip::Bytes;
using Gzip::ParallelDeflater;

// Text-like bytes with random stretches, so blocks both compress and refer back.
Bytes Mixed(std::size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    const std::string words[] = {"coin ", "car ", "nitrous ", "{\"Id\":", "distance "};
    Bytes bytes;
    while (bytes.size() < size) {
        if (generator() % 8 == 0) {
            bytes.push_back(static_cast<std::uint8_t>(generator()));
        } else {
            const std::string& word = words[generator() % 5];
            bytes.insert(bytes.end(), word.begin(), word.end());
        }
    }
    bytes.resize(size);
    return bytes;
}

// The input fed in uneven pieces; the output as the sink received it.
Bytes Deflate(const Bytes& input, unsigned threads, std::size_t piece) {
    Bytes output;
    ParallelDeflater deflater(
        [&](std::span<const std::uint8_t> bytes) {
            output.insert(output.end(), bytes.begin(), bytes.end());
            return true;
        },
        threads);
    for (std::size_t at = 0; at < input.size(); at += piece) {
        EXPECT_TRUE(deflater.Feed(std::span(input).subspan(at, std::min(piece, input.size() - at))))
            << deflater.Error();
    }
    EXPECT_TRUE(deflater.Finish()) << deflater.Error();
    EXPECT_EQ(deflater.BytesIn(), input.size());
    return output;
}

// Every size around the block boundaries, on one thread and on several: one gzip member that
// zlib reads back exactly (its CRC and length checked), about as small as one stream's.
TEST(ParallelDeflater, GivesOneGzipMemberThatReadsBackExactly) {
    constexpr std::size_t block = ParallelDeflater::BlockSize;
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, block - 1, block, block + 1,
                             7 * block + 12345, std::size_t{3} << 20}) {
        const Bytes input = Mixed(size, static_cast<unsigned>(size));
        const auto single = Gzip::Compress(input);
        for (unsigned threads : {1u, 4u}) {
            for (std::size_t piece : {std::size_t{1000}, std::size_t{1} << 20}) {
                SCOPED_TRACE(std::to_string(size) + " bytes, " + std::to_string(threads) +
                             " threads, pieces of " + std::to_string(piece));
                const Bytes output = Deflate(input, threads, piece);
                auto back = Gzip::Decompress(output);
                ASSERT_TRUE(back.Ok()) << back.Error();
                EXPECT_EQ(back.Get(), input);
                // Primed blocks keep the ratio within a few percent of a single stream.
                EXPECT_LE(output.size(), single.Get().size() * 105 / 100 + 64);
            }
        }
    }
}

// The gzip program itself accepts the output and gives back the input.
TEST(ParallelDeflater, TheGzipProgramReadsItsOutput) {
    Testing::TempDir temp;
    const Bytes input = Mixed(5u << 20, 3);
    const Bytes output = Deflate(input, 4, 64 * 1024);
    const auto packed = temp / "out.gz";
    std::ofstream(packed, std::ios::binary)
        .write(reinterpret_cast<const char*>(output.data()),
               static_cast<std::streamsize>(output.size()));
    ASSERT_EQ(std::system(("gzip -t " + packed.string()).c_str()), 0);
    ASSERT_EQ(
        std::system(("gzip -dc " + packed.string() + " > " + (temp / "out").string()).c_str()), 0);
    std::ifstream in(temp / "out", std::ios::binary);
    const Bytes back{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(back, input);
}

// A sink that cannot write stops the compressor with an error instead of losing output.
TEST(ParallelDeflater, ASinkThatFailsIsReported) {
    for (unsigned threads : {1u, 4u}) {
        int calls = 0;
        ParallelDeflater deflater([&](std::span<const std::uint8_t>) { return ++calls < 3; },
                                  threads);
        const Bytes input = Mixed(40 * ParallelDeflater::BlockSize, 5);
        const bool fed = deflater.Feed(input);
        const bool finished = deflater.Finish();
        EXPECT_FALSE(fed && finished) << threads;
        EXPECT_NE(deflater.Error().find("cannot write"), std::string::npos) << deflater.Error();
        EXPECT_FALSE(deflater.Feed(input));
    }
}

}  // namespace
