#pragma once

#include "engine/compression/Deflater.hpp"
#include "engine/compression/FileTask.hpp"

namespace Engine::Gzip {

// Compresses one file into a gzip file, step by step (see FileTask).
class FileCompressor final : public FileTask {
  public:
    FileCompressor(std::filesystem::path source, std::filesystem::path target,
                   std::size_t chunkSize = DefaultChunkSize, int level = BestLevel);

  private:
    bool Transform(std::span<const std::uint8_t> input, Bytes& output) override;
    bool End(Bytes& output) override;
    const std::string& CodecError() const override { return m_Deflater.Error(); }

    Deflater m_Deflater;
};

}  // namespace Engine::Gzip
