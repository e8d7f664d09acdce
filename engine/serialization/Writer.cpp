/*
 * Turns an object graph into a complete stream of bytes, from header to end record. Classes and
 * arrays are written one after another from a queue: a slot that holds an object gets only a
 * reference, and the first reference to an object gives it an id and queues it. Strings are
 * written in place at first use and referenced after that. Objects, strings and libraries draw
 * their ids from one counter, and class metadata is written once and then pointed to. Errors
 * travel as an exception inside the file and leave it as a failed Result.
 */
#include "engine/serialization/Writer.hpp"

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <utility>

#include "engine/serialization/Wire.hpp"

namespace Engine::Nrbf {

namespace {

using Wire::RecordType;

// Thrown by StreamWriter::Fail from any depth of the writing code and caught in Write, so the
// methods in between need no error returns.
struct WriteError {
    std::string message;
};

// The platform's arrays have at most 32 dimensions.
constexpr std::int32_t MaxRank = 32;

// Only the offset shapes carry lower bounds in the stream; WriteArray uses this to demand one
// bound per dimension for them and none for the others.
bool HasLowerBounds(ArrayShape shape) {
    return shape == ArrayShape::SingleOffset || shape == ArrayShape::JaggedOffset ||
           shape == ArrayShape::RectangularOffset;
}

// Where a value sits, for error texts.
struct Where {
    // One of owner and array is set and the other is null; Describe goes by owner. The index
    // counts members for a class and positions in Items for an array, also when the array has
    // several dimensions.
    const Class* owner;
    const Array* array;
    std::size_t index;

    std::string Describe() const {
        if (owner != nullptr) {
            return "member '" + owner->Info().MemberNames[index] + "' of class '" + owner->Name() +
                   "'";
        }
        return "element " + std::to_string(index) + " of an array";
    }
};

// Holds the state of one run: output, id counter, lookup tables and queue. Run moves the output
// away and leaves the tables filled, so an instance serves for one call.
class StreamWriter {
  public:
    explicit StreamWriter(const Graph& graph) : m_Graph(graph) {}

    std::vector<std::uint8_t> Run() {
        const Value& root = m_Graph.Root;
        if (!root.IsObject() && !root.IsString()) {
            Fail(std::string("the root must be an object or a string, not ") +
                 (root.IsNull() ? "null" : "a primitive"));
        }
        // Only looks at the next id without taking it. The root must therefore be the first thing
        // to receive an id, which holds because ObjectId or WriteString is called for it right
        // after the header; an earlier NewId would make the header name something else.
        const std::int32_t rootId = m_NextId;
        Record(RecordType::SerializationHeader);
        I32(rootId);
        I32(-1);  // header id: unused by readers, always -1 from the platform's writer
        I32(1);
        I32(0);
        if (root.IsObject()) {
            ObjectId(root.Ref());
        } else {
            WriteString(root.String());
        }
        // Writing an object may append more objects here. Each object is queued once, on its first
        // reference, so the loop ends even for cycles: if A and B refer to each other, writing B
        // finds A's id already present. Long chains cause no recursion either.
        while (!m_Queue.empty()) {
            const Object* object = m_Queue.front();
            m_Queue.pop_front();
            const std::int32_t id = m_ObjectIds.at(object);
            if (object->ObjectKind() == Object::Kind::Class) {
                WriteClass(static_cast<const Class&>(*object), id);
            } else {
                WriteArray(static_cast<const Array&>(*object), id);
            }
        }
        Record(RecordType::MessageEnd);
        return std::move(m_Out);
    }

  private:
    [[noreturn]] static void Fail(std::string message) { throw WriteError{std::move(message)}; }

