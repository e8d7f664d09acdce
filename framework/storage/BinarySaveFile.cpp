/*
 * Builds and takes apart a save: a 16-byte header of four integers followed by the payload. To
 * read one, call ReadHeader, pass its header and the same data to Payload for a view of the
 * payload, and give that view to ReadGraph. Nothing is kept between calls, and the signature and
 * versions are handed over without being compared with the defaults, so that comparison is up to
 * the caller. The payload view points into the caller's data and must not outlive it.
 */
#include "framework/storage/BinarySaveFile.hpp"

#include <algorithm>

#include "engine/compression/Gzip.hpp"
#include "engine/serialization/Reader.hpp"

namespace QuorvelFramework::Runtime {

namespace {

// Shifts the low byte out first, whatever byte order the machine has: 0x6D1F3A85 becomes 85 3A 1F
// 6D.
void PutInt32(std::vector<std::uint8_t>& out, std::int32_t value) {
    auto bits = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<std::uint8_t>(bits >> shift));
    }
}

// Does not check bounds: callers make sure that four bytes exist from offset on.
std::int32_t GetInt32(std::span<const std::uint8_t> data, std::size_t offset) {
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        // Widened first: a bare byte would be shifted as a signed int, and one of 0x80 or more
        // would reach its sign bit at 24.
        bits |= static_cast<std::uint32_t>(data[offset + i]) << (8 * i);
    }
    return static_cast<std::int32_t>(bits);
}

}  // namespace

std::vector<std::uint8_t> BinarySaveFile::Write(std::int32_t signature, std::int32_t mainVersion,
                                                std::int32_t subVersion,
                                                std::span<const std::uint8_t> payload) {
    std::vector<std::uint8_t> file;
    file.reserve(BinarySaveHeader::Size + payload.size());
    PutInt32(file, signature);
    PutInt32(file, mainVersion);
    PutInt32(file, subVersion);
    PutInt32(file, static_cast<std::int32_t>(payload.size()));
    file.insert(file.end(), payload.begin(), payload.end());
    return file;
}

std::optional<std::int32_t> BinarySaveFile::ReadSignature(std::span<const std::uint8_t> data) {
    if (data.size() < 4) {
        return std::nullopt;
    }
    return GetInt32(data, 0);
}

std::optional<BinarySaveHeader> BinarySaveFile::ReadHeader(std::span<const std::uint8_t> data,
                                                           std::string& error) {
    if (data.size() < BinarySaveHeader::Size) {
        error = "the file has " + std::to_string(data.size()) + " bytes, fewer than its " +
                std::to_string(BinarySaveHeader::Size) + "-byte header";
        return std::nullopt;
    }
    return BinarySaveHeader{GetInt32(data, 0), GetInt32(data, 4), GetInt32(data, 8),
                            GetInt32(data, 12)};
}

std::optional<std::span<const std::uint8_t>> BinarySaveFile::Payload(
    std::span<const std::uint8_t> data, const BinarySaveHeader& header, std::string& error) {
    const std::size_t remaining = data.size() - std::min(data.size(), BinarySaveHeader::Size);
    // With 20 bytes of data 4 remain, so a length of 4 passes and 5 is refused. A shorter length
    // passes too, and the bytes after it are left out of the view.
    if (header.Length < 0 || static_cast<std::size_t>(header.Length) > remaining) {
        error = "the header's payload length " + std::to_string(header.Length) +
                " does not fit the " + std::to_string(remaining) + " bytes that follow it";
        return std::nullopt;
    }
    return data.subspan(BinarySaveHeader::Size, static_cast<std::size_t>(header.Length));
}

Engine::Nrbf::Result<Engine::Nrbf::Graph> BinarySaveFile::ReadGraph(
    std::span<const std::uint8_t> payload) {
    using GraphResult = Engine::Nrbf::Result<Engine::Nrbf::Graph>;
    if (!Engine::Gzip::HasSignature(payload)) {
        return Engine::Nrbf::Read(payload);
    }
    auto inflated = Engine::Gzip::Decompress(payload);
    if (!inflated.Ok()) {
        return GraphResult::Failure("the payload does not decompress: " + inflated.Error());
    }
    auto graph = Engine::Nrbf::Read(inflated.Get());
    if (!graph.Ok()) {
        return GraphResult::Failure("the decompressed payload: " + graph.Error());
    }
    return graph;
}

}  // namespace QuorvelFramework::Runtime
