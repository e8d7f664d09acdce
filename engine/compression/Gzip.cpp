/*
 * Handles whole buffers by running a streaming Deflater or Inflater once over the data, then
 * turning its state into a Result.
 */
#include "engine/compression/Gzip.hpp"

#include "engine/compression/Deflater.hpp"
#include "engine/compression/Inflater.hpp"

namespace Engine::Gzip {

std::string OutputLimitError(std::uint64_t maxOutput) {
    return "gzip: decompressed data exceeds the limit of " + std::to_string(maxOutput) + " bytes";
}

bool HasSignature(std::span<const std::uint8_t> data) {
    // The size test comes first, so shorter data is never indexed.
    return data.size() >= 2 && data[0] == 0x1F && data[1] == 0x8B;
}

Result Compress(std::span<const std::uint8_t> data, int level) {
    Deflater deflater(level);
    Bytes output;
    if (!deflater.Feed(data, output) || !deflater.Finish(output)) {
        return Result::Failure(deflater.Error());
    }
    return Result::Success(std::move(output));
}

Result Decompress(std::span<const std::uint8_t> data, std::uint64_t maxOutput) {
    Inflater inflater(maxOutput);
    Bytes output;
    // Finish runs only if Feed succeeded; output produced before a failure is dropped with the
    // local buffer.
    if (!inflater.Feed(data, output) || !inflater.Finish()) {
        return Result::Failure(inflater.Error());
    }
    return Result::Success(std::move(output));
}

}  // namespace Engine::Gzip
