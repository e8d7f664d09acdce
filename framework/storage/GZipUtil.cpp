/*
 * Turns a folder into a gzip-compressed list of entries and back, and holds small gzip and
 * hexadecimal helpers. Packing streams: Compress walks the folder, and PackWriter's pieces pass
 * through a ParallelDeflater into an AtomicFile. Unpacking streams too: PackFileSource inflates
 * the file piece by piece for a PackReader, which tells a visitor what it finds, and the visitor
 * checks, unpacks or lists. SerializeEntries, DeserializeEntries and ReadPack work on the same
 * list held whole in memory. Engine failures are rethrown here as StorageError.
 */
#include "framework/storage/GZipUtil.hpp"

#include <algorithm>
#include <iterator>
#include <map>
#include <stdexcept>
#include <system_error>

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/compression/Deflater.hpp"
#include "engine/compression/Gzip.hpp"
#include "engine/compression/Inflater.hpp"
#include "engine/compression/ParallelDeflater.hpp"
#include "engine/platform/Files.hpp"
#include "engine/serialization/List.hpp"
#include "engine/serialization/Reader.hpp"
#include "engine/serialization/Writer.hpp"
#include "framework/core/Log.hpp"
#include "framework/storage/PackReader.hpp"
#include "framework/storage/PackWriter.hpp"
#include "framework/storage/StorageError.hpp"

