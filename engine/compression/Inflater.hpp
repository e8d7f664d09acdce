#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/compression/Gzip.hpp"

struct z_stream_s;

namespace Engine::Gzip {

// Streaming gzip decompressor: feed compressed input in pieces of any size (down to single
// bytes), then call Finish at the end of the input to learn whether the stream was complete.
// Accepts back-to-back members; refuses anything else (see Gzip.hpp). After a failure every
// call returns false and Error() names the problem and the input offset.
class Inflater {
  public:
    explicit Inflater(std::uint64_t maxOutput = DefaultMaxOutput);
    ~Inflater();
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // Decompress the input, appending the output it yields.
    bool Feed(std::span<const std::uint8_t> input, Bytes& output);
    // Check that the input seen so far was one or more complete members.
    bool Finish();

    bool Failed() const { return !m_Error.empty(); }
    const std::string& Error() const { return m_Error; }
    std::uint64_t BytesIn() const { return m_BytesIn; }
    std::uint64_t BytesOut() const { return m_BytesOut; }

  private:
    bool CheckSignature(std::span<const std::uint8_t> input);
    bool Fail(std::string error);

    std::unique_ptr<z_stream_s> m_Stream;
    std::uint64_t m_MaxOutput;
    bool m_Initialised = false;
    bool m_InMember = false;
    std::size_t m_SignatureSeen = 0;
    std::uint64_t m_Members = 0;
    std::uint64_t m_BytesIn = 0;
    std::uint64_t m_BytesOut = 0;
    std::string m_Error;
};

}  // namespace Engine::Gzip
