#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/FieldCodec.hpp"

namespace Engine {

// Sound samples held in memory: 16-bit signed, interleaved when stereo. Clips are shared
// (std::shared_ptr<const AudioClip>) by every source that plays them and never change.
class AudioClip {
  public:
    // An empty clip: it has no length and plays nothing.
    explicit AudioClip(std::string name = {});
    // A clip of the given samples (frames × channels values, interleaved). Channels other than 2
    // are taken as 1 and a rate of 0 or less as 44100; a trailing half frame is dropped.
    AudioClip(std::string name, int sampleRate, int channels, std::vector<std::int16_t> samples);

    // Parse a WAV file's bytes (8- or 16-bit PCM, mono or stereo, any rate); null with the
    // reason in `error` when the bytes are not such a file.
    static std::shared_ptr<const AudioClip> ParseWav(std::span<const unsigned char> bytes,
                                                     std::string name, std::string& error);
    // Load a clip resource ("Sounds/Boot" names content/Sounds/Boot.wav). A missing or unusable
    // file is one error line naming it, and the result is then an empty clip.
    static std::shared_ptr<const AudioClip> Load(std::string_view resourcePath);
    // The same for a file anywhere on disk.
    static std::shared_ptr<const AudioClip> LoadFile(const std::filesystem::path& file);

    const std::string& Name() const { return m_Name; }
    int SampleRate() const { return m_SampleRate; }
    int Channels() const { return m_Channels; }
    std::size_t FrameCount() const {
        return m_Samples.size() / static_cast<std::size_t>(m_Channels);
    }
    // Length in seconds at normal pitch.
    float Length() const;
    bool Empty() const { return m_Samples.empty(); }
    std::span<const std::int16_t> Samples() const { return m_Samples; }

  private:
    std::string m_Name;
    int m_SampleRate = 44100;
    int m_Channels = 1;
    std::vector<std::int16_t> m_Samples;
};

// Content names a clip by its resource path ("Sounds/Boot"); null means no clip.
template <>
struct FieldCodec<std::shared_ptr<const AudioClip>> {
    static bool Read(const nlohmann::json& value, std::shared_ptr<const AudioClip>& out,
                     const FieldContext& context, std::string& error);
};

}  // namespace Engine
