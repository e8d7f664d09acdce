/*
 * Streams folder entries as one .NET binary-format object graph: header, library, a List whose
 * item array points at the entries by id, then the entry records with each file's bytes behind its
 * own record. U8, I32 and Text collect small fields in m_Pending, and Flush hands them to the
 * sink. Content flushes first and then borrows m_Pending as its read buffer. Ids follow from the
 * entry count alone, so references can be written before the records they name. A throw partway
 * leaves the sink holding an unfinished form.
 */
#include "framework/storage/PackWriter.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "engine/serialization/Graph.hpp"
#include "engine/serialization/Wire.hpp"
#include "framework/storage/GZipUtil.hpp"
#include "framework/storage/StorageError.hpp"

namespace QuorvelFramework::Runtime {

namespace {

using Engine::Nrbf::BinaryType;
using Engine::Nrbf::PrimitiveType;
using Engine::Nrbf::Wire::Code;
using Engine::Nrbf::Wire::RecordType;

// Ids in the order the records need them: the list, the entries' library, the item array,
// then one per entry; names and contents take the ids after those.
constexpr std::int32_t ListId = 1;
constexpr std::int32_t LibraryId = 2;
constexpr std::int32_t ItemsId = 3;
constexpr std::int32_t FirstEntryId = 4;

constexpr std::size_t ReadChunk = 256 * 1024;

}  // namespace

// The sink sees a view of m_Pending that is valid just for the call, as clear() follows. Clearing
// keeps the capacity for the next fields.
void PackWriter::Flush() {
    if (!m_Pending.empty()) {
        m_Sink(m_Pending);
        m_Pending.clear();
    }
}

void PackWriter::U8(std::uint8_t value) {
    m_Pending.push_back(value);
}

void PackWriter::I32(std::int32_t value) {
    // Little-endian, shifted as unsigned so that negative values come out as two's complement: -1
    // becomes FF FF FF FF, 1 becomes 01 00 00 00.
    const auto bits = static_cast<std::uint32_t>(value);
    for (unsigned i = 0; i < 4; ++i) {
        U8(static_cast<std::uint8_t>(bits >> (8 * i)));
    }
}

// Length-prefixed UTF-8: the byte length 7 bits at a time, low bits first.
void PackWriter::Text(const std::string& text) {
    // Checked before the cast below, which would cut a longer length to 32 bits.
    if (text.size() > static_cast<std::size_t>(INT32_MAX)) {
        throw StorageError("a name of " + std::to_string(text.size()) + " bytes cannot be packed");
    }
    auto length = static_cast<std::uint32_t>(text.size());
    // The high bit marks that more bytes follow. A length of 300 gives AC, then 300 >> 7 = 2 gives
    // 02; an empty text gives a single 00.
    while (length >= 0x80) {
        U8(static_cast<std::uint8_t>(length | 0x80));
        length >>= 7;
    }
    U8(static_cast<std::uint8_t>(length));
    m_Pending.insert(m_Pending.end(), text.begin(), text.end());
}

void PackWriter::Write(const std::vector<Entry>& entries) {
    if (entries.size() > static_cast<std::size_t>(INT32_MAX - FirstEntryId) / 2) {
        throw StorageError("a folder of " + std::to_string(entries.size()) +
                           " entries cannot be packed");
    }
    const auto count = static_cast<std::int32_t>(entries.size());
    const std::string entryClass(GZipUtil::EntryClassName);
    const std::string library(GZipUtil::EntryLibrary);

    U8(Code(RecordType::SerializationHeader));
    I32(ListId);
    I32(-1);
    I32(1);
    I32(0);
    U8(Code(RecordType::BinaryLibrary));
    I32(LibraryId);
    Text(library);

    // List<entry>: its item array, its size and its version.
    U8(Code(RecordType::SystemClassWithMembersAndTypes));
    I32(ListId);
    Text("System.Collections.Generic.List`1[[" + entryClass + ", " + library + "]]");
    I32(3);
    Text("_items");
    Text("_size");
    Text("_version");
    // The kinds of all three members come first, then the extra type details in the same order:
    // class name and library id for _items, one Int32 for each of the other two.
    U8(Code(BinaryType::Class));
    U8(Code(BinaryType::Primitive));
    U8(Code(BinaryType::Primitive));
    Text(entryClass + "[]");
    I32(LibraryId);
    U8(Code(PrimitiveType::Int32));
    U8(Code(PrimitiveType::Int32));
    U8(Code(RecordType::MemberReference));
    I32(ItemsId);
    I32(count);
    I32(0);

    U8(Code(RecordType::BinaryArray));
    I32(ItemsId);
    U8(0);  // a single-dimension array
    I32(1);
    I32(count);
    U8(Code(BinaryType::Class));
    Text(entryClass);
    I32(LibraryId);
    // These references point forward, so the entry records below must use exactly FirstEntryId +
    // i.
    for (std::int32_t i = 0; i < count; ++i) {
        U8(Code(RecordType::MemberReference));
        I32(FirstEntryId + i);
    }

    // For a file, a folder and a file, the entries hold 4 to 6; the first name and content get 7
    // and 8, the folder's name 9, the last pair 10 and 11.
    std::int32_t nextId = FirstEntryId + count;
    for (std::int32_t i = 0; i < count; ++i) {
        const Entry& entry = entries[static_cast<std::size_t>(i)];
        // The first entry carries the member layout; later ones name its id instead, so every
        // entry must write the same members in the same order.
        if (i == 0) {
            U8(Code(RecordType::ClassWithMembersAndTypes));
            I32(FirstEntryId);
            Text(entryClass);
            I32(3);
            Text("FileName");
            Text("FileBuffer");
            Text("IsFile");
            U8(Code(BinaryType::String));
            U8(Code(BinaryType::PrimitiveArray));
            U8(Code(BinaryType::Primitive));
            U8(Code(PrimitiveType::Byte));
            U8(Code(PrimitiveType::Boolean));
            I32(LibraryId);
        } else {
            U8(Code(RecordType::ClassWithId));
            I32(FirstEntryId + i);
            I32(FirstEntryId);
        }
        U8(Code(RecordType::BinaryObjectString));
        I32(nextId++);
        Text(entry.Name);
        const std::int32_t contentId = entry.IsFile ? nextId++ : 0;
        if (entry.IsFile) {
            U8(Code(RecordType::MemberReference));
            I32(contentId);
        } else {
            U8(Code(RecordType::ObjectNull));
        }
        // A primitive member is a bare byte without a record code. It completes the entry, so the
        // content's array record can start after it.
        U8(entry.IsFile ? 1 : 0);
        if (entry.IsFile) {
            if (entry.Size > static_cast<std::uint64_t>(INT32_MAX)) {
                throw StorageError(entry.Path.string() +
                                   ": a file of 2 GiB or more cannot be packed");
            }
            U8(Code(RecordType::ArraySinglePrimitive));
            I32(contentId);
            // The length goes out before the file is opened, which binds Content to deliver
            // exactly this many bytes.
            I32(static_cast<std::int32_t>(entry.Size));
            U8(Code(PrimitiveType::Byte));
            Content(entry);
        }
    }
    U8(Code(RecordType::MessageEnd));
    Flush();
}

// The file's bytes, exactly as many as its size said when the folder was walked.
void PackWriter::Content(const Entry& entry) {
    // Sends the record fields ahead of the content and empties m_Pending, which the reads below
    // overwrite.
    Flush();
    const int descriptor = ::open(entry.Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        throw StorageError("cannot open " + entry.Path.string() + ": " + std::strerror(errno));
    }
    struct Closer {
        int descriptor;
        ~Closer() { ::close(descriptor); }
    } closer{descriptor};
    m_Pending.resize(ReadChunk);
    std::uint64_t left = entry.Size;
    while (left > 0) {
        const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(left, ReadChunk));
        const ssize_t got = ::read(descriptor, m_Pending.data(), want);
        // A signal interrupted the read before it got data; left is unchanged, so the same request
        // is repeated.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            throw StorageError("cannot read " + entry.Path.string() + ": " + std::strerror(errno));
        }
        // End of file with bytes still owed. Going on would make a reader take the following
        // records for content. A file that grew is simply cut at entry.Size.
        if (got == 0) {
            throw StorageError(entry.Path.string() + ": the file shrank while it was packed");
        }
        m_Sink(std::span(m_Pending.data(), static_cast<std::size_t>(got)));
        left -= static_cast<std::uint64_t>(got);
    }
    // Without this the next field would be appended behind the stale read buffer and sent along
    // with it.
    m_Pending.clear();
}

}  // namespace QuorvelFramework::Runtime