namespace QuorvelFramework::Runtime {

namespace {

namespace Nrbf = Engine::Nrbf;

// Input step of CreateCompressFile; 256 such steps make up one ProgressStep.
constexpr std::size_t CopyChunk = 4096;
// Compressed bytes read at a time while unpacking: at most about a thousand times that comes
// out of one piece, so memory stays bounded even for a pack that inflates enormously.
constexpr std::size_t PackReadChunk = 16 * 1024;
// Progress is reported once per this many input bytes.
constexpr std::uint64_t ProgressStep = 1u << 20;

// Built at the first call and shared from then on. The order of the members is a contract with
// SerializeEntries, which fills them by index: 0 is FileName, 1 is FileBuffer, 2 is IsFile.
std::shared_ptr<const Nrbf::ClassInfo> EntryInfo() {
    static const auto info = [] {
        auto made = std::make_shared<Nrbf::ClassInfo>();
        made->Name = std::string(GZipUtil::EntryClassName);
        made->Library = std::string(GZipUtil::EntryLibrary);
        made->Add("FileName", Nrbf::MemberType::OfString())
            .Add("FileBuffer", Nrbf::MemberType::OfPrimitiveArray(Nrbf::PrimitiveType::Byte))
            .Add("IsFile", Nrbf::MemberType::OfPrimitive(Nrbf::PrimitiveType::Boolean));
        return std::shared_ptr<const Nrbf::ClassInfo>(std::move(made));
    }();
    return info;
}

// A view of the same bytes without a copy, so they must outlive it.
std::string_view AsText(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

GZipUtil::Bytes ReadWholeFile(const std::filesystem::path& file) {
    std::string error;
    auto content = Engine::Files::ReadAll(file, &error);
    if (!content) {
        throw StorageError(error);
    }
    return GZipUtil::Bytes(content->begin(), content->end());
}

// The file's bytes told in pieces, never held whole.
void ReadInPieces(const std::filesystem::path& file,
                  const std::function<void(std::span<const std::uint8_t>)>& piece) {
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        throw StorageError("cannot open " + file.string() + ": " + std::strerror(errno));
    }
    // Closes the descriptor on the way out through an exception as well, be it from a failed read
    // or from piece itself.
    struct Closer {
        int descriptor;
        ~Closer() { ::close(descriptor); }
    } closer{descriptor};
    std::vector<std::uint8_t> buffer(PackReadChunk);
    for (;;) {
        const ssize_t got = ::read(descriptor, buffer.data(), buffer.size());
        // A signal can interrupt the call before it has read anything; that is no error, so it is
        // tried again.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            throw StorageError("cannot read " + file.string() + ": " + std::strerror(errno));
        }
        if (got == 0) {
            return;
        }
        // The span is valid during this call only, because the next read overwrites the buffer.
        piece(std::span(buffer.data(), static_cast<std::size_t>(got)));
    }
}

// The place of an entry below the folder, or none when its name would lead outside it: every
// ".." is refused, and "/" and "." segments add nothing, so a rooted name stays below too.
std::optional<std::filesystem::path> EntryTarget(const std::filesystem::path& dirPath,
                                                 std::string_view name) {
    // The system ends a path at the first NUL, so the path it opened would differ from the name
    // examined here.
    if (name.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    std::filesystem::path target = dirPath;
    bool any = false;
    std::size_t start = 0;
    // Splits at "/" alone, so a backslash stays part of a file name. "/sub//./a.txt" gives
    // sub/a.txt below the folder, while "/a/../b" is refused although it would end up inside.
    while (start <= name.size()) {
        std::size_t end = std::min(name.find('/', start), name.size());
        std::string_view part = name.substr(start, end - start);
        if (part == "..") {
            return std::nullopt;
        }
        if (!part.empty() && part != ".") {
            // The part holds no "/", so it is relative; appending a rooted path would replace the
            // folder instead of extending it.
            target /= std::filesystem::path(part);
            any = true;
        }
        start = end + 1;
    }
    // Names such as "/" or "." leave no segment and would stand for the folder itself.
    if (!any) {
        return std::nullopt;
    }
    return target;
}

// A name from a pack as a log shows it: quoted, with control characters and line breaks
// escaped, so a hostile name cannot forge a log line.
std::string Quoted(std::string_view name) {
    // The arguments keep the text on one line, leave valid UTF-8 unescaped and put a replacement
    // character where bytes are not valid UTF-8; the default handler would throw on those.
    return nlohmann::json(std::string(name))
        .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The first link standing between the folder and the target (the target included), if any.
std::optional<std::filesystem::path> LinkOnTheWay(const std::filesystem::path& dirPath,
                                                  const std::filesystem::path& target) {
    std::filesystem::path at = dirPath;
    // For sub/a.txt this looks at sub and then at sub/a.txt. The folder itself is not looked at,
    // so it may be a link.
    for (const auto& part : target.lexically_relative(dirPath)) {
        at /= part;
        std::error_code error;
        // symlink_status does not follow the link it is asked about. A part that does not exist
        // yet is not a link, so the loop goes on past it.
        if (std::filesystem::is_symlink(std::filesystem::symlink_status(at, error))) {
            return at;
        }
    }
    return std::nullopt;
}

// Every folder and file below path, in entry order: at every level each subfolder (itself,
// then everything below it) before that level's files, both by name. Links to folders and
// anything that is neither a folder nor a file are left out.
void Walk(const std::filesystem::path& path,
          const std::function<void(const std::filesystem::path&, bool isFile)>& visit) {
    std::vector<std::filesystem::path> folders;
    std::vector<std::filesystem::path> files;
    std::error_code error;
    std::filesystem::directory_iterator it(path, error);
    if (error) {
        throw StorageError("cannot list the folder " + path.string() + ": " + error.message());
    }
    for (const auto& entry : it) {
        // A link to a folder could lead back up the tree and make the walk endless.
        if (entry.is_directory(error) && !entry.is_symlink(error)) {
            folders.push_back(entry.path());
        } else if (entry.is_regular_file(error)) {
            // This test follows links, so a link to a file is listed like the file it leads to.
            files.push_back(entry.path());
        }
    }
    // Sorted, so that the same folder always gives the same pack.
    std::sort(folders.begin(), folders.end());
    std::sort(files.begin(), files.end());
    // A folder holding b.txt and a/c.txt is told as a, a/c.txt, b.txt.
    for (const auto& folder : folders) {
        visit(folder, false);
        Walk(folder, visit);
    }
    for (const auto& file : files) {
        visit(file, true);
    }
}

// The serialized form of a pack file, inflated a piece at a time; the gzip stream's end and
// CRC are checked when the form has been read to its end.
PackReader::Source PackFileSource(const std::filesystem::path& fileName, std::uint64_t maxSize) {
    struct State {
        int descriptor = -1;
        Engine::Gzip::Inflater inflater;
        Engine::Gzip::Bytes inflated;
        // Inflated bytes before this index have been handed out; those from it on are still
        // waiting.
        std::size_t at = 0;
        bool ended = false;

        explicit State(std::uint64_t maxSize) : inflater(maxSize) {}
        ~State() {
            // The state exists before the file is opened, so it may be destroyed without a
            // descriptor.
            if (descriptor >= 0) {
                ::close(descriptor);
            }
        }
    };
    // Shared, so that copies of the returned function read on from one position and the file is
    // closed when the last of them goes.
    auto state = std::make_shared<State>(maxSize);
    state->descriptor = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (state->descriptor < 0) {
        // The messages here leave out the file's name, because DeCompress and ListPack put it in
        // front.
        throw StorageError(std::string("cannot open: ") + std::strerror(errno));
    }
    return [state](std::span<std::uint8_t> into) -> std::size_t {
        std::uint8_t compressed[PackReadChunk];
        // A compressed piece may yield no output, for example when it ends inside the gzip header,
        // so reading goes on until there is some or the file has ended. For a non-empty buffer, a
        // return of 0 therefore means the end.
        while (state->at == state->inflated.size() && !state->ended) {
            // What was inflated before has been handed out by now, so the buffer holds the output
            // of one compressed piece at most.
            state->inflated.clear();
            state->at = 0;
            const ssize_t got = ::read(state->descriptor, compressed, sizeof compressed);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                throw StorageError(std::string("cannot read: ") + std::strerror(errno));
            }
            if (got == 0) {
                // Later calls then return 0 without reading the file or finishing the inflater
                // again.
                state->ended = true;
                if (!state->inflater.Finish()) {
                    throw StorageError(state->inflater.Error());
                }
            } else if (!state->inflater.Feed(std::span(compressed, static_cast<std::size_t>(got)),
                                             state->inflated)) {
                throw StorageError(state->inflater.Error());
            }
        }
        // With 10 bytes inflated, 6 of them handed out and room for 8, this gives min(8, 10 - 6) =
        // 4, and the next call reads more of the file.
        const std::size_t count = std::min(into.size(), state->inflated.size() - state->at);
        std::copy_n(state->inflated.begin() + static_cast<std::ptrdiff_t>(state->at), count,
                    into.begin());
        state->at += count;
        return count;
    };
}

// Checks a pack without writing anything.
class PackCheck final : public PackReader::Visitor {
  public:
    // The visitor has nothing to do, since the checking lies in reading the pack to its end. Names
    // are not judged here, so a pack with entries that Unpacker skips still passes.
    void Entry(const std::string&, bool, std::int32_t) override {}
    void ContentStart(std::int32_t, std::uint64_t) override {}
    void ContentPiece(std::span<const std::uint8_t>) override {}
    void ContentEnd() override {}
};

// Re-creates a pack's entries under a folder as they come; every file is written atomically.
class Unpacker final : public PackReader::Visitor {
  public:
    explicit Unpacker(std::filesystem::path dirPath) : m_DirPath(std::move(dirPath)) {}

    void Entry(const std::string& name, bool isFile, std::int32_t content) override {
        auto target = EntryTarget(m_DirPath, name);
        if (!target) {
            Log::Warning("Skipped the folder pack entry {0}: it would land outside {1}",
                         Quoted(name), m_DirPath.string());
            // A skipped entry never gets into m_Waiting, so it causes no write when its content
            // comes.
            return;
        }
        if (auto link = LinkOnTheWay(m_DirPath, *target)) {
            Log::Warning(
                "Skipped the folder pack entry {0}: {1} is a link, and nothing is "
                "written through links",
                Quoted(name), Quoted(link->string()));
            return;
        }
        std::error_code error;
        if (!isFile) {
            // A folder that is already there is no error, so unpacking over an existing tree
            // works.
            std::filesystem::create_directories(*target, error);
            if (error) {
                throw StorageError("cannot create the folder " + target->string() + ": " +
                                   error.message());
            }
            return;
        }
        // A file's entry may come without one for its folder, so the parents are made here as
        // well.
        std::filesystem::create_directories(target->parent_path(), error);
        // No content is awaited for the number 0: the file is written at once, and empty.
        if (content == 0) {
            if (auto writeError = Engine::Files::WriteAtomically(*target, {})) {
                throw StorageError(*writeError);
            }
        } else if (auto earlier = m_Written.find(content); earlier != m_Written.end()) {
            // A content two entries share is written once and copied for the second.
            Copy(earlier->second, *target);
        } else {
            // Several files can wait for one content; ContentStart takes the whole list.
            m_Waiting[content].push_back(*target);
        }
    }

    void ContentStart(std::int32_t content, std::uint64_t) override {
        // The list is moved out and its key erased, so m_Waiting holds just the contents that are
        // still awaited.
        m_Targets = std::move(m_Waiting[content]);
        m_Waiting.erase(content);
        m_Content = content;
        // With no file waiting, as when the entries naming this content were skipped, m_File stays
        // null and the other two calls pass the bytes by.
        if (!m_Targets.empty()) {
            // The pieces are streamed into the first target; ContentEnd makes the others from it.
            m_File = std::make_unique<Engine::Files::AtomicFile>(m_Targets.front());
            Check();
        }
    }

    void ContentPiece(std::span<const std::uint8_t> piece) override {
        if (m_File) {
            m_File->Write(piece);
            Check();
        }
    }

    void ContentEnd() override {
        if (!m_File) {
            return;
        }
        // Must come before the copies, which read the first target back under its final name.
        // Check needs m_File, so the reset has to wait until after it.
        m_File->Commit();
        Check();
        m_File.reset();
        for (std::size_t i = 1; i < m_Targets.size(); ++i) {
            Copy(m_Targets.front(), m_Targets[i]);
        }
        // Keeps the path of a finished file rather than its bytes, so memory does not grow with
        // the contents already written.
        m_Written.emplace(m_Content, m_Targets.front());
    }

  private:
    // Needs a file to be open: m_File is dereferenced without a test.
    void Check() const {
        if (m_File->Failed()) {
            throw StorageError(m_File->Error());
        }
    }

    // Goes through a buffer of PackReadChunk bytes, so a large content is not held whole. An
    // exception before Commit leaves the copy uncommitted.
    static void Copy(const std::filesystem::path& from, const std::filesystem::path& to) {
        Engine::Files::AtomicFile out(to);
        ReadInPieces(from, [&](std::span<const std::uint8_t> piece) {
            if (!out.Write(piece)) {
                throw StorageError(out.Error());
            }
        });
        if (!out.Commit()) {
            throw StorageError(out.Error());
        }
    }

    std::filesystem::path m_DirPath;
    // Content number to the files that named it before it came.
    std::map<std::int32_t, std::vector<std::filesystem::path>> m_Waiting;
    // Content number to one finished file that holds it, the source for later copies.
    std::map<std::int32_t, std::filesystem::path> m_Written;
    std::vector<std::filesystem::path> m_Targets;
    // Remembered from ContentStart, because ContentEnd is not told the number.
    std::int32_t m_Content = 0;
    // Set from ContentStart to ContentEnd, and then only for a content that a file waits for.
    std::unique_ptr<Engine::Files::AtomicFile> m_File;
};

// Lists the entries and the sizes of their contents; contents may come before or after the
// entries that name them, and two entries may share one.
class PackLister final : public PackReader::Visitor {
  public:
    void Entry(const std::string& name, bool isFile, std::int32_t content) override {
        m_Entries.push_back({name, isFile, std::nullopt});
        // Runs parallel to m_Entries: the same index belongs to the same entry. The size is filled
        // in by Take, as it may not be known yet.
        m_Contents.push_back(content);
    }
    void ContentStart(std::int32_t content, std::uint64_t size) override {
        m_Sizes[content] = size;
    }
    void ContentPiece(std::span<const std::uint8_t>) override {}
    void ContentEnd() override {}

    // Call it once, after the reading has ended: sizes are matched only now, and the list is moved
    // out.
    std::vector<GZipUtil::PackListing> Take() {
        for (std::size_t i = 0; i < m_Entries.size(); ++i) {
            // An entry whose content number never came keeps no size, which tells it apart from a
            // content of 0 bytes.
            if (auto size = m_Sizes.find(m_Contents[i]); size != m_Sizes.end()) {
                m_Entries[i].Size = size->second;
            }
        }
        return std::move(m_Entries);
    }

  private:
    std::vector<GZipUtil::PackListing> m_Entries;
    std::vector<std::int32_t> m_Contents;
    std::map<std::int32_t, std::uint64_t> m_Sizes;
};

// Read twice: first only checked, so that a damaged pack leaves the folder as it was, then
// unpacked. source() opens the serialized form anew for each reading.
void UnpackChecked(const std::function<PackReader::Source()>& source,
                   const std::filesystem::path& dirPath) {
    PackCheck check;
    // Throws on a damaged pack, so the Unpacker below is not even made. The price is that the pack
    // is read through twice.
    PackReader(source(), check).Read();
    Unpacker unpacker(dirPath);
    // Damage to the pack has been looked for by now, but a write can still fail, on a full disk
    // for instance; entries unpacked before that stay in the folder.
    PackReader(source(), unpacker).Read();
}

}  // namespace

// Looks at the signature alone, so data that passes may still fail to decompress.
bool GZipUtil::IsGZipHeader(std::span<const std::uint8_t> arr) {
    return Engine::Gzip::HasSignature(arr);
}

GZipUtil::Bytes GZipUtil::Compress(std::span<const std::uint8_t> uncompressed) {
    auto result = Engine::Gzip::Compress(uncompressed);
    if (!result.Ok()) {
        throw StorageError("gzip: " + result.Error());
    }
    return result.Take();
}

GZipUtil::Bytes GZipUtil::Decompress(std::span<const std::uint8_t> compressed) {
    auto result = Engine::Gzip::Decompress(compressed);
    if (!result.Ok()) {
        throw StorageError("not a complete gzip stream: " + result.Error());
    }
    return result.Take();
}

// Dashes are dropped wherever they stand and letters may be of either case: "0A-ff" gives 0 * 16 +
// 10 = 10 and 15 * 16 + 15 = 255. An empty string gives no bytes.
GZipUtil::Bytes GZipUtil::ToByteArray(std::string_view hexString) {
    std::string digits;
    std::remove_copy(hexString.begin(), hexString.end(), std::back_inserter(digits), '-');
    // Counted once the dashes are gone, so "1-2" is one byte, 0x12, while "123" is refused.
    if (digits.size() % 2 != 0) {
        throw std::invalid_argument("ToByteArray: an odd number of hexadecimal digits");
    }
    auto value = [](char digit) -> int {
        if (digit >= '0' && digit <= '9') {
            return digit - '0';
        }
        if (digit >= 'a' && digit <= 'f') {
            return digit - 'a' + 10;
        }
        if (digit >= 'A' && digit <= 'F') {
            return digit - 'A' + 10;
        }
        throw std::invalid_argument(std::string("ToByteArray: '") + digit +
                                    "' is not a hexadecimal digit");
    };
    Bytes bytes;
    bytes.reserve(digits.size() / 2);
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(value(digits[i]) * 16 + value(digits[i + 1])));
    }
    return bytes;
}

