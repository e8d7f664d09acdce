/*
 * Plugs a Deflater into FileTask's chunk loop: each chunk is compressed straight into the buffer
 * that FileTask writes out, and the gzip trailer follows once the source ends.
 */
#include "engine/compression/FileCompressor.hpp"

namespace Engine::Gzip {

FileCompressor::FileCompressor(std::filesystem::path source, std::filesystem::path target,
                               std::size_t chunkSize, int level)
    : FileTask(std::move(source), std::move(target), chunkSize), m_Deflater(level) {}

bool FileCompressor::Transform(std::span<const std::uint8_t> input, Bytes& output) {
    return m_Deflater.Feed(input, output);
}

bool FileCompressor::End(Bytes& output) {
    return m_Deflater.Finish(output);
}

}  // namespace Engine::Gzip
