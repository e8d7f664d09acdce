/*
 * Converts between primitive values and their bytes in the stream, and between code points and
 * UTF-8. DecodeFixed and EncodeFixed go through one 64-bit integer: the little-endian helpers move
 * the bytes, and the switch on the type decides how those bits are read as signed, unsigned or
 * floating point. The UTF-8 pair handles one character at a time, with its checks on the decoding
 * side. Nothing here keeps state, so the functions can be called in any order.
 */
#include "engine/serialization/Wire.hpp"

#include "engine/core/BitCast.hpp"

namespace Engine::Nrbf::Wire {

namespace {

// Builds the value by shifts, so the result does not depend on the host's byte order: the bytes 34
// 12 with width 2 give 0x1234. The width may be at most 8, and bytes of the result above it stay
// zero.
std::uint64_t LoadLittleEndian(const std::uint8_t* bytes, std::size_t width) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        // The byte is widened before the shift; as a plain int, shifts of 32 and more would be
        // undefined.
        value |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
    }
    return value;
}

// Writes the low width bytes and drops the rest. A negative number passed as its 64-bit pattern
// therefore comes out right at its own width: -2 with width 2 is stored as FE FF.
void StoreLittleEndian(std::uint64_t value, std::uint8_t* bytes, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) {
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// Sign-extend the low bits of a loaded value.
std::int64_t SignExtend(std::uint64_t value, std::size_t width) {
    // Moves the value's top bit up to bit 63, so that the signed shift back down copies it into
    // the upper bits. With width 1, 0xFE is shifted by 56 each way and becomes -2. The width must
    // be 1 to 8, since a shift by 64 is undefined.
    const unsigned shift = static_cast<unsigned>(64 - 8 * width);
    return static_cast<std::int64_t>(value << shift) >> shift;
}

}  // namespace

const char* RecordName(std::uint8_t code) {
    // Casting an unlisted code is valid because the enum has a fixed underlying type. Such a code,
    // 18 for example, matches no case and reaches the nullptr below, so callers must test the
    // result before using it as text.
    switch (static_cast<RecordType>(code)) {
        case RecordType::SerializationHeader:
            return "SerializationHeader";
        case RecordType::ClassWithId:
            return "ClassWithId";
        case RecordType::SystemClassWithMembers:
            return "SystemClassWithMembers";
        case RecordType::ClassWithMembers:
            return "ClassWithMembers";
        case RecordType::SystemClassWithMembersAndTypes:
            return "SystemClassWithMembersAndTypes";
        case RecordType::ClassWithMembersAndTypes:
            return "ClassWithMembersAndTypes";
        case RecordType::BinaryObjectString:
            return "BinaryObjectString";
        case RecordType::BinaryArray:
            return "BinaryArray";
        case RecordType::MemberPrimitiveTyped:
            return "MemberPrimitiveTyped";
        case RecordType::MemberReference:
            return "MemberReference";
        case RecordType::ObjectNull:
            return "ObjectNull";
        case RecordType::MessageEnd:
            return "MessageEnd";
        case RecordType::BinaryLibrary:
            return "BinaryLibrary";
        case RecordType::ObjectNullMultiple256:
            return "ObjectNullMultiple256";
        case RecordType::ObjectNullMultiple:
            return "ObjectNullMultiple";
        case RecordType::ArraySinglePrimitive:
            return "ArraySinglePrimitive";
        case RecordType::ArraySingleObject:
            return "ArraySingleObject";
        case RecordType::ArraySingleString:
            return "ArraySingleString";
        case RecordType::MethodCall:
            return "MethodCall";
        case RecordType::MethodReturn:
            return "MethodReturn";
    }
    return nullptr;
}

// The caller must supply as many bytes as FixedWidth gives for the type, because no length is
// passed to check against. Signed types are sign-extended from that width, while unsigned ones
// keep the zero upper bits from loading.
PrimitiveValue DecodeFixed(PrimitiveType type, const std::uint8_t* bytes) {
    const std::size_t width = FixedWidth(type);
    const std::uint64_t raw = LoadLittleEndian(bytes, width);
    switch (type) {
        case PrimitiveType::Boolean:
            // Any nonzero byte counts as true, so a stored 2 would be written back by EncodeFixed
            // as 1.
            return PrimitiveValue::Boolean(raw != 0);
        case PrimitiveType::Byte:
            return PrimitiveValue::Byte(static_cast<std::uint8_t>(raw));
        case PrimitiveType::SByte:
            return PrimitiveValue::SByte(static_cast<std::int8_t>(SignExtend(raw, width)));
        case PrimitiveType::Int16:
            return PrimitiveValue::Int16(static_cast<std::int16_t>(SignExtend(raw, width)));
        case PrimitiveType::Int32:
            return PrimitiveValue::Int32(static_cast<std::int32_t>(SignExtend(raw, width)));
        case PrimitiveType::Int64:
            return PrimitiveValue::Int64(SignExtend(raw, width));
        case PrimitiveType::TimeSpan:
            return PrimitiveValue::TimeSpan(SignExtend(raw, width));
        case PrimitiveType::UInt16:
            return PrimitiveValue::UInt16(static_cast<std::uint16_t>(raw));
        case PrimitiveType::UInt32:
            return PrimitiveValue::UInt32(static_cast<std::uint32_t>(raw));
        case PrimitiveType::UInt64:
            return PrimitiveValue::UInt64(raw);
        case PrimitiveType::DateTime:
            return PrimitiveValue::DateTime(raw);
        case PrimitiveType::Single:
            // Narrowed first so that the bit pattern has the same four bytes as a float.
            return PrimitiveValue::Single(BitCast<float>(static_cast<std::uint32_t>(raw)));
        case PrimitiveType::Double:
            return PrimitiveValue::Double(BitCast<double>(raw));
        case PrimitiveType::Char:
        case PrimitiveType::Decimal:
        case PrimitiveType::Null:
        case PrimitiveType::String:
            break;
    }
    return PrimitiveValue::Byte(0);  // unreachable for fixed-width types
}

