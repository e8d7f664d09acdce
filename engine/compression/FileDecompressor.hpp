#pragma once

#include "engine/compression/FileTask.hpp"
#include "engine/compression/Inflater.hpp"

namespace Engine::Gzip {

// Decompresses one gzip file, step by step (see FileTask). A source that is not gzip, is
// truncated or fails its checks fails the job; so does output beyond maxOutput bytes (no bound
// unless one is given: the output goes to disk, whose free space FileTask checks).
class FileDecompressor final : public FileTask {
  public:
    FileDecompressor(std::filesystem::path source, std::filesystem::path target,
                     std::size_t chunkSize = DefaultChunkSize,
                     std::uint64_t maxOutput = NoOutputLimit);

  private:
    bool Transform(std::span<const std::uint8_t> input, Bytes& output) override;
    bool End(Bytes& output) override;
    const std::string& CodecError() const override { return m_Inflater.Error(); }

    Inflater m_Inflater;
};

}  // namespace Engine::Gzip
