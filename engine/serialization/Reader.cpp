/*
 * Turns a serialized byte stream into a Graph in a single forward pass. After the header, records
 * are read one at a time; a class or array with slots to fill is put on an explicit stack, and the
 * innermost one is served until it is full. References are only noted on the way and filled in at
 * the end, when every id is known. Each problem in the input is thrown as a ParseError with its
 * offset, which Read turns into a failed result.
 */
#include "engine/serialization/Reader.hpp"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/serialization/Wire.hpp"

namespace Engine::Nrbf {

namespace {

using Wire::RecordType;

// Thrown inside the reader only; Read turns it into a failed result.
struct ParseError {
    std::string message;
};

std::string Hex(std::uint8_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

constexpr std::uint8_t Code(RecordType type) {
    return static_cast<std::uint8_t>(type);
}

// The .NET runtime's own bound on array dimensions.
constexpr std::int32_t MaxRank = 32;

// Good for one Run, which moves the graph out. Frames and fixups hold raw pointers to value slots
// inside the graph's objects, so an object's slots must be neither resized nor moved from its
// creation until Resolve has finished.
class StreamReader {
  public:
    StreamReader(std::span<const std::uint8_t> data, const ReadLimits& limits)
        : m_Data(data), m_Limits(limits) {}

    Graph Run() {
        ReadHeader();
        for (;;) {
            // Unfinished objects come first: as long as one is open, the next bytes belong to its
            // slots and not to a new top-level record.
            if (!m_Stack.empty()) {
                FillNext();
                continue;
            }
            const std::size_t at = m_Position;
            const std::uint8_t code = U8("record type");
            // Accepted here only with an empty stack; FillNext refuses it while slots are open.
            // Bytes after it are not looked at.
            if (code == Code(RecordType::MessageEnd)) {
                break;
            }
            if (code == Code(RecordType::BinaryLibrary)) {
                ReadLibrary();
                continue;
            }
            // The returned value is dropped, because a top-level object or string is reached
            // through its id, by a reference or as the root.
            ReadDefinition(code, at);
        }
        Resolve();
        return std::move(m_Graph);
    }

  private:
    // A class or array whose member or element slots are still being read.
    struct Frame {
        // Points at the first slot of the object's Values or the array's Items.
        Value* slots;
        std::size_t count;
        std::size_t next;
        // Exactly one of info and element is set, and a null info is how FillNext recognises an
        // array. Class slots have a type each, array slots share one.
        const ClassInfo* info;      // for a class
        const MemberType* element;  // for an array
        std::int32_t id;

        const MemberType& TypeAt(std::size_t index) const {
            return info != nullptr ? info->MemberTypes[index] : *element;
        }
    };

    struct Definition {
        // Either object is set, for a class or array, or text, for a string; Resolved tells them
        // apart by the null object.
        Object* object;
        std::shared_ptr<const std::string> text;
    };

    struct Fixup {
        // The slot stays null until Resolve fills it; `at` is the offset of the reference record,
        // kept for the error text.
        Value* slot;
        std::int32_t id;
        std::size_t at;
    };

    [[noreturn]] static void Fail(const std::string& what, std::size_t at) {
        throw ParseError{what + " at offset " + std::to_string(at)};
    }

    std::size_t Remaining() const { return m_Data.size() - m_Position; }

    std::span<const std::uint8_t> Take(std::size_t count, const char* what) {
        // Compared with what remains instead of adding to the position, so a huge count cannot
        // overflow. The position therefore never passes the end, and Remaining never wraps.
        if (count > Remaining()) {
            Fail(std::string("truncated: ") + what + " needs " + std::to_string(count) +
                     " bytes but " + std::to_string(Remaining()) + " remain",
                 m_Position);
        }
        auto bytes = m_Data.subspan(m_Position, count);
        m_Position += count;
        return bytes;
    }

    std::uint8_t U8(const char* what) { return Take(1, what)[0]; }

    std::int32_t I32(const char* what) {
        auto bytes = Take(4, what);
        // Little-endian, put together in an unsigned value so that no shift touches a sign bit: 2A
        // 01 00 00 gives 0x12A, which is 298.
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            value |= static_cast<std::uint32_t>(bytes[i]) << (8 * i);
        }
        return static_cast<std::int32_t>(value);
    }

    // A count or length that must not be negative.
    std::size_t Count(const char* what) {
        const std::size_t at = m_Position;
        const std::int32_t value = I32(what);
        if (value < 0) {
            Fail(std::string(what) + " is negative (" + std::to_string(value) + ")", at);
        }
        return static_cast<std::size_t>(value);
    }

    // A length-prefixed UTF-8 string; the length is 7 bits per byte, low bits first.
    std::string Text(const char* what) {
        // The bytes AC 02 give 0x2C + (2 << 7) = 44 + 256 = 300. The content is kept as it stands;
        // its UTF-8 is not checked here.
        const std::size_t at = m_Position;
        std::uint64_t length = 0;
        for (unsigned i = 0;; ++i) {
            // Tested before a sixth byte is read. Five bytes carry 35 bits, more than an int32
            // holds, hence the 64-bit sum and the range check after the loop.
            if (i == 5) {
                Fail(std::string("the length of ") + what + " runs over 5 bytes", at);
            }
            const std::uint8_t byte = U8(what);
            length |= static_cast<std::uint64_t>(byte & 0x7F) << (7 * i);
            if ((byte & 0x80) == 0) {
                break;
            }
        }
        if (length > static_cast<std::uint64_t>(INT32_MAX)) {
            Fail(std::string("the length of ") + what + " is out of range", at);
        }
        // Take checks the length against the input before the string is allocated, so a false
        // length costs no memory.
        auto bytes = Take(static_cast<std::size_t>(length), what);
        return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }

    void ReadHeader() {
        const std::uint8_t code = U8("header");
        if (code != Code(RecordType::SerializationHeader)) {
            Fail("not a binary serialization stream: it begins with " + Hex(code) +
                     " instead of a SerializationHeader record",
                 0);
        }
        m_RootId = I32("root id");
        // Read only to step over it; its value is not used.
        I32("header id");
        const std::int32_t major = I32("major version");
        const std::int32_t minor = I32("minor version");
        if (major != 1 || minor != 0) {
            Fail("unsupported format version " + std::to_string(major) + "." +
                     std::to_string(minor) + " (only 1.0 exists)",
                 0);
        }
    }

    void ReadLibrary() {
        // The record code has already been consumed, so the record itself began one byte back.
        const std::size_t at = m_Position - 1;
        const std::int32_t id = I32("library id");
        std::string name = Text("library name");
        if (!m_Libraries.emplace(id, std::move(name)).second) {
            Fail("library id " + std::to_string(id) + " is defined twice", at);
        }
    }

    // The id must have been defined earlier in the stream; unlike object references, libraries are
    // not resolved later. The returned reference stays valid as the map grows, since unordered_map
    // does not move its elements.
    const std::string& LibraryName(std::size_t at) {
        const std::int32_t id = I32("library id");
        auto found = m_Libraries.find(id);
        if (found == m_Libraries.end()) {
            Fail("library id " + std::to_string(id) +
                     " is not defined by an earlier BinaryLibrary record",
                 at);
        }
        return found->second;
    }

    [[noreturn]] static void Unexpected(std::uint8_t code, std::size_t at, const char* where) {
        // Three cases get their own wording: a code that names no record, a remoting record, and a
        // known record in a place where it cannot stand.
        const char* name = Wire::RecordName(code);
        if (name == nullptr) {
            Fail("unknown record type " + Hex(code), at);
        }
        if (code == Code(RecordType::MethodCall) || code == Code(RecordType::MethodReturn)) {
            Fail(std::string("remoting record ") + name + " is not supported", at);
        }
        Fail(std::string("unexpected ") + name + " record " + where, at);
    }

    // The record just begun at `at` defines an object or a string; read it whole (its slots
    // later, through the stack) and return it as a value.
    Value ReadDefinition(std::uint8_t code, std::size_t at) {
        switch (static_cast<RecordType>(code)) {
            case RecordType::ClassWithId:
            case RecordType::SystemClassWithMembers:
            case RecordType::ClassWithMembers:
            case RecordType::SystemClassWithMembersAndTypes:
            case RecordType::ClassWithMembersAndTypes:
                return ReadClass(static_cast<RecordType>(code), at);
            case RecordType::BinaryArray:
            case RecordType::ArraySinglePrimitive:
            case RecordType::ArraySingleObject:
            case RecordType::ArraySingleString:
                return ReadArray(static_cast<RecordType>(code), at);
            case RecordType::BinaryObjectString: {
                const std::int32_t id = I32("string id");
                auto text = std::make_shared<const std::string>(Text("string"));
                // The definition and the returned value share one string, so later references to
                // this id lead to the same text instead of a copy.
                Define(id, {nullptr, text}, at);
                return Value(std::move(text));
            }
            default:
                break;
        }
        Unexpected(code, at, m_Stack.empty() ? "between objects" : "in a value position");
    }

    // Handles both ways a class arrives: with its own member layout, or as ClassWithId, which
    // borrows the layout of an earlier object. The object is created and registered here, but its
    // values are read later by FillNext.
    Class& ReadClass(RecordType type, std::size_t at) {
        const std::int32_t id = I32("object id");
        std::shared_ptr<const ClassInfo> info;
        if (type == RecordType::ClassWithId) {
            const std::int32_t metadataId = I32("metadata id");
            // Only records that carry a layout are entered in this map, so the metadata id must
            // name one of those and not another ClassWithId.
            auto found = m_Metadata.find(metadataId);
            if (found == m_Metadata.end()) {
                Fail("ClassWithId refers to metadata id " + std::to_string(metadataId) +
                         ", which no earlier class record defines",
                     at);
            }
            info = found->second;
        } else {
            info = ReadClassInfo(type, at);
            // Filed under the id of the object itself, which is how later ClassWithId records
            // refer to it. The layout is shared, not copied.
            m_Metadata[id] = info;
        }
        const std::size_t members = info->MemberNames.size();
        // Every member value takes at least one byte.
        if (members > Remaining()) {
            Fail("class '" + info->Name + "' has " + std::to_string(members) +
                     " members, more than the bytes that remain",
                 at);
        }
        // Comes before AddClass so that the limit is enforced before memory is taken for the
        // slots.
        UseValues(members, at);
        Class& object = m_Graph.AddClass(info);
        object.Id = id;
        Define(id, {&object, nullptr}, at);
        // An object without members is complete already and takes no frame.
        if (members > 0) {
            Push({object.Values.data(), members, 0, info.get(), nullptr, id}, at);
        }
        return object;
    }

    // Follows the order of the stream: name, member count, all names, then one kind byte per
    // member, then the extra type details of all members, and the library id last.
    std::shared_ptr<const ClassInfo> ReadClassInfo(RecordType type, std::size_t at) {
        auto info = std::make_shared<ClassInfo>();
        info->Name = Text("class name");
        const std::size_t count = Count("member count");
        // Every member name takes at least one byte.
        if (count > Remaining()) {
            Fail("class '" + info->Name + "' declares " + std::to_string(count) +
                     " members, more than the bytes that remain",
                 at);
        }
        info->MemberNames.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            info->MemberNames.push_back(Text("member name"));
        }
        if (type == RecordType::SystemClassWithMembersAndTypes ||
            type == RecordType::ClassWithMembersAndTypes) {
            const std::size_t kindsAt = m_Position;
            auto kinds = Take(count, "member types");
            info->MemberTypes.reserve(count);
            // All kind bytes are checked before the details are read, since an unknown kind would
            // leave no way to tell how long its details are.
            for (std::size_t i = 0; i < count; ++i) {
                if (kinds[i] > static_cast<std::uint8_t>(BinaryType::PrimitiveArray)) {
                    Fail("unknown binary type " + Hex(kinds[i]) + " for member '" +
                             info->MemberNames[i] + "'",
                         kindsAt + i);
                }
            }
            for (std::size_t i = 0; i < count; ++i) {
                info->MemberTypes.push_back(ReadTypeInfo(static_cast<BinaryType>(kinds[i])));
            }
        } else {
            // Without type information each member counts as Object, so FillNext expects a full
            // record for every value.
            info->MemberTypes.assign(count, MemberType::OfObject());
        }
        if (type == RecordType::ClassWithMembers || type == RecordType::ClassWithMembersAndTypes) {
            info->Library = LibraryName(m_Position);
        }
        return info;
    }