// The counterpart of DecodeFixed: each type is brought to a 64-bit pattern, then cut to its width
// when stored. The buffer must already have room for that width.
void EncodeFixed(const PrimitiveValue& value, std::uint8_t* bytes) {
    const std::size_t width = FixedWidth(value.Type());
    std::uint64_t raw = 0;
    switch (value.Type()) {
        case PrimitiveType::Boolean:
            raw = value.AsBool() ? 1 : 0;
            break;
        case PrimitiveType::SByte:
        case PrimitiveType::Int16:
        case PrimitiveType::Int32:
        case PrimitiveType::Int64:
        case PrimitiveType::TimeSpan:
            // The conversion to unsigned keeps the two's complement pattern, whose low bytes are
            // the same at every narrower width that holds the number.
            raw = static_cast<std::uint64_t>(value.AsSigned());
            break;
        case PrimitiveType::Byte:
        case PrimitiveType::UInt16:
        case PrimitiveType::UInt32:
        case PrimitiveType::UInt64:
        case PrimitiveType::DateTime:
            raw = value.AsUnsigned();
            break;
        case PrimitiveType::Single:
            // AsReal also serves Double, so the number is made a float before its four-byte
            // pattern is taken.
            raw = BitCast<std::uint32_t>(static_cast<float>(value.AsReal()));
            break;
        case PrimitiveType::Double:
            raw = BitCast<std::uint64_t>(value.AsReal());
            break;
        case PrimitiveType::Char:
        case PrimitiveType::Decimal:
        case PrimitiveType::Null:
        case PrimitiveType::String:
            break;
    }
    StoreLittleEndian(raw, bytes, width);
}

// Picks the shortest of four forms by range, then puts the top bits in the lead byte and six bits
// in each byte after it. U+20AC takes the three-byte form and becomes E2 82 AC. The code point is
// not checked here; the caller has to exclude surrogates and values above U+10FFFF.
void AppendUtf8(char32_t codePoint, std::string& out) {
    const auto cp = static_cast<std::uint32_t>(codePoint);
    auto put = [&out](std::uint32_t byte) { out.push_back(static_cast<char>(byte)); };
    if (cp < 0x80) {
        put(cp);
    } else if (cp < 0x800) {
        put(0xC0 | (cp >> 6));
        put(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        put(0xE0 | (cp >> 12));
        put(0x80 | ((cp >> 6) & 0x3F));
        put(0x80 | (cp & 0x3F));
    } else {
        put(0xF0 | (cp >> 18));
        put(0x80 | ((cp >> 12) & 0x3F));
        put(0x80 | ((cp >> 6) & 0x3F));
        put(0x80 | (cp & 0x3F));
    }
}

std::optional<Utf8Char> DecodeUtf8(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) {
        return std::nullopt;
    }
    // The lead byte alone settles the length and the permitted second byte. Bytes after the first
    // sequence are ignored, so a caller can step through text by the returned length.
    const std::uint8_t lead = bytes[0];
    if (lead < 0x80) {
        return Utf8Char{lead, 1};
    }
    std::size_t length = 0;
    std::uint32_t cp = 0;
    // The allowed range of the second byte excludes overlong forms, surrogates and values
    // above U+10FFFF.
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0Fu;
        // After E0, a second byte below A0 would encode something under U+0800, which fits two
        // bytes; after ED, one above 9F would give a surrogate.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07u;
        // After F0, a second byte below 90 would stay under U+10000, which fits three bytes; after
        // F4, one above 8F would pass U+10FFFF.
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        // Reached by continuation bytes 80 to BF, by C0 and C1, which could only start overlong
        // forms, and by F5 and above, which lie beyond Unicode.
        return std::nullopt;
    }
    // Must come before the loop, which reads up to the full length without looking at the size
    // again.
    if (bytes.size() < length) {
        return std::nullopt;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const std::uint8_t next = bytes[i];
        if (i == 1 ? (next < low || next > high) : (next < 0x80 || next > 0xBF)) {
            return std::nullopt;
        }
        // Each continuation byte adds six bits. For E2 82 AC the value goes from 0x2 to 0x82 to
        // 0x20AC.
        cp = (cp << 6) | (next & 0x3Fu);
    }
    return Utf8Char{static_cast<char32_t>(cp), length};
}

}  // namespace Engine::Nrbf::Wire
