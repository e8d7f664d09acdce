/*
 * Decompresses gzip members from input split at any point, with zlib's inflate doing the decoding
 * and the trailer checks. Feed walks the input member by member: it resets zlib for a further
 * member, checks the signature bytes itself, then drains zlib's output in chunks appended to the
 * caller's buffer. Member state, signature progress and byte totals persist between calls, so a
 * member may span many Feeds. Finish, called after the last input, only judges that state: at
 * least one member, and none left open.
 */
#include "engine/compression/Inflater.hpp"

#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <string_view>

namespace Engine::Gzip {

namespace {

constexpr std::size_t OutputChunk = 64 * 1024;
// 15 selects the 32 KiB window, and the added 16 makes zlib accept only a gzip wrapper and check
// its trailer.
constexpr int GzipWindowBits = 15 + 16;
constexpr std::array<std::uint8_t, 2> Signature = {0x1F, 0x8B};

std::string Hex(std::uint8_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

// zlib's own texts for the two trailer checks, turned into what they mean to a reader.
std::string Describe(int status, const char* message) {
    if (status == Z_MEM_ERROR) {
        return "out of memory";
    }
    // zlib may leave its message null, which a string_view must not be built from.
    const std::string_view text = message != nullptr ? message : "unknown error";
    if (text == "incorrect data check") {
        return "CRC-32 mismatch";
    }
    if (text == "incorrect length check") {
        return "length mismatch (the trailer's size differs from the data)";
    }
    return "corrupt data (" + std::string(text) + ")";
}

}  // namespace

// make_unique zeroes the stream, which tells zlib to use its default allocator.
Inflater::Inflater(std::uint64_t maxOutput)
    : m_Stream(std::make_unique<z_stream_s>()), m_MaxOutput(maxOutput) {
    if (inflateInit2(m_Stream.get(), GzipWindowBits) != Z_OK) {
        Fail("gzip: cannot start the decompressor");
        return;
    }
    m_Initialised = true;
}

Inflater::~Inflater() {
    if (m_Initialised) {
        inflateEnd(m_Stream.get());
    }
}

bool Inflater::CheckSignature(std::span<const std::uint8_t> input) {
    // zlib would only say "incorrect header check"; this names what is there instead.
    for (std::size_t i = 0; m_SignatureSeen < Signature.size() && i < input.size();
         ++i, ++m_SignatureSeen) {
        // A signature split across calls still works: after a Feed of just 1F the count is 1, and
        // the next Feed's first byte is compared with 8B.
        if (input[i] != Signature[m_SignatureSeen]) {
            const std::string offset = std::to_string(m_BytesIn + i);
            if (m_Members == 0) {
                return Fail("gzip: not a gzip stream (byte " + Hex(input[i]) + " at offset " +
                            offset + " where the signature 1F 8B belongs)");
            }
            return Fail("gzip: unexpected data after the end of the gzip stream at offset " +
                        offset);
        }
    }
    return true;
}

bool Inflater::Feed(std::span<const std::uint8_t> input, Bytes& output) {
    if (!m_Error.empty()) {
        return false;
    }
    z_stream& stream = *m_Stream;
    std::size_t offset = 0;
    while (offset < input.size()) {
        if (!m_InMember) {
            // The constructor has prepared zlib for the first member; after Z_STREAM_END it
            // decodes nothing more until it is reset.
            if (m_Members > 0 && inflateReset(&stream) != Z_OK) {
                return Fail("gzip: cannot restart the decompressor");
            }
            m_InMember = true;
            m_SignatureSeen = 0;
        }
        const std::span<const std::uint8_t> rest = input.subspan(offset);
        if (!CheckSignature(rest)) {
            return false;
        }
        // avail_in is an unsigned int, so a larger input takes several rounds of the outer loop.
        const std::size_t slice = std::min<std::size_t>(rest.size(), UINT_MAX);
        stream.next_in = rest.data();
        stream.avail_in = static_cast<uInt>(slice);
        int status = Z_OK;
        for (;;) {
            // Never give zlib room for more than one byte past the bound, so a bomb is
            // refused after at most that much work.
            const std::uint64_t room = m_MaxOutput - m_BytesOut;
            // With a limit of 10 and 10 bytes out, room is 0 and chunk is 1: a trailer alone still
            // passes, while an eleventh byte trips the check below. The first branch keeps the + 1
            // from overflowing when there is no limit.
            const std::size_t chunk =
                room >= OutputChunk ? OutputChunk : static_cast<std::size_t>(room) + 1;
            const std::size_t before = output.size();
            output.resize(before + chunk);
            stream.next_out = output.data() + before;
            stream.avail_out = static_cast<uInt>(chunk);
            status = inflate(&stream, Z_NO_FLUSH);
            const std::size_t produced = chunk - stream.avail_out;
            // Drops the unfilled tail before any of the exits below, so output holds only real
            // bytes.
            output.resize(before + produced);
            m_BytesOut += produced;
            if (m_BytesOut > m_MaxOutput) {
                return Fail(OutputLimitError(m_MaxOutput));
            }
            if (status == Z_STREAM_END || status == Z_BUF_ERROR) {
                // Z_BUF_ERROR with room left means zlib needs more input than it was given.
                break;
            }
            if (status != Z_OK) {
                return Fail("gzip: " + Describe(status, stream.msg) + " at offset " +
                            std::to_string(m_BytesIn + (slice - stream.avail_in)));
            }
            // A full output buffer may mean zlib holds more, so running out of input ends the loop
            // only when space was left over.
            if (stream.avail_in == 0 && stream.avail_out != 0) {
                break;
            }
        }
        const std::size_t consumed = slice - stream.avail_in;
        m_BytesIn += consumed;
        offset += consumed;
        if (consumed == 0 && status != Z_STREAM_END) {
            return Fail("gzip: the decompressor is stuck at offset " + std::to_string(m_BytesIn));
        }
        if (status == Z_STREAM_END) {
            m_InMember = false;
            ++m_Members;
        }
    }
    return true;
}

bool Inflater::Finish() {
    if (!m_Error.empty()) {
        return false;
    }
    // One byte is enough to open a member, so a lone 1F is reported as truncated, not as empty.
    if (m_InMember) {
        return Fail("gzip: truncated, the stream ends at offset " + std::to_string(m_BytesIn) +
                    " inside a member");
    }
    if (m_Members == 0) {
        return Fail("gzip: empty input, not a gzip stream");
    }
    return true;
}

bool Inflater::Fail(std::string error) {
    m_Error = std::move(error);
    return false;
}

}  // namespace Engine::Gzip