// Appends to the list without clearing it. Names are the paths as walked, starting with the given
// path, whereas Compress stores them relative to the folder. Every file's content is held in
// memory at once.
void GZipUtil::GenerateSerializeFileInfoList(std::vector<SerializeFileInfo>& list,
                                             const std::filesystem::path& path) {
    Walk(path, [&](const std::filesystem::path& found, bool isFile) {
        if (isFile) {
            list.emplace_back(found.string(), ReadWholeFile(found), true);
        } else {
            // No buffer at all marks a folder here; an empty file gets a buffer of no bytes.
            list.emplace_back(found.string(), std::nullopt, false);
        }
    });
}

// The list is taken by value so that names and contents can be moved into the graph; a caller that
// moves its list in avoids copying the contents.
GZipUtil::Bytes GZipUtil::SerializeEntries(std::vector<SerializeFileInfo> list) {
    Nrbf::Graph graph;
    std::vector<Nrbf::Value> items;
    items.reserve(list.size());
    for (SerializeFileInfo& entry : list) {
        Nrbf::Class& record = graph.AddClass(EntryInfo());
        record.Values[0] = Nrbf::Value(std::move(entry.FileName));
        // An empty buffer still becomes an array in the graph; without a buffer the value is left
        // as AddClass made it.
        if (entry.FileBuffer) {
            record.Values[1] = Nrbf::Value(graph.AddBytes(std::move(*entry.FileBuffer)));
        }
        record.Values[2] = Nrbf::PrimitiveValue::Boolean(entry.IsFile);
        items.emplace_back(record);
    }
    graph.Root = Nrbf::Value(Nrbf::AddList(
        graph, Nrbf::MemberType::OfClass(std::string(EntryClassName), std::string(EntryLibrary)),
        std::move(items)));
    auto written = Nrbf::Write(graph);
    if (!written.Ok()) {
        throw StorageError("cannot serialize the folder list: " + written.Error());
    }
    return written.Take();
}

