#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

// Gzip (RFC 1952) for the engine: whole buffers here, streaming in Deflater / Inflater, and
// step-wise file tasks in FileCompressor / FileDecompressor; none of these needs a thread.
// ParallelDeflater compresses large streams on every core where threads exist.
//
// What a decompressor accepts: one or more complete gzip members back to back (as gzip
// itself does); every byte after the last member must start another member, so padding or
// garbage after the stream is an error, never silently dropped. The CRC-32 and length in each
// member's trailer are checked. Decompressing into memory refuses output beyond a
// caller-chosen bound (DefaultMaxOutput unless told otherwise), so a small hostile input cannot
// expand into gigabytes; whoever writes data meant to be decompressed into memory refuses what
// the reader would, with the same message (OutputLimitError). Decompressing into a file needs
// no bound: it checks the free space on the disk instead.
namespace Engine::Gzip {

using Bytes = std::vector<std::uint8_t>;

// zlib's own default (6) and its best (9).
inline constexpr int DefaultLevel = -1;
inline constexpr int BestLevel = 9;
// The largest output a decompressor into memory produces unless told otherwise: far above any
// save or pack the game writes, far below what would exhaust memory.
inline constexpr std::uint64_t DefaultMaxOutput = 256ull * 1024 * 1024;
// No bound, for output that goes to a file.
inline constexpr std::uint64_t NoOutputLimit = UINT64_MAX;

// What a decompressor says when the output would exceed maxOutput bytes.
std::string OutputLimitError(std::uint64_t maxOutput);

// Either bytes or the text of what went wrong.
class Result {
  public:
    static Result Success(Bytes bytes) { return Result(std::move(bytes), {}); }
    static Result Failure(std::string error) { return Result({}, std::move(error)); }

    bool Ok() const { return m_Error.empty(); }
    const Bytes& Get() const { return m_Bytes; }
    Bytes Take() { return std::move(m_Bytes); }
    const std::string& Error() const { return m_Error; }

  private:
    Result(Bytes bytes, std::string error) : m_Bytes(std::move(bytes)), m_Error(std::move(error)) {}

    Bytes m_Bytes;
    std::string m_Error;
};

// Check if the data begins with the gzip signature 1F 8B (at least two bytes).
bool HasSignature(std::span<const std::uint8_t> data);
// Compress the whole input into one gzip member at the given level (-1 or 0..9).
Result Compress(std::span<const std::uint8_t> data, int level = DefaultLevel);
// Decompress a complete gzip stream; fails for anything that is not exactly that, or when
// the output would exceed maxOutput bytes. Errors name the byte offset where it went wrong.
Result Decompress(std::span<const std::uint8_t> data, std::uint64_t maxOutput = DefaultMaxOutput);

}  // namespace Engine::Gzip
