/*
 * Reads the serialized list inside a folder pack as a forward stream, never holding a file's
 * content whole. Read checks the header, then dispatches on record codes: the list object gives
 * the size and the id of its items array, that array gives the entry ids, and entry objects and
 * byte arrays follow. The visitor is told of an entry first and of its content, matched by id,
 * afterwards. Damage may come to light after visits have been made, so what the visitor was told
 * holds only once Read has returned. The state is never reset, so one reader serves one stream.
 */
#include "framework/storage/PackReader.hpp"

#include <algorithm>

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

// The usual size of the buffer, and so of the largest content piece unless a long string has made
// the buffer grow.
constexpr std::size_t BufferSize = 256 * 1024;
// Compared as a prefix because the element type's full name follows the brackets.
constexpr std::string_view ListPrefix = "System.Collections.Generic.List`1[[";
// Names and class names in a pack are short; a longer one is damage, not a name.
constexpr std::uint64_t MaxText = 1u << 20;
// Bounds the names, kinds and values gathered for one class, as the count comes from the stream.
constexpr std::int32_t MaxMembers = 64;

// The width of the primitives a pack's members hold, or 0 for one it never holds.
std::size_t Width(std::uint8_t primitive) {
    // Primitive values carry no length of their own, so a type without a known width cannot even
    // be stepped over; ReadSlot fails on 0.
    switch (primitive) {
        case Code(PrimitiveType::Boolean):
        case Code(PrimitiveType::Byte):
            return 1;
        case Code(PrimitiveType::Int32):
            return 4;
        default:
            return 0;
    }
}

}  // namespace

// Must leave by throwing: callers go on as if their check had passed, and ReadSlot's default case
// has nothing to return. The offset counts from the start of the source: with 262144 bytes dropped
// from the buffer and m_At at 10 it reads 262154.
void PackReader::Fail(const std::string& what) const {
    throw StorageError("not a folder pack: " + what + " at offset " +
                       std::to_string(m_Offset + m_At));
}

// At least count bytes in the buffer from m_At.
void PackReader::Fill(std::size_t count) {
    // Written as a subtraction of what is buffered, which cannot wrap because m_At never passes
    // the buffer's end here.
    if (m_Buffer.size() - m_At >= count) {
        return;
    }
    // The consumed bytes move into m_Offset before they are erased, so m_Offset + m_At stays the
    // same position. Spans and pointers into the buffer do not survive this call.
    m_Offset += m_At;
    m_Buffer.erase(m_Buffer.begin(), m_Buffer.begin() + static_cast<std::ptrdiff_t>(m_At));
    m_At = 0;
    while (m_Buffer.size() < count) {
        const std::size_t had = m_Buffer.size();
        // Asks for a full buffer even when one byte is needed, or for more when count is larger: a
        // 300000-byte string grows it to 300000.
        m_Buffer.resize(std::max(BufferSize, count));
        const std::size_t got = m_Source(std::span(m_Buffer).subspan(had));
        // The source may give less than was asked; the unfilled tail is cut off and the loop asks
        // again. Zero bytes means the source has ended.
        m_Buffer.resize(had + got);
        if (got == 0) {
            Fail("truncated: " + std::to_string(count) + " bytes needed, " + std::to_string(had) +
                 " left");
        }
    }
}

std::uint8_t PackReader::U8() {
    Fill(1);
    return m_Buffer[m_At++];
}

std::int32_t PackReader::I32() {
    Fill(4);
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        // Little-endian whatever the machine: 10 27 00 00 gives 0x2710, or 10000. Assembled
        // unsigned so that the shift into the top bit is well defined.
        value |= static_cast<std::uint32_t>(m_Buffer[m_At + i]) << (8 * i);
    }
    m_At += 4;
    return static_cast<std::int32_t>(value);
}

// An Int32 that has to be zero or more; what names the value in the error.
std::int32_t PackReader::Count(const char* what) {
    const std::int32_t value = I32();
    if (value < 0) {
        Fail(std::string(what) + " is negative");
    }
    return value;
}