    void U8(std::uint8_t value) { m_Out.push_back(value); }
    void Record(RecordType type) { U8(static_cast<std::uint8_t>(type)); }
    void I32(std::int32_t value) {
        // Shifting the unsigned pattern gives the two's complement bytes, low byte first; -1
        // becomes FF FF FF FF.
        const auto bits = static_cast<std::uint32_t>(value);
        for (unsigned i = 0; i < 4; ++i) {
            U8(static_cast<std::uint8_t>(bits >> (8 * i)));
        }
    }
    // For sizes that the stream stores as a signed 32-bit number; a larger one fails here instead
    // of wrapping to a negative value.
    void Length(std::size_t value, const char* what) {
        if (value > static_cast<std::size_t>(INT32_MAX)) {
            Fail(std::string(what) + " exceeds 2^31 - 1");
        }
        I32(static_cast<std::int32_t>(value));
    }
    // Length-prefixed UTF-8: the byte length 7 bits at a time, low bits first.
    void Text(const std::string& text) {
        if (text.size() > static_cast<std::size_t>(INT32_MAX)) {
            Fail("a string of " + std::to_string(text.size()) + " bytes exceeds 2^31 - 1");
        }
        auto length = static_cast<std::uint32_t>(text.size());
        // The high bit of a byte says that more follow. A length of 300 gives AC 02: the low seven
        // bits 2C with the high bit set, then 300 >> 7 = 2. With the limit above, five bytes are
        // enough.
        while (length >= 0x80) {
            U8(static_cast<std::uint8_t>(length | 0x80));
            length >>= 7;
        }
        U8(static_cast<std::uint8_t>(length));
        m_Out.insert(m_Out.end(), text.begin(), text.end());
    }

    std::int32_t NewId() { return m_NextId++; }

    // The object's id; a new one also puts the object in line to be written.
    std::int32_t ObjectId(const Object& object) {
        // Objects are told apart by address, so two objects with equal contents stay separate. The
        // 0 is a placeholder, and a number is drawn only when the entry is new. The id exists
        // before the object's own record does, which is why references may point forwards.
        auto [found, added] = m_ObjectIds.emplace(&object, 0);
        if (added) {
            found->second = NewId();
            m_Queue.push_back(&object);
        }
        return found->second;
    }

    // Strings are shared by content: the first "abc" is written in full under a new id, and every
    // later "abc" becomes a reference to it. Because the full record stands right in the slot,
    // strings never enter the queue.
    void WriteString(const std::string& text) {
        auto found = m_StringIds.find(text);
        if (found != m_StringIds.end()) {
            Record(RecordType::MemberReference);
            I32(found->second);
            return;
        }
        const std::int32_t id = NewId();
        m_StringIds.emplace(text, id);
        Record(RecordType::BinaryObjectString);
        I32(id);
        Text(text);
    }

    // Emits a whole record when the name is new, so it may be called only between records.
    // WriteClass and WriteArray call it before their first byte; later, a library record would
    // land in the middle of theirs.
    void EnsureLibrary(const std::string& name) {
        if (m_LibraryIds.contains(name)) {
            return;
        }
        const std::int32_t id = NewId();
        m_LibraryIds.emplace(name, id);
        Record(RecordType::BinaryLibrary);
        I32(id);
        Text(name);
    }

    // Only this kind names a library in its type information, which TypeInfo later looks up with
    // at(); the entry has to exist by then.
    void EnsureLibraries(const MemberType& type) {
        if (type.Kind == BinaryType::Class) {
            EnsureLibrary(type.Library);
        }
    }

    void CheckPrimitiveCode(PrimitiveType type, const std::string& where) {
        if (!IsValueType(static_cast<std::uint8_t>(type))) {
            Fail(where + " is declared with primitive type " + TypeName(type) +
                 ", which no value has");
        }
    }

    // Writes what follows a type's kind byte: a primitive code, a class name, or a class name with
    // its library id. The last group of kinds needs nothing more. The caller writes the kind byte
    // itself, since classes list all kinds before any of these details.
    void TypeInfo(const MemberType& type, const std::string& where) {
        switch (type.Kind) {
            case BinaryType::Primitive:
            case BinaryType::PrimitiveArray:
                CheckPrimitiveCode(type.Primitive, where);
                U8(static_cast<std::uint8_t>(type.Primitive));
                break;
            case BinaryType::SystemClass:
                Text(type.ClassName);
                break;
            case BinaryType::Class:
                Text(type.ClassName);
                I32(m_LibraryIds.at(type.Library));
                break;
            case BinaryType::String:
            case BinaryType::Object:
            case BinaryType::ObjectArray:
            case BinaryType::StringArray:
                break;
        }
    }

