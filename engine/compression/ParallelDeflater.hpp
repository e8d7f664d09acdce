#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "engine/compression/Gzip.hpp"

namespace Engine::Gzip {

// Streaming gzip compressor that compresses blocks of the input on several threads into one
// standard gzip member, which any gzip reader opens. Every block is primed with the last
// 32 KiB of the block before it, so the ratio stays close to a single-thread compressor's;
// blocks end on a byte boundary (a sync flush), the last one ends the deflate stream; the
// trailer's CRC-32 is combined from the blocks' own.
//
// Memory stays within a few blocks per thread whatever the input's size: Feed waits for the
// oldest block to be written when all are in use. The output goes to the sink in order.
// With one thread, or where no thread can be started, blocks are compressed by the caller.
// After a failure every call returns false and Error() says why.
class ParallelDeflater {
  public:
    // Takes the next piece of output; false when it cannot be written.
    using Sink = std::function<bool(std::span<const std::uint8_t>)>;

    static constexpr std::size_t BlockSize = 512 * 1024;

    // The cores this process may run on (at least 1).
    static unsigned AvailableCores();

    explicit ParallelDeflater(Sink sink, unsigned threads = AvailableCores(),
                              int level = DefaultLevel);
    ~ParallelDeflater();
    ParallelDeflater(const ParallelDeflater&) = delete;
    ParallelDeflater& operator=(const ParallelDeflater&) = delete;

    bool Feed(std::span<const std::uint8_t> input);
    // Compress what is left, wait for every block and write the trailer.
    bool Finish();

    bool Failed() const { return !m_Error.empty(); }
    const std::string& Error() const { return m_Error; }
    std::uint64_t BytesIn() const { return m_BytesIn; }

  private:
    struct Block;
    class Compressor;

    void Submit(bool last);
    bool WriteThrough(std::uint64_t sequence);
    void Work();
    bool Fail(std::string error);

    Sink m_Sink;
    int m_Level;
    std::vector<std::unique_ptr<Block>> m_Blocks;
    std::unique_ptr<Compressor> m_Inline;
    std::vector<std::thread> m_Workers;

    std::mutex m_Mutex;
    std::condition_variable m_Queued;
    std::condition_variable m_Done;
    std::deque<Block*> m_Queue;
    bool m_Stopping = false;

    // The block being filled, and the first block whose output is not yet written.
    std::uint64_t m_Filling = 0;
    std::uint64_t m_Written = 0;
    std::uint32_t m_Crc = 0;
    std::uint64_t m_BytesIn = 0;
    bool m_HeaderWritten = false;
    bool m_Finished = false;
    std::string m_Error;
};

}  // namespace Engine::Gzip
