/*
 * Lookup functions over the primitive type codes: which codes a value may have, how many bytes
 * each takes in the stream, and how each is spelled. The reader relies on the first two to check
 * and size its input, and the names go into error texts and generic list names.
 */
#include "engine/serialization/Primitive.hpp"

namespace Engine::Nrbf {

bool IsValueType(std::uint8_t code) {
    // Codes 17 and 18 (Null and String) fall outside the range, so a code that passes can be cast
    // to PrimitiveType and read as a value.
    return code >= 1 && code <= 16 && code != 4;
}

std::size_t FixedWidth(PrimitiveType type) {
    switch (type) {
        case PrimitiveType::Boolean:
        case PrimitiveType::Byte:
        case PrimitiveType::SByte:
            return 1;
        case PrimitiveType::Int16:
        case PrimitiveType::UInt16:
            return 2;
        case PrimitiveType::Int32:
        case PrimitiveType::UInt32:
        case PrimitiveType::Single:
            return 4;
        case PrimitiveType::Int64:
        case PrimitiveType::UInt64:
        case PrimitiveType::Double:
        case PrimitiveType::TimeSpan:
        case PrimitiveType::DateTime:
            return 8;
        case PrimitiveType::Char:
        case PrimitiveType::Decimal:
        case PrimitiveType::Null:
        case PrimitiveType::String:
            break;
    }
    // Zero tells callers that there is no fixed size, so such values must be read one by one
    // instead of as a block of count times width.
    return 0;
}

const char* TypeName(PrimitiveType type) {
    switch (type) {
        case PrimitiveType::Boolean:
            return "Boolean";
        case PrimitiveType::Byte:
            return "Byte";
        case PrimitiveType::Char:
            return "Char";
        case PrimitiveType::Decimal:
            return "Decimal";
        case PrimitiveType::Double:
            return "Double";
        case PrimitiveType::Int16:
            return "Int16";
        case PrimitiveType::Int32:
            return "Int32";
        case PrimitiveType::Int64:
            return "Int64";
        case PrimitiveType::SByte:
            return "SByte";
        case PrimitiveType::Single:
            return "Single";
        case PrimitiveType::TimeSpan:
            return "TimeSpan";
        case PrimitiveType::DateTime:
            return "DateTime";
        case PrimitiveType::UInt16:
            return "UInt16";
        case PrimitiveType::UInt32:
            return "UInt32";
        case PrimitiveType::UInt64:
            return "UInt64";
        case PrimitiveType::Null:
            return "Null";
        case PrimitiveType::String:
            return "String";
    }
    // Reached only by a value without an enumerator, such as a cast of code 4.
    return "unknown";
}

}  // namespace Engine::Nrbf
