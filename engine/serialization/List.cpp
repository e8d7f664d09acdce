/*
 * Converts between a vector of values and the object shape of a generic list. AddList builds two
 * linked graph objects, the backing array and the class that refers to it, with the class name and
 * the type of _items both derived from the element type. ListItems goes the other way, checking
 * the object's shape step by step before it copies out the used part of the array.
 */
#include "engine/serialization/List.hpp"

#include <algorithm>
#include <cstdint>
#include <stdexcept>

namespace Engine::Nrbf {

namespace {

constexpr std::string_view ListPrefix = "System.Collections.Generic.List`1[[";

// T's full name with its library, as it appears inside the list's generic name.
std::string QualifiedName(const MemberType& element) {
    // For Int32 this gives "System.Int32, " followed by the core library's name. Array kinds break
    // out of the switch to the throw at the end.
    switch (element.Kind) {
        case BinaryType::Primitive:
            return std::string("System.") + TypeName(element.Primitive) + ", " +
                   std::string(CoreLibrary);
        case BinaryType::String:
            return "System.String, " + std::string(CoreLibrary);
        case BinaryType::Object:
            return "System.Object, " + std::string(CoreLibrary);
        case BinaryType::SystemClass:
            return element.ClassName + ", " + std::string(CoreLibrary);
        case BinaryType::Class:
            return element.ClassName + ", " + element.Library;
        case BinaryType::ObjectArray:
        case BinaryType::StringArray:
        case BinaryType::PrimitiveArray:
            break;
    }
    throw std::invalid_argument(
        "a list's element type must be a primitive, string, object or class");
}

// The declared type of _items: T[].
MemberType ItemsType(const MemberType& element) {
    switch (element.Kind) {
        case BinaryType::Primitive:
            return MemberType::OfPrimitiveArray(element.Primitive);
        case BinaryType::String:
            return MemberType::OfStringArray();
        case BinaryType::Object:
            return MemberType::OfObjectArray();
        case BinaryType::SystemClass:
            return MemberType::OfSystemClass(element.ClassName + "[]");
        // Only Class gets here from AddList, because QualifiedName has already thrown for the
        // array kinds.
        default:
            return MemberType::OfClass(element.ClassName + "[]", element.Library);
    }
}

}  // namespace

Class& AddList(Graph& graph, const MemberType& element, std::vector<Value> items,
               std::size_t capacity) {
    // The name and the capacity are settled before the graph is touched, so a refused element type
    // or an oversized list adds nothing to it.
    const std::string name = std::string(ListPrefix) + QualifiedName(element) + "]]";
    const std::size_t size = items.size();
    // With 3 items and a capacity of 4 the array has 4 slots and _size is 3; with a capacity of 0
    // it has exactly 3.
    capacity = std::max(capacity, size);
    // Checked before the narrowing casts below; size is no larger than capacity, so this covers
    // both.
    if (capacity > static_cast<std::size_t>(INT32_MAX)) {
        throw std::invalid_argument("a list holds at most 2^31 - 1 items");
    }
    Array& array = graph.AddArray(element, {static_cast<std::int32_t>(capacity)});
    for (std::size_t i = 0; i < size; ++i) {
        array.Set(i, std::move(items[i]));
    }
    auto info = std::make_shared<ClassInfo>();
    info->Name = name;
    info->Add("_items", ItemsType(element))
        .Add("_size", MemberType::OfPrimitive(PrimitiveType::Int32))
        .Add("_version", MemberType::OfPrimitive(PrimitiveType::Int32));
    Class& list = graph.AddClass(std::move(info));
    // Values go by position, so they must stay in the order in which the members were added above.
    list.Values = {Value(array), PrimitiveValue::Int32(static_cast<std::int32_t>(size)),
                   PrimitiveValue::Int32(0)};
    return list;
}

Result<std::vector<Value>> ListItems(const Class& list) {
    using ItemsResult = Result<std::vector<Value>>;
    const std::string what = "'" + list.Name() + "'";
    // Only the start of the name is compared, so a list of whatever element type passes.
    if (!list.Name().starts_with(ListPrefix)) {
        return ItemsResult::Failure(what + " is not a generic list");
    }
    const Value* items = list.Find("_items");
    const Value* size = list.Find("_size");
    if (items == nullptr || size == nullptr) {
        return ItemsResult::Failure(what + " lacks the member _items or _size");
    }
    // Must come before AsSigned, which throws for a value of another kind.
    if (!size->IsPrimitive() || size->Primitive().Type() != PrimitiveType::Int32) {
        return ItemsResult::Failure(what + ": _size is not an Int32");
    }
    const std::int64_t count = size->Primitive().AsSigned();
    const Array* array = items->AsArray();
    // A null _items counts as capacity 0, so it is accepted only together with a _size of 0, and
    // the loop below then never touches the array.
    const std::size_t capacity = array != nullptr ? array->Size() : 0;
    if (array == nullptr && !items->IsNull()) {
        return ItemsResult::Failure(what + ": _items is not an array");
    }
    // The sign is tested first, because a negative count cast to unsigned would turn into a huge
    // one. The slots past _size are spare and are not returned.
    if (count < 0 || static_cast<std::uint64_t>(count) > capacity) {
        return ItemsResult::Failure(what + ": _size " + std::to_string(count) + " is outside 0.." +
                                    std::to_string(capacity));
    }
    std::vector<Value> values;
    values.reserve(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
        values.push_back(array->At(i));
    }
    return ItemsResult::Success(std::move(values));
}

}  // namespace Engine::Nrbf