std::vector<GZipUtil::SerializeFileInfo> GZipUtil::DeserializeEntries(
    std::span<const std::uint8_t> stream) {
    auto read = Nrbf::Read(stream);
    if (!read.Ok()) {
        throw StorageError("not a folder pack: " + read.Error());
    }
    // Owned here, so that file contents can be moved out instead of copied.
    Nrbf::Graph graph = read.Take();
    const Nrbf::Class* root = graph.Root.AsClass();
    if (root == nullptr) {
        throw StorageError("not a folder pack: the root is not a list");
    }
    auto items = Nrbf::ListItems(*root);
    if (!items.Ok()) {
        throw StorageError("not a folder pack: " + items.Error());
    }
    std::vector<SerializeFileInfo> entries;
    entries.reserve(items.Get().size());
    // Tells which entry took a byte array's bytes, by its index in entries. The array itself is
    // empty after the move, so a second entry has to copy from there.
    std::map<const Nrbf::Array*, std::size_t> owner;
    for (std::size_t i = 0; i < items.Get().size(); ++i) {
        const std::string where = "folder pack entry " + std::to_string(i);
        const Nrbf::Class* record = items.Get()[i].AsClass();
        // Compares the class name only; the library the class claims to come from is not looked
        // at.
        if (record == nullptr || record->Name() != EntryClassName) {
            throw StorageError(where + " is not a " + std::string(EntryClassName));
        }
        // Looked up by name, so the order of members in the stream does not matter, unlike in
        // SerializeEntries.
        const Nrbf::Value* name = record->Find("FileName");
        const Nrbf::Value* buffer = record->Find("FileBuffer");
        const Nrbf::Value* isFile = record->Find("IsFile");
        if (name == nullptr || !name->IsString()) {
            throw StorageError(where + ": FileName is not a string");
        }
        if (isFile == nullptr || !isFile->IsPrimitive() ||
            isFile->Primitive().Type() != Nrbf::PrimitiveType::Boolean) {
            throw StorageError(where + ": IsFile is not a Boolean");
        }
        std::optional<Bytes> content;
        // A missing or null buffer is accepted and leaves the entry without content, whatever
        // IsFile says.
        if (buffer != nullptr && !buffer->IsNull()) {
            Nrbf::Array* bytes = buffer->AsArray();
            if (bytes == nullptr || !bytes->IsPacked() ||
                bytes->Element.Primitive != Nrbf::PrimitiveType::Byte ||
                bytes->Lengths.size() != 1) {
                throw StorageError(where + ": FileBuffer is not a byte array");
            }
            // A byte array two entries share is moved out once and copied for the second.
            if (auto earlier = owner.find(bytes); earlier != owner.end()) {
                content = entries[earlier->second].FileBuffer;
            } else {
                // The size is the index this entry gets at the emplace_back below. If entries 0
                // and 2 share an array, 0 is noted here, and entry 2 copies the buffer of
                // entries[0].
                owner.emplace(bytes, entries.size());
                content = std::move(bytes->Packed);
            }
        }
        entries.emplace_back(name->String(), std::move(content), isFile->Primitive().AsBool());
    }
    return entries;
}

