/*
 * Compresses a stream into one gzip member on several threads. Feed fills blocks in a ring of
 * slots and Submit queues each full one for the workers, which compress it as raw deflate primed
 * with the tail of the block before. WriteThrough waits for the blocks in input order and passes
 * them to the sink while joining their CRCs, so the sink runs on the calling thread alone. The
 * mutex guards the queue, the stop flag and the done flags; m_Filling and m_Written count blocks
 * and belong to the caller's thread. Without workers, Submit compresses on the spot.
 */
#include "engine/compression/ParallelDeflater.hpp"

#define ZLIB_CONST
#include <zlib.h>

#if defined(__linux__)
#include <sched.h>
#endif

#include <algorithm>
#include <system_error>

namespace Engine::Gzip {

namespace {

// The deflate window: what a block may refer back to.
constexpr std::size_t Dictionary = 32 * 1024;
// Raw deflate: the gzip header and trailer are written here, once for all blocks.
constexpr int RawWindowBits = -15;
// Header: signature, deflate, no flags, no time, no extra flags, made on Unix.
constexpr std::uint8_t Header[] = {0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 3};

// 0x12345678 is stored as 78 56 34 12, the byte order of the gzip trailer, whatever the machine's
// own order.
void PutLittleEndian(std::uint32_t value, std::uint8_t* out) {
    for (unsigned i = 0; i < 4; ++i) {
        out[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

}  // namespace

// A ring slot: the caller fills it, leaves its input unmodified while a worker reads it, and may
// refill it only after its output is written.
struct ParallelDeflater::Block {
    // The previous block's last bytes (the dictionary), then this block's own.
    Bytes input;
    // Bytes at the front of input that only prime zlib; the CRC and Size() leave them out. It is 0
    // for the first block.
    std::size_t dictionary = 0;
    Bytes output;
    std::uint32_t crc = 0;
    bool last = false;
    bool done = false;
    bool failed = false;

    std::size_t Size() const { return input.size() - dictionary; }
};

// One deflate state, reset for every block it compresses.
class ParallelDeflater::Compressor {
  public:
    explicit Compressor(int level) {
        m_Ready = deflateInit2(&m_Stream, level, Z_DEFLATED, RawWindowBits, 8,
                               Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~Compressor() {
        if (m_Ready) {
            deflateEnd(&m_Stream);
        }
    }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;

    bool Ready() const { return m_Ready; }

    // Fills the block's output and CRC; false when zlib refuses.
    bool Compress(Block& block) {
        const std::uint8_t* data = block.input.data() + block.dictionary;
        const std::size_t size = block.Size();
        block.crc = static_cast<std::uint32_t>(crc32(0, data, static_cast<uInt>(size)));
        // The reset forgets the block compressed before, which may come from elsewhere in the
        // stream. The dictionary must be set after it and before any deflate call.
        if (deflateReset(&m_Stream) != Z_OK) {
            return false;
        }
        if (block.dictionary > 0 &&
            deflateSetDictionary(&m_Stream, block.input.data(),
                                 static_cast<uInt>(block.dictionary)) != Z_OK) {
            return false;
        }
        block.output.resize(deflateBound(&m_Stream, static_cast<uLong>(size)) + 16);
        m_Stream.next_in = data;
        m_Stream.avail_in = static_cast<uInt>(size);
        m_Stream.next_out = block.output.data();
        m_Stream.avail_out = static_cast<uInt>(block.output.size());
        // A sync flush ends on a byte boundary without marking the stream's end, so block outputs
        // can be joined as they are; only the last block closes the deflate stream.
        const int flush = block.last ? Z_FINISH : Z_SYNC_FLUSH;
        for (;;) {
            const int status = deflate(&m_Stream, flush);
            if (status == Z_STREAM_ERROR) {
                return false;
            }
            // Space left over means the flush is complete; the last block must also have reached
            // Z_STREAM_END.
            if (m_Stream.avail_out != 0 && (!block.last || status == Z_STREAM_END)) {
                break;
            }
            // The bound is generous; this only runs if zlib ever needs more.
            const std::size_t used = block.output.size() - m_Stream.avail_out;
            block.output.resize(block.output.size() * 2);
            m_Stream.next_out = block.output.data() + used;
            m_Stream.avail_out = static_cast<uInt>(block.output.size() - used);
        }
        block.output.resize(block.output.size() - m_Stream.avail_out);
        return true;
    }

  private:
    z_stream m_Stream{};
    bool m_Ready = false;
};

unsigned ParallelDeflater::AvailableCores() {
#if defined(__linux__)
    // The affinity mask counts only the cores this thread may run on, which can be fewer than the
    // machine has.
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
    }
#endif
    return std::max(1u, std::thread::hardware_concurrency());
}

ParallelDeflater::ParallelDeflater(Sink sink, unsigned threads, int level)
    : m_Sink(std::move(sink)), m_Level(level) {
    if (level < -1 || level > 9) {
        Fail("gzip: compression level " + std::to_string(level) + " is outside -1..9");
        return;
    }
    threads = std::max(1u, threads);
    if (threads > 1) {
        try {
            for (unsigned i = 0; i < threads; ++i) {
                m_Workers.emplace_back([this] { Work(); });
            }
        } catch (const std::system_error&) {
            // No threads here (or no more of them): the ones started share the work.
        }
    }
    if (m_Workers.empty()) {
        m_Inline = std::make_unique<Compressor>(level);
        if (!m_Inline->Ready()) {
            Fail("gzip: cannot start the compressor");
            return;
        }
    }
    // Two blocks per thread keep every thread busy while the oldest is written; a block is
    // primed from the one before it, so there are always two.
    const std::size_t count = 2 * std::max<std::size_t>(1, m_Workers.size());
    for (std::size_t i = 0; i < count; ++i) {
        m_Blocks.push_back(std::make_unique<Block>());
        m_Blocks.back()->input.reserve(Dictionary + BlockSize);
    }
}

ParallelDeflater::~ParallelDeflater() {
    {
        // The flag changes under the mutex so that a worker between its test and its wait cannot
        // miss the wake-up.
        std::lock_guard lock(m_Mutex);
        m_Stopping = true;
    }
    m_Queued.notify_all();
    for (std::thread& worker : m_Workers) {
        worker.join();
    }
}

bool ParallelDeflater::Fail(std::string error) {
    if (m_Error.empty()) {
        m_Error = std::move(error);
    }
    return false;
}

void ParallelDeflater::Work() {
    Compressor compressor(m_Level);
    for (;;) {
        Block* block = nullptr;
        {
            std::unique_lock lock(m_Mutex);
            m_Queued.wait(lock, [this] { return m_Stopping || !m_Queue.empty(); });
            // Stopping does not drop queued blocks: a worker leaves only once the queue is empty.
            if (m_Queue.empty()) {
                return;
            }
            block = m_Queue.front();
            m_Queue.pop_front();
        }
        // Runs outside the lock, so blocks compress side by side and may finish out of order. A
        // compressor that never started marks its blocks failed, which WriteThrough reports.
        const bool ok = compressor.Ready() && compressor.Compress(*block);
        {
            std::lock_guard lock(m_Mutex);
            block->failed = !ok;
            block->done = true;
        }
        m_Done.notify_all();
    }
}

void ParallelDeflater::Submit(bool last) {
    Block& block = *m_Blocks[m_Filling % m_Blocks.size()];
    block.last = last;
    if (m_Inline) {
        block.failed = !m_Inline->Compress(block);
        block.done = true;
    } else {
        {
            std::lock_guard lock(m_Mutex);
            // Cleared before the block is queued, since a reused slot still says done from its
            // last use.
            block.done = false;
            m_Queue.push_back(&block);
        }
        m_Queued.notify_one();
    }
    ++m_Filling;
}

// Write, in order, every block up to and including the given one.
bool ParallelDeflater::WriteThrough(std::uint64_t sequence) {
    if (!m_HeaderWritten) {
        m_HeaderWritten = true;
        if (!m_Sink(Header)) {
            return Fail("gzip: cannot write the output");
        }
    }
    for (; m_Written <= sequence && m_Written < m_Filling; ++m_Written) {
        Block& block = *m_Blocks[m_Written % m_Blocks.size()];
        {
            std::unique_lock lock(m_Mutex);
            // Waits for the oldest block even if later ones are ready, because the output must
            // follow the input order.
            m_Done.wait(lock, [&] { return block.done; });
        }
        if (block.failed) {
            return Fail("gzip: the compressor's state is broken");
        }
        // Joins two checksums from their values and the second part's length, without reading the
        // data again; the order of the blocks matters.
        m_Crc = static_cast<std::uint32_t>(
            crc32_combine(m_Crc, block.crc, static_cast<z_off_t>(block.Size())));
        if (!m_Sink(block.output)) {
            return Fail("gzip: cannot write the output");
        }
    }
    return true;
}

bool ParallelDeflater::Feed(std::span<const std::uint8_t> input) {
    if (!m_Error.empty()) {
        return false;
    }
    if (m_Finished) {
        return Fail("gzip: input fed to a compressor that has already finished");
    }
    while (!input.empty()) {
        Block& block = *m_Blocks[m_Filling % m_Blocks.size()];
        const std::size_t take = std::min(input.size(), BlockSize - block.Size());
        block.input.insert(block.input.end(), input.begin(),
                           input.begin() + static_cast<std::ptrdiff_t>(take));
        input = input.subspan(take);
        m_BytesIn += take;
        if (block.Size() < BlockSize) {
            break;
        }
        Submit(false);
        // The next block's slot is free once the block that used it last is written.
        if (m_Filling >= m_Blocks.size() && !WriteThrough(m_Filling - m_Blocks.size())) {
            return false;
        }
        // With 4 slots, submitting block 3 raises m_Filling to 4; block 0 has just been written,
        // and slot 4 % 4 = 0 takes block 4.
        Block& next = *m_Blocks[m_Filling % m_Blocks.size()];
        const std::size_t keep = std::min(Dictionary, block.Size());
        // A worker may be compressing this block at the same moment, which works because both
        // sides only read its input.
        next.input.assign(block.input.end() - static_cast<std::ptrdiff_t>(keep), block.input.end());
        next.dictionary = keep;
    }
    return true;
}

bool ParallelDeflater::Finish() {
    if (!m_Error.empty()) {
        return false;
    }
    if (m_Finished) {
        return true;
    }
    m_Finished = true;
    // Submitted even when it holds no new data, as after empty input or an exact multiple of
    // BlockSize, because it carries the end of the deflate stream.
    Submit(true);
    if (!WriteThrough(m_Filling - 1)) {
        return false;
    }
    std::uint8_t trailer[8];
    PutLittleEndian(m_Crc, trailer);
    // The format stores the length modulo 2^32, so 5 GiB of input is recorded as 1 GiB.
    PutLittleEndian(static_cast<std::uint32_t>(m_BytesIn), trailer + 4);
    if (!m_Sink(trailer)) {
        return Fail("gzip: cannot write the output");
    }
    return true;
}

}  // namespace Engine::Gzip