    // The id of an earlier record that wrote the same class metadata, or 0.
    std::int32_t MetadataId(const ClassInfo& info) const {
        // The key only narrows the search. Objects of one class name may still have different
        // member lists, so every layout seen under the key is compared in full, with the address
        // as a shortcut. Returning 0 for "none" works because ids start at 1.
        auto found = m_Metadata.find(info.Library + '\n' + info.Name);
        if (found == m_Metadata.end()) {
            return 0;
        }
        for (const auto& [known, id] : found->second) {
            if (known == &info || *known == info) {
                return id;
            }
        }
        return 0;
    }

    void WriteClass(const Class& object, std::int32_t id) {
        const ClassInfo& info = object.Info();
        const std::size_t count = info.MemberNames.size();
        // The loops below index names, types and values with the same i, so all three must have
        // equal length before anything is written.
        if (info.MemberTypes.size() != count || object.Values.size() != count) {
            Fail("class '" + info.Name + "' has " + std::to_string(count) + " member names, " +
                 std::to_string(info.MemberTypes.size()) + " member types and " +
                 std::to_string(object.Values.size()) + " values");
        }
        // A layout already written is replaced by the id of the object that carried it. If object
        // 1 wrote the metadata, a second object of that class with id 4 stores just 4 and 1 before
        // its values.
        if (const std::int32_t metadataId = MetadataId(info); metadataId != 0) {
            Record(RecordType::ClassWithId);
            I32(id);
            I32(metadataId);
        } else {
            // An empty library name selects the system class record, which has no library id at
            // its end.
            const bool system = info.Library.empty();
            if (!system) {
                EnsureLibrary(info.Library);
            }
            // Member types may name libraries other than the class's own, and their records too
            // must come before the class record starts.
            for (const MemberType& type : info.MemberTypes) {
                EnsureLibraries(type);
            }
            Record(system ? RecordType::SystemClassWithMembersAndTypes
                          : RecordType::ClassWithMembersAndTypes);
            I32(id);
            Text(info.Name);
            Length(count, "a member count");
            for (const std::string& name : info.MemberNames) {
                Text(name);
            }
            // The stream wants the kind bytes of all members first and their details afterwards,
            // so these two loops cannot be merged.
            for (const MemberType& type : info.MemberTypes) {
                U8(static_cast<std::uint8_t>(type.Kind));
            }
            for (std::size_t i = 0; i < count; ++i) {
                TypeInfo(info.MemberTypes[i], Where{&object, nullptr, i}.Describe());
            }
            if (!system) {
                I32(m_LibraryIds.at(info.Library));
            }
            // Registered under this object's id so later objects can refer to it. The table keeps
            // a pointer to the ClassInfo, not a copy, so the graph must stay unchanged while
            // writing.
            m_Metadata[info.Library + '\n' + info.Name].emplace_back(&info, id);
        }
        // Values follow in member order without names or markers between them; the declared types
        // tell a reader how to take each one. Null members are written singly here, while arrays
        // gather theirs into runs.
        for (std::size_t i = 0; i < count; ++i) {
            WriteSlot(info.MemberTypes[i], object.Values[i], {&object, nullptr, i});
        }
    }