// Holds the whole inflated form in memory, with maxSize as its bound, where DeCompress and
// ListPack go through the pack in pieces.
std::vector<GZipUtil::SerializeFileInfo> GZipUtil::ReadPack(std::span<const std::uint8_t> pack,
                                                            std::uint64_t maxSize) {
    auto result = Engine::Gzip::Decompress(pack, maxSize);
    if (!result.Ok()) {
        throw StorageError(result.Error());
    }
    return DeserializeEntries(result.Get());
}

std::filesystem::path GZipUtil::NormalFolder(const std::filesystem::path& dirPath) {
    std::string typed = dirPath.string();
    std::error_code error;
    // A backslash is an ordinary character in file names here, so it is turned into "/" only when
    // nothing exists under the path as typed.
    if (typed.find('\\') != std::string::npos && !std::filesystem::exists(dirPath, error)) {
        std::replace(typed.begin(), typed.end(), '\\', '/');
    }
    std::filesystem::path folder = std::filesystem::path(typed).lexically_normal();
    // "saves\slot1\" has become "saves/slot1/" by now, whose last name is empty; the parent path
    // drops that slash. The root "/" has no relative part and stays as it is.
    if (folder.has_relative_path() && !folder.has_filename()) {
        folder = folder.parent_path();
    }
    // An empty path stands for the current folder.
    return folder.empty() ? std::filesystem::path(".") : folder;
}

