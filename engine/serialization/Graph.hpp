#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/serialization/Primitive.hpp"

// The object graph of one binary-serialized stream: classes with ordered members, arrays,
// strings, primitives and nulls. Objects belong to their Graph and refer to each other by
// plain pointers, so shared objects and cycles are ordinary and nothing leaks or recurses when
// a graph is destroyed.
namespace Engine::Nrbf {

class Object;
class Class;
class Array;

// How a member or array element is declared, by its code in the stream.
enum class BinaryType : std::uint8_t {
    Primitive = 0,
    String = 1,
    Object = 2,
    SystemClass = 3,
    Class = 4,
    ObjectArray = 5,
    StringArray = 6,
    PrimitiveArray = 7,
};

// The declared type of a member or of an array's elements.
struct MemberType {
    BinaryType Kind = BinaryType::Object;
    // For Primitive and PrimitiveArray.
    PrimitiveType Primitive = PrimitiveType::Int32;
    // For SystemClass and Class: the type's full name ("Ns.Point", "Ns.Point[]").
    std::string ClassName;
    // For Class: the full name of the library that holds the type.
    std::string Library;

    static MemberType OfPrimitive(PrimitiveType type) {
        return {BinaryType::Primitive, type, {}, {}};
    }
    static MemberType OfString() { return {BinaryType::String, PrimitiveType::Int32, {}, {}}; }
    static MemberType OfObject() { return {BinaryType::Object, PrimitiveType::Int32, {}, {}}; }
    static MemberType OfSystemClass(std::string name) {
        return {BinaryType::SystemClass, PrimitiveType::Int32, std::move(name), {}};
    }
    static MemberType OfClass(std::string name, std::string library) {
        return {BinaryType::Class, PrimitiveType::Int32, std::move(name), std::move(library)};
    }
    static MemberType OfObjectArray() {
        return {BinaryType::ObjectArray, PrimitiveType::Int32, {}, {}};
    }
    static MemberType OfStringArray() {
        return {BinaryType::StringArray, PrimitiveType::Int32, {}, {}};
    }
    static MemberType OfPrimitiveArray(PrimitiveType type) {
        return {BinaryType::PrimitiveArray, type, {}, {}};
    }

    bool operator==(const MemberType&) const = default;
};

// A class's name, library and member list, shared by every instance of that class (the
// stream's metadata records say it once per class).
struct ClassInfo {
    std::string Name;
    // The library's full name; empty for a class of the core library (a "system" class).
    std::string Library;
    std::vector<std::string> MemberNames;
    std::vector<MemberType> MemberTypes;

    // Append a member; returns this info for chaining.
    ClassInfo& Add(std::string name, MemberType type);

    bool operator==(const ClassInfo&) const = default;
};

// A member or array element: null, a primitive, a string, or a reference to an object of the
// same graph (valid while the graph lives).
class Value {
  public:
    Value() = default;
    Value(std::nullptr_t) {}
    Value(PrimitiveValue primitive) : m_Data(std::move(primitive)) {}
    Value(std::string text) : m_Data(std::make_shared<const std::string>(std::move(text))) {}
    Value(const char* text) : Value(std::string(text)) {}
    // A null pointer makes a null value.
    Value(std::shared_ptr<const std::string> text);
    Value(Object& object) : m_Data(&object) {}
    // Out of line: inlined, the variant's copy and move trip GCC 12's maybe-uninitialized
    // false positive in callers' -O2 -Werror builds.
    Value(const Value& other);
    Value(Value&& other) noexcept;
    Value& operator=(const Value& other);
    Value& operator=(Value&& other) noexcept;
    ~Value();

    bool IsNull() const { return m_Data.index() == 0; }
    bool IsPrimitive() const { return m_Data.index() == 1; }
    bool IsString() const { return m_Data.index() == 2; }
    bool IsObject() const { return m_Data.index() == 3; }

