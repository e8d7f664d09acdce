#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace QuorvelFramework::Runtime {

// Writes a folder pack's serialized form (before gzip) piece by piece, reading every file's
// content from the disk as it goes, so that no file is ever held whole. The form is the one
// GZipUtil::SerializeEntries gives, with each file's bytes right after its entry.
// Throws StorageError naming the file that cannot be read or that changed while packed.
class PackWriter {
  public:
    // Takes the next piece of the serialized form; throws when it cannot go on.
    using Sink = std::function<void(std::span<const std::uint8_t>)>;

    // One entry of the pack: its name in the pack and, for a file, where it is and its size.
    struct Entry {
        std::string Name;
        std::filesystem::path Path;
        bool IsFile;
        std::uint64_t Size;
    };

    explicit PackWriter(Sink sink) : m_Sink(std::move(sink)) {}

    // The whole pack of the entries, in their order; content is told to the sink in pieces.
    void Write(const std::vector<Entry>& entries);

  private:
    void Flush();
    void U8(std::uint8_t value);
    void I32(std::int32_t value);
    void Text(const std::string& text);
    void Content(const Entry& entry);

    Sink m_Sink;
    std::vector<std::uint8_t> m_Pending;
};

}  // namespace QuorvelFramework::Runtime
