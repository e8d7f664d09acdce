#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/TempDir.hpp"

namespace Testing {

// Real serializer output made by another program, kept in the tree with its manifest.
inline std::filesystem::path RealStreamsDir() {
    return SourceDir() / "tests" / "data" / "nrbf";
}

inline std::filesystem::path CorpusDir() {
    return SourceDir() / "tests" / "engine" / "serialization" / "corpus";
}

// The whole file; empty when it cannot be read (the callers check existence first).
inline std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Hand-made streams for shapes the real samples do not show: bytes appended little-endian.
class StreamBuilder {
  public:
    StreamBuilder& U8(std::uint8_t value) {
        m_Bytes.push_back(value);
        return *this;
    }
    StreamBuilder& I32(std::int32_t value) {
        for (unsigned i = 0; i < 4; ++i) {
            U8(static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i)));
        }
        return *this;
    }
    // A length-prefixed string (short ones only: one length byte).
    StreamBuilder& Text(const std::string& text) {
        U8(static_cast<std::uint8_t>(text.size()));
        m_Bytes.insert(m_Bytes.end(), text.begin(), text.end());
        return *this;
    }
    StreamBuilder& Header(std::int32_t rootId = 1) {
        return U8(0).I32(rootId).I32(-1).I32(1).I32(0);
    }
    StreamBuilder& End() { return U8(11); }
    const std::vector<std::uint8_t>& Bytes() const { return m_Bytes; }

  private:
    std::vector<std::uint8_t> m_Bytes;
};

}  // namespace Testing