    PrimitiveType PrimitiveCode() {
        const std::size_t at = m_Position;
        const std::uint8_t code = U8("primitive type");
        // Refuses Null and String as well, so the type of a declared primitive can always be read
        // by ReadPrimitive.
        if (!IsValueType(code)) {
            Fail("unknown primitive type " + Hex(code), at);
        }
        return static_cast<PrimitiveType>(code);
    }

    // The additional information that follows a binary type in type lists.
    MemberType ReadTypeInfo(BinaryType kind) {
        switch (kind) {
            case BinaryType::Primitive:
            case BinaryType::PrimitiveArray: {
                MemberType type{kind, PrimitiveCode(), {}, {}};
                return type;
            }
            case BinaryType::SystemClass:
                return MemberType::OfSystemClass(Text("class name"));
            case BinaryType::Class: {
                // Read in a statement of its own because the order in which arguments are
                // evaluated is not fixed, and in the stream the name comes before the library id.
                std::string name = Text("class name");
                return MemberType::OfClass(std::move(name), LibraryName(m_Position));
            }
            case BinaryType::String:
            case BinaryType::Object:
            case BinaryType::ObjectArray:
            case BinaryType::StringArray:
                break;
        }
        // The primitive type is a filler for these kinds; the reader looks at it only when the
        // kind is a primitive one.
        return MemberType{kind, PrimitiveType::Int32, {}, {}};
    }

