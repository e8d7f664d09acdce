#pragma once

// How values sit in the byte stream: shared by the reader, the writer, packed arrays and the
// streamed folder packs. Internal to those; the public model is in Graph.hpp.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/serialization/Primitive.hpp"

namespace Engine::Nrbf::Wire {

enum class RecordType : std::uint8_t {
    SerializationHeader = 0,
    ClassWithId = 1,
    SystemClassWithMembers = 2,
    ClassWithMembers = 3,
    SystemClassWithMembersAndTypes = 4,
    ClassWithMembersAndTypes = 5,
    BinaryObjectString = 6,
    BinaryArray = 7,
    MemberPrimitiveTyped = 8,
    MemberReference = 9,
    ObjectNull = 10,
    MessageEnd = 11,
    BinaryLibrary = 12,
    ObjectNullMultiple256 = 13,
    ObjectNullMultiple = 14,
    ArraySinglePrimitive = 15,
    ArraySingleObject = 16,
    ArraySingleString = 17,
    MethodCall = 21,
    MethodReturn = 22,
};

// The byte a record, member type or primitive code is written as.
template <typename Enum>
requires std::is_enum_v<Enum>
constexpr std::uint8_t Code(Enum code) {
    return static_cast<std::uint8_t>(code);
}

// The record's name for error texts, or nullptr for a code that names no record.
const char* RecordName(std::uint8_t code);

// A fixed-width primitive from its little-endian bytes (exactly FixedWidth(type) of them).
PrimitiveValue DecodeFixed(PrimitiveType type, const std::uint8_t* bytes);
// The little-endian bytes of a fixed-width primitive, written to exactly FixedWidth bytes.
void EncodeFixed(const PrimitiveValue& value, std::uint8_t* bytes);

// The UTF-8 form of a Unicode scalar value.
void AppendUtf8(char32_t codePoint, std::string& out);
// Decode one UTF-8 sequence from the front of the bytes: the code point and its length, or
// nothing when the bytes do not begin with a complete, shortest-form scalar value.
struct Utf8Char {
    char32_t codePoint;
    std::size_t length;
};
std::optional<Utf8Char> DecodeUtf8(std::span<const std::uint8_t> bytes);

}  // namespace Engine::Nrbf::Wire
