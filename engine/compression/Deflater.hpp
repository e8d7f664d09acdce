#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/compression/Gzip.hpp"

struct z_stream_s;

namespace Engine::Gzip {

// Streaming gzip compressor writing one member: feed input in pieces, then finish.
// After a failure every call returns false and Error() says why.
class Deflater {
  public:
    explicit Deflater(int level = DefaultLevel);
    ~Deflater();
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // Compress the input, appending whatever output is ready to the output.
    bool Feed(std::span<const std::uint8_t> input, Bytes& output);
    // End the member (the trailer holds CRC-32 and length), appending the rest of the output.
    bool Finish(Bytes& output);

    bool Failed() const { return !m_Error.empty(); }
    const std::string& Error() const { return m_Error; }
    std::uint64_t BytesIn() const { return m_BytesIn; }
    std::uint64_t BytesOut() const { return m_BytesOut; }

  private:
    bool Run(std::span<const std::uint8_t> input, int flush, Bytes& output);
    bool Fail(std::string error);

    std::unique_ptr<z_stream_s> m_Stream;
    bool m_Initialised = false;
    bool m_Finished = false;
    std::uint64_t m_BytesIn = 0;
    std::uint64_t m_BytesOut = 0;
    std::string m_Error;
};

}  // namespace Engine::Gzip
