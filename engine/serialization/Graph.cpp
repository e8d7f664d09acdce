/*
 * Builds and reads the in-memory object graph: Graph creates and owns the nodes, while a Value
 * refers to a node by plain pointer. A Class takes its member count from the shared ClassInfo it
 * is given. An Array picks one of two storages from its element type, and its size, reads and
 * writes follow the same choice, so callers use flat indexes either way. References handed out by
 * the Add methods stay valid as more objects are added.
 */
#include "engine/serialization/Graph.hpp"

#include <cstdint>
#include <stdexcept>

#include "engine/serialization/Wire.hpp"

namespace Engine::Nrbf {

namespace {
// The product of the lengths, with a negative length taken as 0: {2, 3} gives 6, {4, 0} gives 0.
// No dimensions at all gives 0, not the empty product 1.
std::size_t ElementCount(const std::vector<std::int32_t>& lengths) {
    std::size_t count = lengths.empty() ? 0 : 1;
    for (std::int32_t length : lengths) {
        count *= static_cast<std::size_t>(length < 0 ? 0 : length);
    }
    return count;
}
}  // namespace

ClassInfo& ClassInfo::Add(std::string name, MemberType type) {
    MemberNames.push_back(std::move(name));
    MemberTypes.push_back(std::move(type));
    return *this;
}

Value::Value(std::shared_ptr<const std::string> text) {
    // Storing a null pointer would make IsString true and String() dereference null, so m_Data is
    // left as monostate.
    if (text) {
        m_Data = std::move(text);
    }
}

Value::Value(const Value& other) = default;
Value::Value(Value&& other) noexcept = default;
Value& Value::operator=(const Value& other) = default;
Value& Value::operator=(Value&& other) noexcept = default;
Value::~Value() = default;

Class* Value::AsClass() const {
    // Testing IsObject first keeps std::get from throwing on other kinds; the kind tag then makes
    // the static_cast valid.
    Object* object = IsObject() ? std::get<Object*>(m_Data) : nullptr;
    return object != nullptr && object->ObjectKind() == Object::Kind::Class
               ? static_cast<Class*>(object)
               : nullptr;
}

Array* Value::AsArray() const {
    Object* object = IsObject() ? std::get<Object*>(m_Data) : nullptr;
    return object != nullptr && object->ObjectKind() == Object::Kind::Array
               ? static_cast<Array*>(object)
               : nullptr;
}

// Values is declared before m_Info and so is sized while info still holds its pointer; swapping
// the two fields would read a moved-from one. The info must not be null.
Class::Class(std::shared_ptr<const ClassInfo> info)
    : Object(Kind::Class), Values(info->MemberNames.size()), m_Info(std::move(info)) {}

const Value* Class::Find(std::string_view member) const {
    const auto& names = m_Info->MemberNames;
    // Values is public and may have been resized, so the search stops at the shorter of the two
    // lists.
    for (std::size_t i = 0; i < names.size() && i < Values.size(); ++i) {
        if (names[i] == member) {
            return &Values[i];
        }
    }
    return nullptr;
}

Value* Class::Find(std::string_view member) {
    return const_cast<Value*>(static_cast<const Class&>(*this).Find(member));
}

Array::Array(MemberType element, std::vector<std::int32_t> lengths, ArrayShape shape,
             std::vector<std::int32_t> lowerBounds)
    : Object(Kind::Array),
      Element(std::move(element)),
      Shape(shape),
      Lengths(std::move(lengths)),
      LowerBounds(std::move(lowerBounds)) {
    // Reads the fields, since the parameters have been moved from. Six Int32 elements, from
    // lengths {2, 3}, take 24 bytes in Packed.
    const std::size_t count = ElementCount(Lengths);
    if (IsPacked()) {
        Packed.resize(count * FixedWidth(Element.Primitive));
    } else {
        Items.resize(count);
    }
}

bool Array::IsPacked() const {
    // A width of 0 marks a primitive without a fixed size, which goes to Items.
    return Element.Kind == BinaryType::Primitive && FixedWidth(Element.Primitive) > 0;
}

std::size_t Array::Size() const {
    return IsPacked() ? Packed.size() / FixedWidth(Element.Primitive) : Items.size();
}

Value Array::At(std::size_t index) const {
    if (index >= Size()) {
        throw std::out_of_range("array element " + std::to_string(index) + " of " +
                                std::to_string(Size()));
    }
    if (!IsPacked()) {
        return Items[index];
    }
    return Wire::DecodeFixed(Element.Primitive,
                             Packed.data() + index * FixedWidth(Element.Primitive));
}

void Array::Set(std::size_t index, Value value) {
    if (index >= Size()) {
        throw std::out_of_range("array element " + std::to_string(index) + " of " +
                                std::to_string(Size()));
    }
    if (!IsPacked()) {
        Items[index] = std::move(value);
        return;
    }
    // No conversion is made: an Int16 is refused by an Int32 array, because the encoded bytes must
    // fill exactly one slot.
    if (!value.IsPrimitive() || value.Primitive().Type() != Element.Primitive) {
        throw std::invalid_argument(std::string("an element of a ") + TypeName(Element.Primitive) +
                                    " array must be a " + TypeName(Element.Primitive));
    }
    Wire::EncodeFixed(value.Primitive(), Packed.data() + index * FixedWidth(Element.Primitive));
}

Class& Graph::AddClass(std::shared_ptr<const ClassInfo> info) {
    auto object = std::make_unique<Class>(std::move(info));
    Class& added = *object;
    m_Objects.push_back(std::move(object));
    return added;
}

Array& Graph::AddArray(MemberType element, std::vector<std::int32_t> lengths, ArrayShape shape,
                       std::vector<std::int32_t> lowerBounds) {
    auto object = std::make_unique<Array>(std::move(element), std::move(lengths), shape,
                                          std::move(lowerBounds));
    Array& added = *object;
    m_Objects.push_back(std::move(object));
    return added;
}

Array& Graph::AddBytes(std::vector<std::uint8_t> bytes) {
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) {
        throw std::length_error("a byte array holds at most 2^31 - 1 bytes");
    }
    // The size is read before the bytes are moved; the zeroed buffer AddArray made is then
    // replaced by one of equal length.
    Array& array = AddArray(MemberType::OfPrimitive(PrimitiveType::Byte),
                            {static_cast<std::int32_t>(bytes.size())});
    array.Packed = std::move(bytes);
    return array;
}

}  // namespace Engine::Nrbf