// Compresses the whole source in memory before touching the destination, so a failure of the
// deflater leaves an old file there as it was.
void GZipUtil::CreateCompressFile(std::span<const std::uint8_t> source,
                                  const std::filesystem::path& destinationName,
                                  const Progress& progress) {
    Engine::Gzip::Deflater deflater;
    Bytes output;
    std::uint64_t sinceReport = 0;
    for (std::size_t at = 0; at < source.size(); at += CopyChunk) {
        // The last chunk may be shorter: 10000 bytes are fed as 4096, 4096 and 1808.
        auto chunk = source.subspan(at, std::min(CopyChunk, source.size() - at));
        if (!deflater.Feed(chunk, output)) {
            throw StorageError(destinationName.string() + ": " + deflater.Error());
        }
        sinceReport += chunk.size();
        if (progress && sinceReport >= ProgressStep) {
            sinceReport = 0;
            progress(at + chunk.size(), source.size());
        }
    }
    if (!deflater.Finish(output)) {
        throw StorageError(destinationName.string() + ": " + deflater.Error());
    }
    Engine::Files::RemoveLeftovers(destinationName);
    if (auto error = Engine::Files::WriteAtomically(destinationName, AsText(output))) {
        throw StorageError(*error);
    }
    // A source of less than 1 MiB gets this report only.
    if (progress) {
        progress(source.size(), source.size());
    }
}