    void WriteArray(const Array& array, std::int32_t id) {
        const std::size_t rank = array.Lengths.size();
        if (rank < 1 || rank > static_cast<std::size_t>(MaxRank)) {
            Fail("an array has rank " + std::to_string(rank) + ", outside 1.." +
                 std::to_string(MaxRank));
        }
        // Bounds must match the shape, because the record stores no count for them: a reader knows
        // from the shape whether to expect any.
        if (array.LowerBounds.size() != (HasLowerBounds(array.Shape) ? rank : 0)) {
            Fail("an array has " + std::to_string(array.LowerBounds.size()) +
                 " lower bounds for rank " + std::to_string(rank) + " and its shape");
        }
        // The element count is the product of the lengths: 2 by 3 gives 6, and a zero length gives
        // an empty array. Contents must match it exactly, so a packed Int32 array of 2 by 3 needs
        // 6 * 4 = 24 bytes.
        std::size_t count = 1;
        for (std::int32_t length : array.Lengths) {
            if (length < 0) {
                Fail("an array has the negative length " + std::to_string(length));
            }
            count *= static_cast<std::size_t>(length);
        }
        const bool packed = array.IsPacked();
        const std::size_t width = packed ? FixedWidth(array.Element.Primitive) : 0;
        const std::size_t stored = packed ? array.Packed.size() : array.Items.size();
        if (packed ? stored != count * width : stored != count) {
            Fail("an array of lengths totalling " + std::to_string(count) + " elements holds " +
                 (packed ? std::to_string(stored) + " packed bytes"
                         : std::to_string(stored) + " elements"));
        }

        const MemberType& element = array.Element;
        EnsureLibraries(element);
        // The three short array records hold a single length and neither shape nor bounds, so only
        // plain one-dimensional arrays qualify. Anything else, including such an array of a class
        // type, takes the general BinaryArray form.
        const bool simple = array.Shape == ArrayShape::Single && rank == 1;
        const std::string where = "the elements of an array";
        if (simple && element.Kind == BinaryType::Primitive) {
            CheckPrimitiveCode(element.Primitive, where);
            Record(RecordType::ArraySinglePrimitive);
            I32(id);
            I32(array.Lengths[0]);
            U8(static_cast<std::uint8_t>(element.Primitive));
        } else if (simple &&
                   (element.Kind == BinaryType::Object || element.Kind == BinaryType::String)) {
            Record(element.Kind == BinaryType::Object ? RecordType::ArraySingleObject
                                                      : RecordType::ArraySingleString);
            I32(id);
            I32(array.Lengths[0]);
        } else {
            Record(RecordType::BinaryArray);
            I32(id);
            U8(static_cast<std::uint8_t>(array.Shape));
            I32(static_cast<std::int32_t>(rank));
            for (std::int32_t length : array.Lengths) {
                I32(length);
            }
            // Empty for shapes without lower bounds, in which case nothing is written between the
            // lengths and the element type.
            for (std::int32_t bound : array.LowerBounds) {
                I32(bound);
            }
            U8(static_cast<std::uint8_t>(element.Kind));
            TypeInfo(element, where);
        }

        // Packed contents are copied as they stand, with no conversion, so they must already be in
        // the stream's byte layout.
        if (packed) {
            m_Out.insert(m_Out.end(), array.Packed.begin(), array.Packed.end());
            return;
        }
        std::size_t i = 0;
        while (i < count) {
            // Inline primitives have no null form. A null among them is left to WriteSlot, which
            // reports it as an error with its position.
            if (element.Kind != BinaryType::Primitive && array.Items[i].IsNull()) {
                std::size_t end = i;
                while (end < count && array.Items[end].IsNull()) {
                    ++end;
                }
                NullRun(end - i);
                i = end;
                continue;
            }
            WriteSlot(element, array.Items[i], {nullptr, &array, i});
            ++i;
        }
    }

    // Uses the smallest record for the run: one byte for a single null, two for 2 to 255, and five
    // from 256 on. Thus 300 nulls take five bytes instead of 300. The run must be at least 1, as
    // WriteArray ensures by starting at a null.
    void NullRun(std::size_t run) {
        if (run == 1) {
            Record(RecordType::ObjectNull);
        } else if (run < 256) {
            Record(RecordType::ObjectNullMultiple256);
            U8(static_cast<std::uint8_t>(run));
        } else {
            Record(RecordType::ObjectNullMultiple);
            Length(run, "a run of nulls");
        }
    }