    // Reads the two array layouts, the general BinaryArray and the short single-dimension records,
    // into the same set of locals, then checks the size before allocating. Fixed-width primitives
    // are copied as a block, Char and Decimal are read in place, and other elements wait for
    // FillNext.
    Array& ReadArray(RecordType type, std::size_t at) {
        const std::int32_t id = I32("object id");
        MemberType element;
        ArrayShape shape = ArrayShape::Single;
        std::vector<std::int32_t> lengths;
        std::vector<std::int32_t> lowerBounds;
        if (type == RecordType::BinaryArray) {
            const std::size_t shapeAt = m_Position;
            const std::uint8_t shapeCode = U8("array type");
            if (shapeCode > static_cast<std::uint8_t>(ArrayShape::RectangularOffset)) {
                Fail("unknown array type " + Hex(shapeCode), shapeAt);
            }
            shape = static_cast<ArrayShape>(shapeCode);
            const std::size_t rankAt = m_Position;
            const std::int32_t rank = I32("array rank");
            if (rank < 1 || rank > MaxRank) {
                Fail("array rank " + std::to_string(rank) + " is outside 1.." +
                         std::to_string(MaxRank),
                     rankAt);
            }
            for (std::int32_t i = 0; i < rank; ++i) {
                lengths.push_back(static_cast<std::int32_t>(Count("array length")));
            }
            // Only the shapes with an offset store lower bounds, one per dimension; they may be
            // negative, so they are read with I32 and not Count.
            if (shapeCode >= static_cast<std::uint8_t>(ArrayShape::SingleOffset)) {
                for (std::int32_t i = 0; i < rank; ++i) {
                    lowerBounds.push_back(I32("array lower bound"));
                }
            }
            const std::size_t kindAt = m_Position;
            const std::uint8_t kind = U8("element type");
            if (kind > static_cast<std::uint8_t>(BinaryType::PrimitiveArray)) {
                Fail("unknown binary type " + Hex(kind) + " for array elements", kindAt);
            }
            element = ReadTypeInfo(static_cast<BinaryType>(kind));
        } else {
            lengths.push_back(static_cast<std::int32_t>(Count("array length")));
            if (type == RecordType::ArraySinglePrimitive) {
                element = MemberType::OfPrimitive(PrimitiveCode());
            } else if (type == RecordType::ArraySingleString) {
                element = MemberType::OfString();
            } else {
                element = MemberType::OfObject();
            }
        }

        // Saturating product of the lengths: anything that large fails the checks below.
        constexpr std::uint64_t Huge = std::uint64_t{1} << 62;
        // Lengths 3 and 4 give 12. Three lengths of 2^31 - 1 stay below 2^62 after the second and
        // saturate at the third. A length of 0 skips the division and makes the whole product 0.
        std::uint64_t count = 1;
        for (std::int32_t length : lengths) {
            const auto size = static_cast<std::uint64_t>(length);
            count = size != 0 && count > Huge / size ? Huge : count * size;
        }
        const bool primitive = element.Kind == BinaryType::Primitive;
        const std::size_t width = primitive ? FixedWidth(element.Primitive) : 0;
        const std::string what = "array id " + std::to_string(id) + " of " + std::to_string(count);
        if (width > 0) {
            // Dividing avoids an overflow in count * width. With 10 bytes left and a width of 4
            // the quotient is 2, so 3 elements are refused. These elements are bounded by the
            // input alone and do not count towards MaxValues.
            if (count > Remaining() / width) {
                Fail(what + " " + TypeName(element.Primitive) +
                         " elements needs more bytes than remain",
                     at);
            }
        } else {
            // Inline Char and Decimal elements take at least one byte each.
            if (primitive && count > Remaining()) {
                Fail(what + " elements needs more bytes than remain", at);
            }
            // A run of nulls lets a few bytes stand for many elements, so for arrays of records
            // the bytes that remain say nothing about the count and this limit is the bound.
            UseValues(count, at);
        }

        // Moves element and the length vectors away, so the code below uses array.Element. The
        // frame also points to that copy, because the local one is gone before the slots are
        // filled.
        Array& array =
            m_Graph.AddArray(std::move(element), std::move(lengths), shape, std::move(lowerBounds));
        array.Id = id;
        Define(id, {&array, nullptr}, at);
        const auto elements = static_cast<std::size_t>(count);
        if (width > 0) {
            auto bytes = Take(elements * width, "array elements");
            // The bytes stay in their stored form, with no Value made per element; Packed has to
            // be exactly elements * width long.
            std::copy(bytes.begin(), bytes.end(), array.Packed.begin());
        } else if (primitive) {
            for (std::size_t i = 0; i < elements; ++i) {
                array.Items[i] = ReadPrimitive(array.Element.Primitive);
            }
        } else if (elements > 0) {
            Push({array.Items.data(), elements, 0, nullptr, &array.Element, id}, at);
        }
        return array;
    }

