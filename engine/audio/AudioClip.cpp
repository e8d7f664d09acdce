/*
 * Decodes WAV bytes into shared 16-bit clips. Load and LoadFile fetch the bytes from the assets or
 * from disk and pass them to ParseOrEmpty, which calls ParseWav and turns a failure into a log
 * line and an empty clip. ParseWav itself logs nothing: it gives back null and a reason. It walks
 * the chunks, lets ParseFormat check the header, and converts samples only afterwards, so the
 * conversion can rely on a checked format.
 */
#include "engine/audio/AudioClip.hpp"

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>

#include "engine/assets/Assets.hpp"
#include "engine/core/Log.hpp"

namespace Engine {

namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
// The tail shared by every sub-format GUID of the extensible header (PCM is 0x0001).
constexpr unsigned char kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                         0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// Little-endian: the bytes 0x44 0xAC read as 0xAC44, which is 44100. The caller must have checked
// that both bytes exist.
std::uint16_t ReadU16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8u));
}

// Each byte is widened to unsigned 32 bits before its shift; as a plain int, a top byte of 0x80 or
// more would be shifted into the sign bit.
std::uint32_t ReadU32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8u) |
           (static_cast<std::uint32_t>(p[2]) << 16u) | (static_cast<std::uint32_t>(p[3]) << 24u);
}

struct WavFormat {
    std::uint16_t tag = 0;
    std::uint16_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint16_t blockAlign = 0;
    std::uint16_t bits = 0;
};

// Fills `format` while checking it, so the fields can be relied on only after a true result. The
// size test must stay ahead of the fixed-offset reads.
bool ParseFormat(std::span<const unsigned char> chunk, WavFormat& format, std::string& error) {
    if (chunk.size() < 16) {
        error = "'fmt ' chunk too short (" + std::to_string(chunk.size()) + " bytes)";
        return false;
    }
    format.tag = ReadU16(&chunk[0]);
    format.channels = ReadU16(&chunk[2]);
    format.sampleRate = ReadU32(&chunk[4]);
    format.blockAlign = ReadU16(&chunk[12]);
    format.bits = ReadU16(&chunk[14]);
    if (format.tag == kFormatExtensible) {
        // cbSize, valid bits, channel mask, then the sub-format GUID.
        if (chunk.size() < 40) {
            error =
                "extensible 'fmt ' chunk too short (" + std::to_string(chunk.size()) + " bytes)";
            return false;
        }
        // The sub-format tag takes bytes 24 and 25 and the tail bytes 26 to 39, hence the minimum
        // of 40 above.
        if (std::memcmp(&chunk[26], kGuidTail, sizeof kGuidTail) != 0) {
            error = "unknown extensible sub-format";
            return false;
        }
        // The sub-format replaces the tag, so extensible PCM goes through the same checks as plain
        // PCM.
        format.tag = ReadU16(&chunk[24]);
    }
    if (format.tag != kFormatPcm) {
        error = "unsupported sample format " + std::to_string(format.tag) + " (only PCM)";
        return false;
    }
    if (format.bits != 8 && format.bits != 16) {
        error = "unsupported " + std::to_string(format.bits) + "-bit samples (only 8 and 16)";
        return false;
    }
    if (format.channels != 1 && format.channels != 2) {
        error =
            "unsupported " + std::to_string(format.channels) + " channels (only mono and stereo)";
        return false;
    }
    if (format.sampleRate == 0) {
        error = "bad sample rate " + std::to_string(format.sampleRate);
        return false;
    }
    // 16-bit stereo must give 2 * 16 / 8 = 4 bytes per frame. Channels and bits are already
    // limited here, so a match also means blockAlign is not zero, and ParseWav divides by it.
    if (format.blockAlign != format.channels * format.bits / 8) {
        error = "block size " + std::to_string(format.blockAlign) + " does not match " +
                std::to_string(format.channels) + " channels of " + std::to_string(format.bits) +
                " bits";
        return false;
    }
    return true;
}

std::optional<std::vector<unsigned char>> ReadFile(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        return std::nullopt;
    }
    // The extra parentheses keep this from being read as a function declaration. An empty file
    // gives an empty vector, which ParseWav then rejects for its missing header.
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(stream)),
                                     std::istreambuf_iterator<char>());
    if (stream.bad()) {
        return std::nullopt;
    }
    return bytes;
}

std::shared_ptr<const AudioClip> ParseOrEmpty(std::span<const unsigned char> bytes,
                                              std::string name, const std::string& where) {
    std::string error;
    // The name is copied here, not moved, because the fallback below still needs it.
    auto clip = AudioClip::ParseWav(bytes, name, error);
    if (clip == nullptr) {
        Log::Error("Cannot load audio clip " + where + ": " + error);
        return std::make_shared<const AudioClip>(std::move(name));
    }
    return clip;
}

}  // namespace

AudioClip::AudioClip(std::string name) : m_Name(std::move(name)) {}

// The channel count ends up as 1 or 2 whatever is passed, so neither the remainder below nor
// FrameCount() divides by zero. Five stereo values are cut to 5 - 5 % 2 = 4.
AudioClip::AudioClip(std::string name, int sampleRate, int channels,
                     std::vector<std::int16_t> samples)
    : m_Name(std::move(name)),
      m_SampleRate(sampleRate > 0 ? sampleRate : 44100),
      m_Channels(channels == 2 ? 2 : 1),
      m_Samples(std::move(samples)) {
    // A trailing half frame would read past the end for stereo.
    m_Samples.resize(m_Samples.size() - m_Samples.size() % static_cast<std::size_t>(m_Channels));
}

