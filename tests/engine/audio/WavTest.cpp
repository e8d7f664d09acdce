/*
 * Builds WAV files byte by byte and checks what the clip loader makes of them. The helpers stack
 * up: integers are written into chunks, chunks into a whole file image, and the image is written
 * to a temporary directory or parsed straight from memory. The first tests load by file path,
 * covering accepted layouts and then damaged or unsupported ones. The later tests load by resource
 * path, for which they point the shared content root at the temporary directory and put the
 * previous root back afterwards.
 */
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/assets/Assets.hpp"
#include "engine/audio/AudioClip.hpp"
#include "tests/support/LogCapture.hpp"
#include "tests/support/TempDir.hpp"

namespace {

using Bytes = std::vector<unsigned char>;

// WAV stores numbers low byte first, whatever the byte order of the host: 0xFFFE becomes FE FF.
void PutU16(Bytes& out, unsigned value) {
    out.push_back(static_cast<unsigned char>(value & 0xFFu));
    out.push_back(static_cast<unsigned char>((value >> 8u) & 0xFFu));
}

// Low half first, to keep the same byte order over four bytes: 44100 is 0xAC44 and becomes 44 AC
// 00 00.
void PutU32(Bytes& out, std::uint32_t value) {
    PutU16(out, value & 0xFFFFu);
    PutU16(out, value >> 16u);
}

// The id must have at least four characters, as exactly four are copied. The size field counts the
// body alone, without the pad byte.
void PutChunk(Bytes& out, const char* id, const Bytes& body) {
    out.insert(out.end(), id, id + 4);
    PutU32(out, static_cast<std::uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    // RIFF chunks start at even offsets. A 3-byte body is written as size 3 followed by 4 bytes,
    // and a reader that steps by the size alone would look for the next id one byte too early.
    if (body.size() % 2 != 0) {
        out.push_back(0);
    }
}

// Gives the body of a format chunk: 16 bytes in the plain form, 40 in the extensible one.
Bytes FormatChunk(unsigned channels, std::uint32_t rate, unsigned bits, bool extensible) {
    Bytes fmt;
    // Bytes per frame, one sample for each channel: 2 channels of 16 bits give 4, and at 22050
    // frames per second a byte rate of 88200.
    unsigned block = channels * bits / 8;
    PutU16(fmt, extensible ? 0xFFFEu : 1u);
    PutU16(fmt, channels);
    PutU32(fmt, rate);
    PutU32(fmt, rate * block);
    PutU16(fmt, block);
    PutU16(fmt, bits);
    if (extensible) {
        // Counts the extension bytes that follow this field: 2 + 4 + 16.
        PutU16(fmt, 22);
        PutU16(fmt, bits);
        PutU32(fmt, channels == 2 ? 3u : 4u);
        const unsigned char pcm[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                       0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        fmt.insert(fmt.end(), pcm, pcm + 16);
    }
    return fmt;
}

// A WAV file of the given sample bytes; extra chunks go before the format chunk.
Bytes Wav(unsigned channels, std::uint32_t rate, unsigned bits, const Bytes& data,
          bool extensible = false, const Bytes& junk = {}) {
    Bytes body = {'W', 'A', 'V', 'E'};
    // Placed ahead of the format chunk, so the reader has to walk the chunks by id and size and
    // cannot rely on fixed offsets.
    if (!junk.empty()) {
        PutChunk(body, "LIST", junk);
    }
    PutChunk(body, "fmt ", FormatChunk(channels, rate, bits, extensible));
    PutChunk(body, "data", data);
    Bytes file = {'R', 'I', 'F', 'F'};
    // The RIFF size runs from "WAVE" to the end and leaves out the 8 bytes before it. Eight mono
    // 16-bit samples give 4 + 24 + 24 = 52, in a file of 60 bytes.
    PutU32(file, static_cast<std::uint32_t>(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

Bytes Samples16(const std::vector<std::int16_t>& samples) {
    Bytes out;
    for (std::int16_t sample : samples) {
        // The cast keeps the bit pattern of negative samples: -1 becomes 0xFFFF, written as FF FF.
        PutU16(out, static_cast<std::uint16_t>(sample));
    }
    return out;
}

void WriteFile(const std::filesystem::path& path, const Bytes& bytes) {
    std::filesystem::create_directories(path.parent_path());
    // Binary mode keeps bytes that look like line ends unchanged. The stream is a temporary, so it
    // is flushed and closed at the end of this statement and the file is complete before a test
    // loads it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

TEST(WavTest, ReadsPcmFilesOfEachLayout) {
    struct Case {
        const char* name;
        Bytes file;
        int rate;
        int channels;
        std::vector<std::int16_t> samples;
    };
    const std::vector<std::int16_t> stereo = {-32768, 32767, 1, -1, 100, -100};
    // 8-bit samples are unsigned and are widened as (value - 128) * 256, so 0 gives -32768 and 255
    // gives 32512. In the last case three 16-bit samples fill one stereo frame and half of
    // another, and just the whole frame is kept.
    const std::vector<Case> cases = {
        {"16-bit stereo", Wav(2, 22050, 16, Samples16(stereo)), 22050, 2, stereo},
        {"8-bit mono is centred on 128",
         Wav(1, 8000, 8, {0, 128, 255}),
         8000,
         1,
         {-32768, 0, 32512}},
        {"extensible header", Wav(1, 48000, 16, Samples16({5, 6, 7}), true), 48000, 1, {5, 6, 7}},
        {"odd-sized chunk before the format",
         Wav(1, 11025, 16, Samples16({9}), false, {1, 2, 3}),
         11025,
         1,
         {9}},
        {"a partial last frame is dropped",
         Wav(2, 44100, 16, Samples16({1, 2, 3})),
         44100,
         2,
         {1, 2}},
    };
    Testing::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case overwrites the same path, so LoadFile has to read the file anew every time.
        // Clips loaded by resource path are kept instead.
        WriteFile(dir / "clip.wav", c.file);
        Testing::LogCapture log;
        auto clip = Engine::AudioClip::LoadFile(dir / "clip.wav");
        ASSERT_NE(clip, nullptr);
        EXPECT_TRUE(log.Errors().empty());
        // A clip loaded by file path is named after the file, without directory or extension.
        EXPECT_EQ(clip->Name(), "clip");
        EXPECT_EQ(clip->SampleRate(), c.rate);
        EXPECT_EQ(clip->Channels(), c.channels);
        EXPECT_EQ(std::vector<std::int16_t>(clip->Samples().begin(), clip->Samples().end()),
                  c.samples);
        // The sample count covers all channels, so it is divided by channels * rate: 6 stereo
        // samples at 22050 are 3 frames.
        EXPECT_FLOAT_EQ(clip->Length(), static_cast<float>(c.samples.size()) /
                                            static_cast<float>(c.channels * c.rate));
    }
}

TEST(WavTest, ABadFileIsAnErrorNamingItAndGivesASilentClip) {
    Bytes good = Wav(1, 44100, 16, Samples16({1, 2, 3, 4, 5, 6, 7, 8}));
    // Takes 4 of the 16 data bytes away while the chunk still declares 16, which is where the 12
    // in the expected message comes from.
    Bytes cutData(good.begin(), good.end() - 4);
    // The format body starts at byte 20 and is 16 bytes long, so a cut at 30 falls in the middle
    // of it.
    Bytes cutHeader(good.begin(), good.begin() + 30);
    // A header and a format chunk that are well formed, with nothing after them, so the missing
    // samples are what gets reported.
    Bytes noData = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    PutChunk(noData, "fmt ", FormatChunk(1, 44100, 16, false));
    struct Case {
        const char* name;
        Bytes file;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!'}, "not a WAV"},
        {"empty", {}, "not a WAV"},
        {"data cut short", cutData, "truncated: chunk 'data' declares 16 bytes, 12 remain"},
        {"header cut short", cutHeader, "truncated"},
        {"24-bit samples", Wav(1, 44100, 24, {0, 0, 0}), "24-bit"},
        {"six channels", Wav(6, 44100, 16, Samples16({0, 0, 0, 0, 0, 0})), "6 channels"},
        {"no samples", noData, "no 'data' chunk"},
    };
    Testing::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::path file = dir / "bad.wav";
        WriteFile(file, c.file);
        Testing::LogCapture log;
        // Loading never hands back null here: a bad file gives an empty clip of length 0 and one
        // error with the path and the reason, so callers can go on without a check.
        auto clip = Engine::AudioClip::LoadFile(file);
        ASSERT_NE(clip, nullptr);
        EXPECT_TRUE(clip->Empty());
        EXPECT_EQ(clip->Length(), 0.0f);
        ASSERT_EQ(log.Errors().size(), 1u);
        const std::string error = log.Errors()[0];
        EXPECT_NE(error.find(file.string()), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;

        std::string reason;
        // The parser underneath reports differently: it returns null and puts the reason into the
        // string, leaving the caller to log it or not.
        EXPECT_EQ(Engine::AudioClip::ParseWav(c.file, "bad", reason), nullptr);
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    }
}

TEST(WavTest, LoadsAClipResourceByItsPath) {
    Testing::TempDir dir;
    // The content root is shared by the whole process, so it is remembered here and set back at
    // the end.
    const std::filesystem::path previous = Engine::Assets::ContentRoot();
    Engine::Assets::SetContentRoot(dir.Path());
    WriteFile(dir / "Sounds" / "EFX Drop.wav", Wav(1, 1000, 16, Samples16({1, 2, 3, 4})));

    // The resource path has no extension, yet finds the .wav file. The clip keeps the full
    // resource path as its name, unlike one loaded by file path.
    auto clip = Engine::AudioClip::Load("Sounds/EFX Drop");
    EXPECT_EQ(clip->Name(), "Sounds/EFX Drop");
    EXPECT_EQ(clip->FrameCount(), 4u);

    Testing::LogCapture log;
    auto missing = Engine::AudioClip::Load("Sounds/Nothing");
    ASSERT_NE(missing, nullptr);
    EXPECT_TRUE(missing->Empty());
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("Sounds/Nothing"), std::string::npos);
    Engine::Assets::SetContentRoot(previous);
}

TEST(WavTest, AClipReadWellIsKeptAndAMissingOrBrokenOneIsLookedForAgain) {
    Testing::TempDir dir;
    const std::filesystem::path previous = Engine::Assets::ContentRoot();
    Engine::Assets::SetContentRoot(dir.Path());
    WriteFile(dir / "Sounds" / "Kept.wav", Wav(1, 1000, 16, Samples16({1, 2, 3, 4})));
    // Four bytes are too few for a WAV header, so the file exists but cannot be read as a clip.
    WriteFile(dir / "Sounds" / "Broken.wav", Bytes{'R', 'I', 'F', 'F'});
    auto clip = Engine::AudioClip::Load("Sounds/Kept");
    // Compares the pointers: the second load must return the very same clip, not an equal copy.
    EXPECT_EQ(Engine::AudioClip::Load("Sounds/Kept"), clip);

    Testing::LogCapture log;
    // The broken and the absent file log one error each, and neither silent clip may be kept.
    EXPECT_TRUE(Engine::AudioClip::Load("Sounds/Broken")->Empty());
    EXPECT_TRUE(Engine::AudioClip::Load("Sounds/Later")->Empty());
    EXPECT_EQ(log.Errors().size(), 2u);
    WriteFile(dir / "Sounds" / "Broken.wav", Wav(1, 1000, 16, Samples16({5, 6})));
    WriteFile(dir / "Sounds" / "Later.wav", Wav(1, 1000, 16, Samples16({7})));
    // Both paths failed a moment ago, so finding 2 frames and 1 frame shows that the files were
    // looked up again. The error count staying at 2 shows that these loads succeeded.
    EXPECT_EQ(Engine::AudioClip::Load("Sounds/Broken")->FrameCount(), 2u);
    EXPECT_EQ(Engine::AudioClip::Load("Sounds/Later")->FrameCount(), 1u);
    EXPECT_EQ(log.Errors().size(), 2u);
    Engine::Assets::SetContentRoot(previous);
}

}  // namespace