std::string PackReader::Text() {
    std::uint64_t length = 0;
    // The length comes in groups of seven bits, lowest first, the high bit marking that another
    // byte follows: C8 01 is 72 + (1 << 7) = 200. Five bytes carry 35 bits, hence the 64-bit sum.
    for (unsigned i = 0;; ++i) {
        if (i == 5) {
            Fail("a string's length runs over 5 bytes");
        }
        const std::uint8_t byte = U8();
        length |= static_cast<std::uint64_t>(byte & 0x7F) << (7 * i);
        if ((byte & 0x80) == 0) {
            break;
        }
    }
    // Checked before Fill, which would otherwise grow the buffer to whatever length the stream
    // claims.
    if (length > MaxText) {
        Fail("a string of " + std::to_string(length) + " bytes");
    }
    Fill(static_cast<std::size_t>(length));
    std::string text(reinterpret_cast<const char*>(m_Buffer.data() + m_At),
                     static_cast<std::size_t>(length));
    m_At += static_cast<std::size_t>(length);
    return text;
}

// Consumes the extra type information that follows a kind, which differs by kind, and appends
// exactly one primitive code, 0 where there is none. That keeps Primitives parallel to Names and
// Kinds, which ReadClass indexes together.
void PackReader::TypeInfo(std::uint8_t kind, Metadata& into) {
    std::uint8_t primitive = 0;
    if (kind == Code(BinaryType::Primitive) || kind == Code(BinaryType::PrimitiveArray)) {
        primitive = U8();
    } else if (kind == Code(BinaryType::SystemClass)) {
        Text();
    } else if (kind == Code(BinaryType::Class)) {
        Text();
        if (!m_Libraries.contains(I32())) {
            Fail("a type names a library that was not declared");
        }
    } else if (kind > Code(BinaryType::PrimitiveArray)) {
        Fail("unknown type code " + std::to_string(kind));
    }
    into.Primitives.push_back(primitive);
}

PackReader::Metadata PackReader::ReadMetadata(bool system) {
    Metadata metadata;
    metadata.Name = Text();
    const std::int32_t count = Count("a member count");
    if (count > MaxMembers) {
        Fail("a class of " + std::to_string(count) + " members");
    }
    // The stream groups these by column, not by member: every name, then every kind, then every
    // kind's extra information. The loops cannot be merged.
    for (std::int32_t i = 0; i < count; ++i) {
        metadata.Names.push_back(Text());
    }
    for (std::int32_t i = 0; i < count; ++i) {
        metadata.Kinds.push_back(U8());
    }
    for (std::int32_t i = 0; i < count; ++i) {
        TypeInfo(metadata.Kinds[static_cast<std::size_t>(i)], metadata);
    }
    // System classes carry no library id; reading one for them would swallow the first four bytes
    // of their values.
    if (!system && !m_Libraries.contains(I32())) {
        Fail("a class names a library that was not declared");
    }
    return metadata;
}

PackReader::Slot PackReader::ReadSlot(std::uint8_t kind, std::uint8_t primitive) {
    Slot slot;
    // Primitive members stand bare in the stream, while other members begin with a record code.
    if (kind == Code(BinaryType::Primitive)) {
        const std::size_t width = Width(primitive);
        if (width == 0) {
            Fail("a member of primitive type " + std::to_string(primitive));
        }
        Fill(width);
        for (std::size_t i = 0; i < width; ++i) {
            slot.Bits |= static_cast<std::uint64_t>(m_Buffer[m_At + i]) << (8 * i);
        }
        m_At += width;
        slot.What = Slot::Kind::Primitive;
        return slot;
    }
    switch (U8()) {
        case Code(RecordType::ObjectNull):
            return slot;
        case Code(RecordType::MemberReference):
            slot.What = Slot::Kind::Reference;
            slot.Id = I32();
            return slot;
        case Code(RecordType::BinaryObjectString):
            slot.What = Slot::Kind::String;
            slot.Id = I32();
            slot.Text = Text();
            // Kept by id because a later member may refer to the same string instead of repeating
            // it; ReadEntry looks such names up here.
            if (!m_Strings.emplace(slot.Id, slot.Text).second) {
                Fail("the object id " + std::to_string(slot.Id) + " comes twice");
            }
            return slot;
        default:
            Fail("a member holds a record that no folder pack has");
    }
}

