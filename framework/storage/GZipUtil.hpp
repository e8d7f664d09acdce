#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/compression/Gzip.hpp"

namespace QuorvelFramework::Runtime {

// Gzip of byte arrays, and folder packs: a whole folder as one gzip file.
//
// Folder pack format: one gzip stream whose content is one graph of the binary serialization
// format, its root a List<SerializeFileInfo> of the class and library named below. Entry
// order: a depth-first walk that lists, at every level, each subfolder (its own entry, then
// everything below it) before that level's files; both in order of their names. Names are
// relative to the packed folder, "/" separated, beginning with "/" ("/Sub/a.txt"), the same
// however the folder is typed ("src", "./src//", or "src\" as on another system).
//
// Packing and unpacking stream: files are read and written in pieces, blocks are compressed
// on every core the process may use, and memory stays within a few MiB whatever the folder's
// size (its list of names apart). Unpacking reads a pack twice, first only to check it, so a
// damaged pack writes nothing. A pack's content is bounded all the same (maxSize, by default
// Engine::Gzip::DefaultMaxOutput, 256 MiB; Engine::Gzip::NoOutputLimit for none), as the
// whole-pack readers below hold it in memory; packing refuses a folder whose content would
// exceed the bound with the message unpacking would give.
//
// Packing and unpacking throw StorageError naming the file and what is wrong.
class GZipUtil {
  public:
    using Bytes = std::vector<std::uint8_t>;
    // Told the bytes done and the bytes in all, now and then, while a pack is compressed.
    using Progress = std::function<void(std::uint64_t done, std::uint64_t total)>;

    static constexpr std::uint64_t DefaultMaxSize = Engine::Gzip::DefaultMaxOutput;

    static constexpr std::string_view EntryClassName =
        "QuorvelFramework.Runtime.GZipUtil+SerializeFileInfo";
    static constexpr std::string_view EntryLibrary =
        "GZip, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null";

    // One folder or file of a pack.
    struct SerializeFileInfo {
        SerializeFileInfo(std::string fileName, std::optional<Bytes> fileBuffer, bool isFile)
            : FileName(std::move(fileName)), FileBuffer(std::move(fileBuffer)), IsFile(isFile) {}

        std::string FileName;
        // The file's whole content; none for a folder.
        std::optional<Bytes> FileBuffer;
        bool IsFile;

        bool operator==(const SerializeFileInfo&) const = default;
    };

    // Check if the bytes begin with the gzip signature 1F 8B.
    static bool IsGZipHeader(std::span<const std::uint8_t> arr);
    // The input as one gzip stream at the default level.
    static Bytes Compress(std::span<const std::uint8_t> uncompressed);
    // The content of a gzip stream; throws StorageError for anything else.
    static Bytes Decompress(std::span<const std::uint8_t> compressed);
    // Bytes of a text of hexadecimal digit pairs, every "-" removed first ("0A-ff-10").
    // Throws std::invalid_argument for an odd count or a character that is not a digit.
    static Bytes ToByteArray(std::string_view hexString);

    // Pack the folder dirPath into the pack file fileName (replaced whole, never half-written).
    static void Compress(const std::filesystem::path& dirPath,
                         const std::filesystem::path& fileName, const Progress& progress = {},
                         std::uint64_t maxSize = DefaultMaxSize);
    // Unpack the pack file into the existing folder dirPath. Entries whose names would land
    // outside dirPath, or that would be written through a link standing below it, are skipped
    // with a warning that quotes the name.
    static void DeCompress(const std::filesystem::path& fileName,
                           const std::filesystem::path& dirPath,
                           std::uint64_t maxSize = DefaultMaxSize);

    // Append the entries below path to the list, in entry order, named by their full paths.
    // Symbolic links to folders and anything that is neither a folder nor a file are left out.
    static void GenerateSerializeFileInfoList(std::vector<SerializeFileInfo>& list,
                                              const std::filesystem::path& path);
    // Create or replace destinationName with the source gzip-compressed, 4096 bytes at a time.
    static void CreateCompressFile(std::span<const std::uint8_t> source,
                                   const std::filesystem::path& destinationName,
                                   const Progress& progress = {});
    // Re-create the entries of a serialized list under dirPath, in list order.
    static void DeSerializeFiles(std::span<const std::uint8_t> stream,
                                 const std::filesystem::path& dirPath);

    // The list in the serialized form of a pack (before gzip), and back. Reading is bounded and
    // throws StorageError naming the entry that is not of the pack's shape.
    static Bytes SerializeEntries(std::vector<SerializeFileInfo> list);
    static std::vector<SerializeFileInfo> DeserializeEntries(std::span<const std::uint8_t> stream);
    // The entries of a whole pack file's bytes (decompressed, then read).
    static std::vector<SerializeFileInfo> ReadPack(std::span<const std::uint8_t> pack,
                                                   std::uint64_t maxSize = DefaultMaxSize);
    // An entry of a pack without its content: the content's size, none for a folder or a file
    // packed without content.
    struct PackListing {
        std::string FileName;
        bool IsFile;
        std::optional<std::uint64_t> Size;

        bool operator==(const PackListing&) const = default;
    };
    // The entries of a pack file in entry order, read in pieces (memory holds the names only).
    // Throws StorageError naming the file and what is wrong.
    static std::vector<PackListing> ListPack(const std::filesystem::path& fileName,
                                             std::uint64_t maxSize = DefaultMaxSize);
    // The folder a typed folder path names: backslashes read as "/" when no folder of that
    // literal name exists, "." and doubled or trailing separators dropped.
    static std::filesystem::path NormalFolder(const std::filesystem::path& dirPath);
};

}  // namespace QuorvelFramework::Runtime