// 22050 frames at 44100 per second give 0.5. The rate cannot be zero, as both constructors leave
// it positive.
float AudioClip::Length() const {
    return static_cast<float>(static_cast<double>(FrameCount()) / m_SampleRate);
}

std::shared_ptr<const AudioClip> AudioClip::ParseWav(std::span<const unsigned char> bytes,
                                                     std::string name, std::string& error) {
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        error = "not a WAV file (no RIFF/WAVE header)";
        return nullptr;
    }
    std::optional<WavFormat> format;
    std::optional<std::span<const unsigned char>> data;
    std::size_t at = 12;
    // Ends once both chunks are found, so anything after them is not examined. The two may come in
    // either order, and other chunks are skipped.
    while (at < bytes.size() && !(format && data)) {
        if (bytes.size() - at < 8) {
            error = "truncated: chunk header cut off at byte " + std::to_string(at);
            return nullptr;
        }
        std::string id(reinterpret_cast<const char*>(bytes.data() + at), 4);
        std::size_t size = ReadU32(bytes.data() + at + 4);
        at += 8;
        // The declared size is compared with what remains instead of being added to `at`, since
        // that sum could wrap where size_t has 32 bits.
        if (size > bytes.size() - at) {
            error = "truncated: chunk '" + id + "' declares " + std::to_string(size) + " bytes, " +
                    std::to_string(bytes.size() - at) + " remain";
            return nullptr;
        }
        auto body = bytes.subspan(at, size);
        if (id == "fmt ") {
            WavFormat parsed;
            if (!ParseFormat(body, parsed, error)) {
                return nullptr;
            }
            format = parsed;
        } else if (id == "data") {
            data = body;
        }
        // Chunks are padded to an even length.
        at += size + (size & 1u);
    }
    if (!format) {
        error = "no 'fmt ' chunk";
        return nullptr;
    }
    if (!data) {
        error = "no 'data' chunk";
        return nullptr;
    }
    // A partial frame at the end is dropped.
    std::size_t values = data->size() / format->blockAlign * format->channels;
    // With 10 data bytes of 16-bit stereo, 10 / 4 gives 2 whole frames, and 2 channels make 4
    // values. Dividing first is what discards the partial frame.
    std::vector<std::int16_t> samples(values);
    const unsigned char* in = data->data();
    // In the 8-bit case 0 becomes -32768, 128 becomes 0 and 255 becomes 32512.
    for (std::size_t i = 0; i < values; ++i) {
        if (format->bits == 8) {
            // 8-bit WAV samples are unsigned around 128.
            samples[i] = static_cast<std::int16_t>((in[i] - 128) * 256);
        } else {
            samples[i] = static_cast<std::int16_t>(ReadU16(in + 2 * i));
        }
    }
    return std::make_shared<const AudioClip>(std::move(name), static_cast<int>(format->sampleRate),
                                             format->channels, std::move(samples));
}

std::shared_ptr<const AudioClip> AudioClip::Load(std::string_view resourcePath) {
    // A clip read well is kept by its path: a car made at every round's end names its sounds, and
    // reading them again would read and parse their files each time. A missing or broken one
    // is looked for again, and reported again.
    static std::map<std::string, std::shared_ptr<const AudioClip>, std::less<>> cache;
    if (auto found = cache.find(Assets::CacheKey(resourcePath)); found != cache.end()) {
        return found->second;
    }
    std::string name(resourcePath);
    // LoadBytes reports a missing resource itself.
    auto bytes = Assets::LoadBytes(resourcePath);
    if (!bytes) {
        return std::make_shared<const AudioClip>(std::move(name));
    }
    auto file = Assets::Resolve(resourcePath);
    std::string where = file ? file->string() : name;
    std::shared_ptr<const AudioClip> clip = ParseOrEmpty(*bytes, std::move(name), where);
    // A valid WAV without samples is empty too, so it is also read again on the next call.
    if (!clip->Empty()) {
        cache.emplace(Assets::CacheKey(resourcePath), clip);
    }
    return clip;
}

// Does not use the cache of Load: each call reads the file again and makes a separate clip, named
// after the file without its extension.
std::shared_ptr<const AudioClip> AudioClip::LoadFile(const std::filesystem::path& file) {
    std::string name = file.stem().string();
    auto bytes = ReadFile(file);
    if (!bytes) {
        Log::Error("Cannot load audio clip " + file.string() + ": the file cannot be read");
        return std::make_shared<const AudioClip>(std::move(name));
    }
    return ParseOrEmpty(*bytes, std::move(name), file.string());
}

// A string succeeds even when its sound cannot be loaded, because Load then gives an empty clip.
// Only a wrong JSON type fails, and it leaves `out` untouched.
bool FieldCodec<std::shared_ptr<const AudioClip>>::Read(const nlohmann::json& value,
                                                        std::shared_ptr<const AudioClip>& out,
                                                        const FieldContext&, std::string& error) {
    if (value.is_null()) {
        out = nullptr;
        return true;
    }
    if (!value.is_string()) {
        error = "expected the resource path of a sound";
        return false;
    }
    out = AudioClip::Load(value.get<std::string>());
    return true;
}

}  // namespace Engine