    // Fixed-width types are decoded from their block of bytes, a Decimal is a length-prefixed
    // text, and what is left is Char, since callers let through only codes accepted by
    // IsValueType.
    PrimitiveValue ReadPrimitive(PrimitiveType type) {
        const std::size_t width = FixedWidth(type);
        if (width > 0) {
            return Wire::DecodeFixed(type, Take(width, TypeName(type)).data());
        }
        if (type == PrimitiveType::Decimal) {
            return PrimitiveValue::Decimal(Text("Decimal"));
        }
        const std::size_t at = m_Position;
        // A Char has no length prefix, so the decoder gets all remaining input and reports how
        // many bytes the sequence took. This is the one read that moves the position without Take.
        auto decoded = Wire::DecodeUtf8(m_Data.subspan(m_Position));
        if (!decoded) {
            Fail("a Char value is not one valid UTF-8 sequence", at);
        }
        m_Position += decoded->length;
        return PrimitiveValue::Char(decoded->codePoint);
    }

    // Read the next member or element of the innermost unfinished object.
    void FillNext() {
        Frame& frame = m_Stack.back();
        // A frame is removed only on the call after its last slot was started, so an object nested
        // in that last slot is finished first.
        if (frame.next == frame.count) {
            m_Stack.pop_back();
            return;
        }
        // Advanced before the value is read, so that after a nested object is done this frame
        // carries on with the following slot.
        const std::size_t index = frame.next++;
        Value* slot = frame.slots + index;
        const MemberType& type = frame.TypeAt(index);
        const bool inArray = frame.info == nullptr;
        const std::int32_t ownerId = frame.id;
        // Includes the current slot: at index 2 of 5 there are 3 left.
        const std::size_t slotsLeft = frame.count - index;
        // `frame` may dangle from here on: reading a nested record pushes onto the stack.
        if (type.Kind == BinaryType::Primitive) {
            *slot = ReadPrimitive(type.Primitive);
            return;
        }
        std::size_t at = m_Position;
        std::uint8_t code = U8("record type");
        // Library records may stand in front of a value. `at` moves along with them, so errors
        // name the record that holds the value.
        while (code == Code(RecordType::BinaryLibrary)) {
            ReadLibrary();
            at = m_Position;
            code = U8("record type");
        }
        switch (static_cast<RecordType>(code)) {
            case RecordType::ObjectNull:
                // The slot is left untouched, as new slots start out null.
                return;
            case RecordType::ObjectNullMultiple256:
            case RecordType::ObjectNullMultiple: {
                // A class must spell out each member, which is also what makes the
                // one-byte-per-member check in ReadClass hold.
                if (!inArray) {
                    Fail("a run of nulls among the members of object id " + std::to_string(ownerId),
                         at);
                }
                const std::size_t run = code == Code(RecordType::ObjectNullMultiple256)
                                            ? U8("null count")
                                            : Count("null count");
                if (run == 0 || run > slotsLeft) {
                    Fail("a run of " + std::to_string(run) + " nulls where " +
                             std::to_string(slotsLeft) + " elements of array id " +
                             std::to_string(ownerId) + " remain",
                         at);
                }
                // One slot was already counted when next was advanced. A run of 3 at index 4 finds
                // next at 5 and sets it to 7, leaving elements 4, 5 and 6 null. Nothing was pushed
                // in between, so the back of the stack is still this frame.
                m_Stack.back().next += run - 1;
                return;
            }
            case RecordType::MemberReference:
                // The target may be defined further on in the stream, so even a reference to a
                // known id waits for Resolve.
                m_Fixups.push_back({slot, I32("reference id"), at});
                return;
            case RecordType::MemberPrimitiveTyped: {
                const std::size_t typeAt = m_Position;
                const std::uint8_t primitive = U8("primitive type");
                // String is not a value type but is allowed here. Such a string has no id, so
                // nothing can refer to it.
                if (primitive == static_cast<std::uint8_t>(PrimitiveType::String)) {
                    *slot = Value(Text("string"));
                } else if (IsValueType(primitive)) {
                    *slot = ReadPrimitive(static_cast<PrimitiveType>(primitive));
                } else {
                    Fail("unknown primitive type " + Hex(primitive), typeAt);
                }
                return;
            }
            case RecordType::MessageEnd:
                Fail("the stream ends (MessageEnd) while object id " + std::to_string(ownerId) +
                         " still expects " + std::to_string(slotsLeft) + " values",
                     at);
            // The slot pointer leads into the owner's values and not into the stack, so it
            // survives a push made by ReadDefinition. The slot refers to the new object before
            // that object's own slots are filled.
            default:
                *slot = ReadDefinition(code, at);
                return;
        }
    }