void PackReader::ReadClass(std::int32_t id, const Metadata& metadata) {
    std::vector<Slot> values;
    for (std::size_t i = 0; i < metadata.Names.size(); ++i) {
        values.push_back(ReadSlot(metadata.Kinds[i], metadata.Primitives[i]));
    }
    // A negative m_Size means the list has not been read yet. Any other object goes to ReadEntry,
    // which refuses it while m_Items is still empty.
    if (id == m_RootId && m_Size < 0) {
        ReadList(metadata, values);
    } else {
        ReadEntry(id, metadata, values);
    }
}

void PackReader::ReadList(const Metadata& metadata, const std::vector<Slot>& values) {
    if (!metadata.Name.starts_with(ListPrefix)) {
        Fail("the root is not a list");
    }
    const Slot* items = nullptr;
    const Slot* size = nullptr;
    for (std::size_t i = 0; i < metadata.Names.size(); ++i) {
        // Members are found by name, so their order is free and others are read and ignored.
        if (metadata.Names[i] == "_items") {
            items = &values[i];
        } else if (metadata.Names[i] == "_size" &&
                   metadata.Kinds[i] == Code(BinaryType::Primitive) &&
                   metadata.Primitives[i] == Code(PrimitiveType::Int32)) {
            size = &values[i];
        }
    }
    if (items == nullptr || size == nullptr || items->What != Slot::Kind::Reference) {
        Fail("the list lacks its items or its Int32 size");
    }
    m_ItemsId = items->Id;
    // Bits holds the raw 32-bit pattern, so FF FF FF FF turns back into -1 here and is refused
    // below. Accepting it would leave the list marked as unread.
    m_Size = static_cast<std::int32_t>(static_cast<std::uint32_t>(size->Bits));
    if (m_Size < 0) {
        Fail("the list's size is negative");
    }
}

void PackReader::ReadEntry(std::int32_t id, const Metadata& metadata,
                           const std::vector<Slot>& values) {
    const std::string where = "folder pack entry " + std::to_string(m_NextItem);
    // Objects must arrive in the order of the items array: with items 2 and 3, object 3 coming
    // first is refused. This is what lets entries be visited without being stored.
    if (m_NextItem >= m_Items.size() || m_Items[m_NextItem] != id) {
        Fail("the object " + std::to_string(id) + " is no next entry of the list");
    }
    if (metadata.Name != GZipUtil::EntryClassName) {
        Fail(where + " is not a " + std::string(GZipUtil::EntryClassName));
    }
    const Slot* name = nullptr;
    const Slot* content = nullptr;
    const Slot* isFile = nullptr;
    for (std::size_t i = 0; i < metadata.Names.size(); ++i) {
        const std::string& member = metadata.Names[i];
        if (member == "FileName") {
            name = &values[i];
        } else if (member == "FileBuffer" &&
                   metadata.Kinds[i] == Code(BinaryType::PrimitiveArray) &&
                   metadata.Primitives[i] == Code(PrimitiveType::Byte)) {
            content = &values[i];
        } else if (member == "IsFile" && metadata.Kinds[i] == Code(BinaryType::Primitive) &&
                   metadata.Primitives[i] == Code(PrimitiveType::Boolean)) {
            isFile = &values[i];
        }
    }
    std::string fileName;
    if (name != nullptr && name->What == Slot::Kind::String) {
        fileName = name->Text;
    } else if (name != nullptr && name->What == Slot::Kind::Reference &&
               m_Strings.contains(name->Id)) {
        fileName = m_Strings.at(name->Id);
    } else {
        Fail(where + ": FileName is not a string");
    }
    if (isFile == nullptr) {
        Fail(where + ": IsFile is not a Boolean");
    }
    if (content == nullptr ||
        (content->What != Slot::Kind::Null && content->What != Slot::Kind::Reference)) {
        Fail(where + ": FileBuffer is not a byte array");
    }
    // Id 0 tells the visitor that the entry has no content.
    const std::int32_t contentId = content->What == Slot::Kind::Reference ? content->Id : 0;
    if (contentId != 0) {
        // Such an array has already streamed past undelivered and cannot be fetched again.
        if (m_Skipped.contains(contentId)) {
            Fail(where + ": its content came before it");
        }
        // Content already delivered for an earlier entry is not waited for again; the visitor sees
        // the shared id but gets no second ContentStart.
        if (!m_Read.contains(contentId)) {
            m_Named.insert(contentId);
        }
    }
    ++m_NextItem;
    m_Visitor.Entry(fileName, isFile->Bits != 0, contentId);
}

