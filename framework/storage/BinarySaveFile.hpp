#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/serialization/Graph.hpp"
#include "engine/serialization/Result.hpp"

namespace QuorvelFramework::Runtime {

// The binary save file, version 1.5 of its format (all integers little-endian):
//   offset 0  int32 signature (0x6D1F3A85)
//   offset 4  int32 main version; a reader refuses files of a lower main version
//   offset 8  int32 sub version; a reader upgrades files of a lower sub version
//   offset 12 int32 n, the length of the payload
//   offset 16 n bytes: a gzip stream of the object in the binary serialization format (a
//             payload that does not begin with 1F 8B is read as that format directly)
// Bytes after the payload are not part of the record.
struct BinarySaveHeader {
    static constexpr std::size_t Size = 16;
    // What the save component writes unless configured otherwise.
    static constexpr std::int32_t DefaultSignature = 0x6D1F3A85;
    static constexpr std::int32_t DefaultMainVersion = 1;
    static constexpr std::int32_t DefaultSubVersion = 5;

    std::int32_t Signature = 0;
    std::int32_t MainVersion = 0;
    std::int32_t SubVersion = 0;
    std::int32_t Length = 0;
};

class BinarySaveFile {
  public:
    // The whole file for a payload (the header's length is the payload's).
    static std::vector<std::uint8_t> Write(std::int32_t signature, std::int32_t mainVersion,
                                           std::int32_t subVersion,
                                           std::span<const std::uint8_t> payload);
    // The signature alone, when the data holds one.
    static std::optional<std::int32_t> ReadSignature(std::span<const std::uint8_t> data);
    // The header; none, with the reason, when the data is shorter than a header.
    static std::optional<BinarySaveHeader> ReadHeader(std::span<const std::uint8_t> data,
                                                      std::string& error);
    // The payload the header names; none, with the reason, when its length is negative or
    // runs past the end of the data, so a damaged length never makes a reader allocate.
    static std::optional<std::span<const std::uint8_t>> Payload(std::span<const std::uint8_t> data,
                                                                const BinarySaveHeader& header,
                                                                std::string& error);
    // The payload's object graph, decompressed first when it is gzip.
    static Engine::Nrbf::Result<Engine::Nrbf::Graph> ReadGraph(
        std::span<const std::uint8_t> payload);
};

}  // namespace QuorvelFramework::Runtime