    void Push(const Frame& frame, std::size_t at) {
        // Counts the objects open at once. An object stays open while its last slot is read, so a
        // chain of nodes written inside one another takes a level per node: three nodes, three
        // levels.
        if (m_Stack.size() >= m_Limits.MaxDepth) {
            Fail("records nested deeper than " + std::to_string(m_Limits.MaxDepth) + " levels", at);
        }
        m_Stack.push_back(frame);
    }

    void UseValues(std::uint64_t count, std::size_t at) {
        // The values used never exceed the limit, so the subtraction cannot wrap, and a count up
        // to 2^62 is compared without being added. With a limit of 100 and 90 used, 10 more pass
        // and 11 fail.
        if (count > m_Limits.MaxValues - m_ValuesUsed) {
            Fail("the graph would hold more than " + std::to_string(m_Limits.MaxValues) +
                     " values (the reader's limit)",
                 at);
        }
        m_ValuesUsed += static_cast<std::size_t>(count);
    }

    void Define(std::int32_t id, Definition definition, std::size_t at) {
        // Classes, arrays and strings share one set of ids, so a string cannot reuse the id of an
        // object either.
        if (!m_Definitions.emplace(id, std::move(definition)).second) {
            Fail("object id " + std::to_string(id) + " is defined twice", at);
        }
    }