// Works in two passes: the walk gathers names, sizes and the total that progress is measured
// against, then the writer produces the serialized form, which is compressed on its way to the
// file.
void GZipUtil::Compress(const std::filesystem::path& dirPath, const std::filesystem::path& fileName,
                        const Progress& progress, std::uint64_t maxSize) {
    const std::filesystem::path folder = NormalFolder(dirPath);
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error)) {
        throw StorageError("cannot pack " + dirPath.string() + ": not a folder");
    }
    // Only names and sizes are kept; contents are read as they are compressed.
    std::vector<PackWriter::Entry> entries;
    std::uint64_t total = 0;
    Walk(folder, [&](const std::filesystem::path& found, bool isFile) {
        // Names relative to the folder, from the walk's own paths, so a folder whose name
        // recurs further down the tree keeps those deeper parts.
        std::string name = "/" + found.lexically_relative(folder).generic_string();
        std::uint64_t size = 0;
        if (isFile) {
            size = std::filesystem::file_size(found, error);
            if (error) {
                throw StorageError("cannot read " + found.string() + ": " + error.message());
            }
        }
        // Estimates the serialized size from names and contents, without the format's own bytes:
        // "/a.txt" with 100 bytes adds 106. This has to come before the name is moved into the
        // entry.
        total += size + name.size();
        entries.push_back({std::move(name), found, isFile, size});
    });

    Engine::Files::RemoveLeftovers(fileName);
    // Opened after the walk has ended, so what it creates is not among the entries even when
    // fileName lies inside the folder.
    Engine::Files::AtomicFile out(fileName);
    if (out.Failed()) {
        throw StorageError(out.Error());
    }
    Engine::Gzip::ParallelDeflater deflater(
        [&](std::span<const std::uint8_t> bytes) { return out.Write(bytes); });
    std::uint64_t serialized = 0;
    std::uint64_t sinceReport = 0;
    PackWriter writer([&](std::span<const std::uint8_t> piece) {
        // Counted before compression, because maxSize bounds the serialized form and not the size
        // of the pack on disk.
        serialized += piece.size();
        // Packs are read back under the same bound.
        if (serialized > maxSize) {
            throw StorageError(fileName.string() + ": " + Engine::Gzip::OutputLimitError(maxSize));
        }
        if (!deflater.Feed(piece)) {
            // The deflater writes through out, so when out has failed its own error is the one
            // that names the cause.
            throw StorageError(out.Failed() ? out.Error()
                                            : fileName.string() + ": " + deflater.Error());
        }
        sinceReport += piece.size();
        if (progress && sinceReport >= ProgressStep) {
            sinceReport = 0;
            // The format's own bytes can take the count past the estimated total, so it is capped
            // there.
            progress(std::min(serialized, total), total);
        }
    });
    writer.Write(entries);
    // Must come before Commit, since compressed bytes may still be on their way to the file until
    // the deflater has finished.
    if (!deflater.Finish()) {
        throw StorageError(out.Failed() ? out.Error()
                                        : fileName.string() + ": " + deflater.Error());
    }
    if (!out.Commit()) {
        throw StorageError(out.Error());
    }
    if (progress) {
        progress(total, total);
    }
}