    void WritePrimitive(const PrimitiveValue& value, const Where& where) {
        const std::size_t width = FixedWidth(value.Type());
        if (width > 0) {
            // The position is kept as an offset and the pointer taken after resize, because
            // growing the vector may move its storage.
            const std::size_t at = m_Out.size();
            m_Out.resize(at + width);
            Wire::EncodeFixed(value, m_Out.data() + at);
        } else if (value.Type() == PrimitiveType::Decimal) {
            Text(value.AsDecimal());
        } else {
            // A Char has no fixed width, as it is stored as the bare bytes of its UTF-8 form, one
            // to four of them. The range is tested here because AppendUtf8 would encode a
            // surrogate without complaint.
            const std::uint64_t codePoint = value.AsUnsigned();
            if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
                Fail(where.Describe() + " holds the Char " + std::to_string(codePoint) +
                     ", which is no Unicode scalar value");
            }
            std::string encoded;
            Wire::AppendUtf8(static_cast<char32_t>(codePoint), encoded);
            m_Out.insert(m_Out.end(), encoded.begin(), encoded.end());
        }
    }

    // A value where its member type says: inline for a primitive member, else as a record.
    void WriteSlot(const MemberType& type, const Value& value, const Where& where) {
        // Inline primitives carry no type code, so a reader relies on the declared type alone.
        // Writing an Int64 under a declared Int32 would shift everything after it, hence the exact
        // type match.
        if (type.Kind == BinaryType::Primitive) {
            if (!value.IsPrimitive() || value.Primitive().Type() != type.Primitive) {
                Fail(where.Describe() + " is declared " + TypeName(type.Primitive) + " but holds " +
                     (value.IsPrimitive() ? std::string("a ") + TypeName(value.Primitive().Type())
                      : value.IsNull()    ? std::string("null")
                      : value.IsString()  ? std::string("a string")
                                          : std::string("an object")));
            }
            WritePrimitive(value.Primitive(), where);
            return;
        }
        if (value.IsNull()) {
            Record(RecordType::ObjectNull);
        } else if (value.IsString()) {
            WriteString(value.String());
        } else if (value.IsPrimitive()) {
            // The slot's declared type does not say which primitive this is, so the value's own
            // type code goes in front of it.
            Record(RecordType::MemberPrimitiveTyped);
            U8(static_cast<std::uint8_t>(value.Primitive().Type()));
            WritePrimitive(value.Primitive(), where);
        } else {
            // Only the reference is written here; ObjectId queues the target if this is its first
            // mention, and its record follows later at the top level.
            Record(RecordType::MemberReference);
            I32(ObjectId(value.Ref()));
        }
    }

    // Held by reference, and the tables below keep pointers into it, so the graph must outlive the
    // writer.
    const Graph& m_Graph;
    std::vector<std::uint8_t> m_Out;
    std::int32_t m_NextId = 1;
    std::unordered_map<const Object*, std::int32_t> m_ObjectIds;
    std::unordered_map<std::string, std::int32_t> m_StringIds;
    std::unordered_map<std::string, std::int32_t> m_LibraryIds;
    // Maps library and class name to the layouts written so far, each with the id of the object
    // whose record contains it.
    std::unordered_map<std::string, std::vector<std::pair<const ClassInfo*, std::int32_t>>>
        m_Metadata;
    std::deque<const Object*> m_Queue;
};

}  // namespace

// Turns a WriteError into a failed Result. Bytes produced before the error are dropped with the
// writer, so a caller gets either the whole stream or just the text.
Result<std::vector<std::uint8_t>> Write(const Graph& graph) {
    try {
        return Result<std::vector<std::uint8_t>>::Success(StreamWriter(graph).Run());
    } catch (const WriteError& error) {
        return Result<std::vector<std::uint8_t>>::Failure(error.message);
    }
}

}  // namespace Engine::Nrbf