    Value Resolved(std::int32_t id) const {
        auto found = m_Definitions.find(id);
        if (found == m_Definitions.end()) {
            // Resolve checks that the id exists before each call, so this null does not hide a
            // missing definition.
            return Value();
        }
        if (found->second.object != nullptr) {
            return Value(*found->second.object);
        }
        return Value(found->second.text);
    }

    // Runs after MessageEnd, when all objects exist and their slots are in their final place. That
    // is why forward references and cycles need no special handling.
    void Resolve() {
        for (const Fixup& fixup : m_Fixups) {
            if (!m_Definitions.contains(fixup.id)) {
                Fail("reference to object id " + std::to_string(fixup.id) +
                         ", which the stream never defines",
                     fixup.at);
            }
            *fixup.slot = Resolved(fixup.id);
        }
        // Offset 1 in this error is where the root id stands, right after the header's record
        // code.
        if (!m_Definitions.contains(m_RootId)) {
            Fail("the header names root object id " + std::to_string(m_RootId) +
                     ", which the stream never defines",
                 1);
        }
        m_Graph.Root = Resolved(m_RootId);
    }

    // A view only: the caller's bytes must stay alive until Run returns.
    std::span<const std::uint8_t> m_Data;
    std::size_t m_Position = 0;
    ReadLimits m_Limits;
    // Slots reserved so far for class members and for array elements that are not packed, counted
    // against MaxValues.
    std::size_t m_ValuesUsed = 0;
    std::int32_t m_RootId = 0;
    Graph m_Graph;
    std::unordered_map<std::int32_t, std::string> m_Libraries;
    // Class layouts by the id of the object that introduced them, for ClassWithId.
    std::unordered_map<std::int32_t, std::shared_ptr<const ClassInfo>> m_Metadata;
    std::unordered_map<std::int32_t, Definition> m_Definitions;
    std::vector<Fixup> m_Fixups;
    // The innermost unfinished object is at the back. Growth may move the frames, so no reference
    // to one may be kept across a push.
    std::vector<Frame> m_Stack;
};

}  // namespace

Result<Graph> Read(std::span<const std::uint8_t> data, const ReadLimits& limits) {
    try {
        // The reader is a temporary, so after a failure the half-built graph goes away with it and
        // the caller gets only the message.
        return Result<Graph>::Success(StreamReader(data, limits).Run());
    } catch (const ParseError& error) {
        return Result<Graph>::Failure(error.message);
    } catch (const std::bad_alloc&) {
        return Result<Graph>::Failure("out of memory while reading the stream");
    }
}

}  // namespace Engine::Nrbf