void GZipUtil::DeSerializeFiles(std::span<const std::uint8_t> stream,
                                const std::filesystem::path& dirPath) {
    UnpackChecked(
        [stream] {
            // Each source starts with its own copy of the view, so the second reading begins at
            // the first byte again. A 10-byte stream read 4 bytes at a time gives 4, 4, 2 and then
            // 0.
            return [rest = stream](std::span<std::uint8_t> into) mutable {
                const std::size_t count = std::min(into.size(), rest.size());
                std::copy_n(rest.begin(), count, into.begin());
                rest = rest.subspan(count);
                return count;
            };
        },
        dirPath);
}

void GZipUtil::DeCompress(const std::filesystem::path& fileName,
                          const std::filesystem::path& dirPath, std::uint64_t maxSize) {
    std::error_code error;
    // The folder must exist already; it is not created here, and the path is taken as given,
    // without NormalFolder.
    if (!std::filesystem::is_directory(dirPath, error)) {
        throw StorageError("cannot unpack into " + dirPath.string() + ": not a folder");
    }
    try {
        UnpackChecked([&] { return PackFileSource(fileName, maxSize); }, dirPath);
    } catch (const StorageError& failure) {
        // Puts the pack's name in front, also for failures while writing the entries.
        throw StorageError(fileName.string() + ": " + failure.what());
    }
}

// Reads the pack through to its end, contents included, so damage is reported here too; of the
// contents only the sizes are kept.
std::vector<GZipUtil::PackListing> GZipUtil::ListPack(const std::filesystem::path& fileName,
                                                      std::uint64_t maxSize) {
    try {
        PackLister lister;
        PackReader(PackFileSource(fileName, maxSize), lister).Read();
        return lister.Take();
    } catch (const StorageError& failure) {
        throw StorageError(fileName.string() + ": " + failure.what());
    }
}

}  // namespace QuorvelFramework::Runtime