    // The accessors below throw std::bad_variant_access when the value is of another kind.
    const PrimitiveValue& Primitive() const { return std::get<PrimitiveValue>(m_Data); }
    const std::string& String() const { return *std::get<2>(m_Data); }
    // The text object itself; one stream string read into several places shares one.
    const std::shared_ptr<const std::string>& SharedString() const { return std::get<2>(m_Data); }
    Object& Ref() const { return *std::get<Object*>(m_Data); }
    // The referenced object as a class or an array, or nullptr when it is not one.
    Class* AsClass() const;
    Array* AsArray() const;

  private:
    std::variant<std::monostate, PrimitiveValue, std::shared_ptr<const std::string>, Object*>
        m_Data;
};

// A node of the graph that has an identity: a class instance or an array.
class Object {
  public:
    enum class Kind { Class, Array };

    virtual ~Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    Kind ObjectKind() const { return m_Kind; }
    // The id the object had in the stream it was read from; 0 for an object built in code.
    std::int32_t Id = 0;

  protected:
    explicit Object(Kind kind) : m_Kind(kind) {}

  private:
    Kind m_Kind;
};

// An instance of a class: one value per member, in member order.
class Class final : public Object {
  public:
    // Values start as nulls, one per member of the info.
    explicit Class(std::shared_ptr<const ClassInfo> info);

    const ClassInfo& Info() const { return *m_Info; }
    const std::shared_ptr<const ClassInfo>& SharedInfo() const { return m_Info; }
    const std::string& Name() const { return m_Info->Name; }

    // The value of the first member with this name, or nullptr.
    const Value* Find(std::string_view member) const;
    Value* Find(std::string_view member);

    std::vector<Value> Values;

  private:
    std::shared_ptr<const ClassInfo> m_Info;
};

// The shape of an array, by its code in the stream (the Offset kinds carry lower bounds).
enum class ArrayShape : std::uint8_t {
    Single = 0,
    Jagged = 1,
    Rectangular = 2,
    SingleOffset = 3,
    JaggedOffset = 4,
    RectangularOffset = 5,
};

// An array with one length per dimension; elements in row-major order.
//
// Elements of a fixed-width primitive type (every primitive but Char and Decimal) are kept
// packed in Packed, little-endian as in the stream, so a large byte[] costs its size and no
// more; all other elements are Values in Items. At and Set work for both.
class Array final : public Object {
  public:
    // Elements start as nulls (or zeros when packed).
    Array(MemberType element, std::vector<std::int32_t> lengths,
          ArrayShape shape = ArrayShape::Single, std::vector<std::int32_t> lowerBounds = {});

    // Check if this array keeps its elements in Packed.
    bool IsPacked() const;
    std::size_t Size() const;
    // The element at a flat index (throws std::out_of_range past the end).
    Value At(std::size_t index) const;
    // Replace the element at a flat index; for a packed array the value must be a primitive of
    // the element type (throws std::invalid_argument otherwise, std::out_of_range past the end).
    void Set(std::size_t index, Value value);

    MemberType Element;
    ArrayShape Shape;
    std::vector<std::int32_t> Lengths;
    std::vector<std::int32_t> LowerBounds;
    std::vector<std::uint8_t> Packed;
    std::vector<Value> Items;
};

// Owns the objects of one graph and names its root (null, a string or an object).
class Graph {
  public:
    Graph() = default;
    Graph(Graph&&) noexcept = default;
    Graph& operator=(Graph&&) noexcept = default;
    Graph(const Graph&) = delete;
    Graph& operator=(const Graph&) = delete;

    // Create an object that lives as long as the graph.
    Class& AddClass(std::shared_ptr<const ClassInfo> info);
    Array& AddArray(MemberType element, std::vector<std::int32_t> lengths,
                    ArrayShape shape = ArrayShape::Single,
                    std::vector<std::int32_t> lowerBounds = {});
    // A one-dimensional byte[] holding the bytes.
    Array& AddBytes(std::vector<std::uint8_t> bytes);

    std::size_t ObjectCount() const { return m_Objects.size(); }

    Value Root;

  private:
    std::vector<std::unique_ptr<Object>> m_Objects;
};

}  // namespace Engine::Nrbf
