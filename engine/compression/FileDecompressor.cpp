/*
 * Plugs an Inflater into FileTask's chunk loop, decompressing each chunk into the buffer FileTask
 * writes.
 */
#include "engine/compression/FileDecompressor.hpp"

namespace Engine::Gzip {

FileDecompressor::FileDecompressor(std::filesystem::path source, std::filesystem::path target,
                                   std::size_t chunkSize, std::uint64_t maxOutput)
    : FileTask(std::move(source), std::move(target), chunkSize), m_Inflater(maxOutput) {}

bool FileDecompressor::Transform(std::span<const std::uint8_t> input, Bytes& output) {
    return m_Inflater.Feed(input, output);
}

// Feed has already appended the output, so only completeness is left to check.
bool FileDecompressor::End(Bytes&) {
    return m_Inflater.Finish();
}

}  // namespace Engine::Gzip