void PackReader::ReadItems(std::int32_t id, std::int32_t length) {
    // The array makes sense only after the list has named its id, and may not be given twice once
    // ids are held.
    if (m_Size < 0 || id != m_ItemsId || !m_Items.empty()) {
        Fail("an array that is not the list's items");
    }
    // The array may be longer than the list, its spare places being null: five entries in an array
    // of 8 come as five references and a run of 3 nulls.
    if (m_Size > length) {
        Fail("the list's size " + std::to_string(m_Size) + " exceeds its " +
             std::to_string(length) + " items");
    }
    std::int32_t filled = 0;
    while (filled < length) {
        const std::uint8_t code = U8();
        std::int32_t nulls = 0;
        if (code == Code(RecordType::MemberReference)) {
            const std::int32_t item = I32();
            // Places beyond the list's size count towards the length but are not entries.
            if (filled < m_Size) {
                m_Items.push_back(item);
            }
            ++filled;
            continue;
        }
        if (code == Code(RecordType::ObjectNull)) {
            nulls = 1;
        } else if (code == Code(RecordType::ObjectNullMultiple256)) {
            nulls = U8();
        } else if (code == Code(RecordType::ObjectNullMultiple)) {
            nulls = Count("a run of nulls");
        } else {
            Fail("the list's items hold a record that no folder pack has");
        }
        if (filled < m_Size) {
            Fail("folder pack entry " + std::to_string(filled) + " is not a " +
                 std::string(GZipUtil::EntryClassName));
        }
        // Compared with the room left rather than by adding first, since filled + nulls could
        // overflow an Int32.
        if (nulls > length - filled) {
            Fail("a run of nulls overruns the list's items");
        }
        filled += nulls;
    }
}

void PackReader::ReadContent() {
    const std::int32_t id = I32();
    const std::int32_t length = Count("an array length");
    if (U8() != Code(PrimitiveType::Byte)) {
        Fail("an array that is not of bytes");
    }
    if (m_Read.contains(id) || m_Skipped.contains(id)) {
        Fail("the object id " + std::to_string(id) + " comes twice");
    }
    // An array that an entry waits for is delivered; an unclaimed one is still read through to
    // reach the next record, and its id is remembered so that a later entry naming it fails.
    const bool named = m_Named.erase(id) > 0;
    (named ? m_Read : m_Skipped).insert(id);
    if (named) {
        m_Visitor.ContentStart(id, static_cast<std::uint64_t>(length));
    }
    auto left = static_cast<std::size_t>(length);
    while (left > 0) {
        // Refills only when the buffer is used up, so pieces follow what is buffered: with 10
        // bytes left and 4 buffered, the first piece is 4. Empty content gets a start and an end
        // with no piece between.
        if (m_At == m_Buffer.size()) {
            Fill(1);
        }
        const std::size_t piece = std::min(left, m_Buffer.size() - m_At);
        if (named) {
            // The span points into the reader's own buffer, which the next refill overwrites; the
            // visitor must use or copy the bytes before returning.
            m_Visitor.ContentPiece(std::span(m_Buffer).subspan(m_At, piece));
        }
        m_At += piece;
        left -= piece;
    }
    if (named) {
        m_Visitor.ContentEnd();
    }
}

