#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/serialization/Graph.hpp"
#include "engine/serialization/Result.hpp"

// The platform's generic list, List<T>, in the shape its serializer writes: a system class
// "System.Collections.Generic.List`1[[<T's full name>, <T's library>]]" with the members
// _items (an array with spare capacity), _size and _version (Int32).
namespace Engine::Nrbf {

// The full name of the core library, as generic type names and primitive types refer to it.
inline constexpr std::string_view CoreLibrary =
    "mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";

// Add a List<T> holding the items to the graph. The element type is T as a member type:
// OfPrimitive, OfString, OfObject, OfSystemClass or OfClass. The array gets the given
// capacity (at least the item count), filled up with nulls or zeros.
// Throws std::invalid_argument for an array element type, or for a primitive list an item
// that is not a primitive of T.
Class& AddList(Graph& graph, const MemberType& element, std::vector<Value> items,
               std::size_t capacity = 0);

// The first _size elements of a List<T>, or what is wrong with the object as a list.
Result<std::vector<Value>> ListItems(const Class& list);

}  // namespace Engine::Nrbf
