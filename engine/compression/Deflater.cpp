/*
 * Compresses a stream piece by piece into gzip format, appending to the caller's output. Feed may
 * be called many times, then Finish once to write the end of the stream; both go through Run. The
 * first error is kept in m_Error and makes each later Feed and Finish return false, including an
 * error from the constructor.
 */
#include "engine/compression/Deflater.hpp"

#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <climits>

namespace Engine::Gzip {

namespace {
constexpr std::size_t OutputChunk = 64 * 1024;
// Window bits 15 plus 16 asks zlib for a gzip wrapper instead of a zlib one.
constexpr int GzipWindowBits = 15 + 16;
}  // namespace

// The stream is zeroed by make_unique, and null allocator fields make zlib use its default ones.
Deflater::Deflater(int level) : m_Stream(std::make_unique<z_stream_s>()) {
    if (level < -1 || level > 9) {
        Fail("gzip: compression level " + std::to_string(level) + " is outside -1..9");
        return;
    }
    if (deflateInit2(m_Stream.get(), level, Z_DEFLATED, GzipWindowBits, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
        Fail("gzip: cannot start the compressor");
        return;
    }
    // Set only after deflateInit2 succeeds, so the destructor never ends a stream that was not
    // started.
    m_Initialised = true;
}

Deflater::~Deflater() {
    if (m_Initialised) {
        deflateEnd(m_Stream.get());
    }
}

bool Deflater::Feed(std::span<const std::uint8_t> input, Bytes& output) {
    if (!m_Error.empty()) {
        return false;
    }
    if (m_Finished) {
        return Fail("gzip: input fed to a compressor that has already finished");
    }
    return Run(input, Z_NO_FLUSH, output);
}

bool Deflater::Finish(Bytes& output) {
    if (!m_Error.empty()) {
        return false;
    }
    // A second Finish succeeds and adds nothing to the output.
    if (m_Finished) {
        return true;
    }
    m_Finished = true;
    return Run({}, Z_FINISH, output);
}

bool Deflater::Run(std::span<const std::uint8_t> input, int flush, Bytes& output) {
    z_stream& stream = *m_Stream;
    std::size_t offset = 0;
    // zlib counts in 32-bit units, so a very large input goes in slices.
    do {
        const std::size_t slice = std::min<std::size_t>(input.size() - offset, UINT_MAX);
        const bool last = offset + slice == input.size();
        // Only the last slice carries the flush mode. An input of 5 GiB goes as 4294967295 bytes
        // without flush, then 1073741825 with it; the empty input from Finish still makes one
        // pass, with Z_FINISH.
        const int mode = last ? flush : Z_NO_FLUSH;
        stream.next_in = input.data() + offset;
        stream.avail_in = static_cast<uInt>(slice);
        do {
            const std::size_t before = output.size();
            output.resize(before + OutputChunk);
            stream.next_out = output.data() + before;
            stream.avail_out = static_cast<uInt>(OutputChunk);
            const int status = deflate(&stream, mode);
            const std::size_t produced = OutputChunk - stream.avail_out;
            output.resize(before + produced);
            m_BytesOut += produced;
            // Other codes are no failure here: Z_BUF_ERROR only says that this call could make no
            // progress, as with empty input.
            if (status == Z_STREAM_ERROR) {
                return Fail("gzip: the compressor's state is broken");
            }
        } while (stream.avail_out == 0);
        m_BytesIn += slice;
        offset += slice;
    } while (offset < input.size());
    return true;
}

bool Deflater::Fail(std::string error) {
    m_Error = std::move(error);
    return false;
}

}  // namespace Engine::Gzip