void PackReader::Read() {
    if (U8() != Code(RecordType::SerializationHeader)) {
        Fail("no serialization header");
    }
    m_RootId = I32();
    // The header id is read past and not checked.
    I32();
    // Major version, then minor; || fixes the order of the two reads.
    if (I32() != 1 || I32() != 0) {
        Fail("a format version other than 1.0");
    }
    for (;;) {
        const std::uint8_t code = U8();
        if (code == Code(RecordType::MessageEnd)) {
            break;
        }
        // Libraries and byte arrays may precede the list. Class records pass too, as the list is
        // one itself, and ReadClass sorts out the rest.
        if (code != Code(RecordType::BinaryLibrary) &&
            code != Code(RecordType::ArraySinglePrimitive) && m_Size < 0 &&
            code != Code(RecordType::SystemClassWithMembersAndTypes) &&
            code != Code(RecordType::ClassWithMembersAndTypes)) {
            Fail("the list does not come first");
        }
        switch (code) {
            case Code(RecordType::BinaryLibrary): {
                const std::int32_t id = I32();
                Text();
                m_Libraries.insert(id);
                break;
            }
            case Code(RecordType::SystemClassWithMembersAndTypes):
            case Code(RecordType::ClassWithMembersAndTypes): {
                const std::int32_t id = I32();
                Metadata metadata =
                    ReadMetadata(code == Code(RecordType::SystemClassWithMembersAndTypes));
                // Has to come before the emplace, which moves the metadata away. The object's id
                // also serves as the metadata's id, under which later ClassWithId records find it,
                // so members are described once for many entries.
                ReadClass(id, metadata);
                m_Metadata.emplace(id, std::move(metadata));
                break;
            }
            case Code(RecordType::ClassWithId): {
                const std::int32_t id = I32();
                auto metadata = m_Metadata.find(I32());
                if (metadata == m_Metadata.end()) {
                    Fail("a class refers to metadata that was not declared");
                }
                ReadClass(id, metadata->second);
                break;
            }
            case Code(RecordType::BinaryArray): {
                const std::int32_t id = I32();
                // Array type 0 is the plain single-dimension kind, and the rank must be 1.
                if (U8() != 0 || I32() != 1) {
                    Fail("the list's items are not a single-dimension array");
                }
                const std::int32_t length = Count("an array length");
                Metadata element;
                // Read only to get past the element type; entries are checked by class name when
                // they arrive.
                TypeInfo(U8(), element);
                ReadItems(id, length);
                break;
            }
            case Code(RecordType::ArraySingleObject): {
                // Read in its own statement because the order in which a call's arguments are
                // evaluated is not fixed.
                const std::int32_t id = I32();
                ReadItems(id, Count("an array length"));
                break;
            }
            case Code(RecordType::ArraySinglePrimitive):
                ReadContent();
                break;
            case Code(RecordType::BinaryObjectString): {
                const std::int32_t id = I32();
                if (!m_Strings.emplace(id, Text()).second) {
                    Fail("the object id " + std::to_string(id) + " comes twice");
                }
                break;
            }
            default:
                Fail("a record that no folder pack has (code " + std::to_string(code) + ")");
        }
    }
    // These checks catch a stream that ends cleanly but too early: no list, fewer entry objects
    // than its size, or an entry whose content array never came.
    if (m_Size < 0) {
        Fail("no list");
    }
    if (m_NextItem < static_cast<std::size_t>(m_Size)) {
        Fail("folder pack entry " + std::to_string(m_NextItem) + " is missing");
    }
    if (!m_Named.empty()) {
        Fail("the content " + std::to_string(*m_Named.begin()) + " of an entry is missing");
    }
    // Whatever follows the end record is not looked at, as the format's own reader leaves
    // it; the source is still read to its end, so that one which checks its end (a gzip
    // stream's CRC) does.
    m_Buffer.resize(BufferSize);
    while (m_Source(m_Buffer) > 0) {
    }
}

}  // namespace QuorvelFramework::Runtime
