#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <variant>

namespace Engine::Nrbf {

// The primitive types of the format, by their code in the stream.
enum class PrimitiveType : std::uint8_t {
    Boolean = 1,
    Byte = 2,
    Char = 3,
    Decimal = 5,
    Double = 6,
    Int16 = 7,
    Int32 = 8,
    Int64 = 9,
    SByte = 10,
    Single = 11,
    TimeSpan = 12,
    DateTime = 13,
    UInt16 = 14,
    UInt32 = 15,
    UInt64 = 16,
    Null = 17,
    String = 18,
};

// Check if a code names a primitive that a value can have: not 4 (unused), Null or String.
bool IsValueType(std::uint8_t code);
// The stored size of a primitive, or 0 for Char and Decimal, whose size varies.
std::size_t FixedWidth(PrimitiveType type);
// The type's name as the core library spells it ("Int32"), also used in error texts.
const char* TypeName(PrimitiveType type);

// One primitive value. Signed kinds are kept as int64, unsigned kinds as uint64 and Single as
// double, so every value of every kind is held exactly.
class PrimitiveValue {
  public:
    static PrimitiveValue Boolean(bool value) { return {PrimitiveType::Boolean, value}; }
    static PrimitiveValue Byte(std::uint8_t value) { return Unsigned(PrimitiveType::Byte, value); }
    // A UTF-16 code unit in the source platform; any Unicode scalar value here.
    static PrimitiveValue Char(char32_t value) { return Unsigned(PrimitiveType::Char, value); }
    // A decimal number as its invariant-culture text ("12.50").
    static PrimitiveValue Decimal(std::string text) {
        return {PrimitiveType::Decimal, std::move(text)};
    }
    static PrimitiveValue Double(double value) { return {PrimitiveType::Double, value}; }
    static PrimitiveValue Int16(std::int16_t value) { return Signed(PrimitiveType::Int16, value); }
    static PrimitiveValue Int32(std::int32_t value) { return Signed(PrimitiveType::Int32, value); }
    static PrimitiveValue Int64(std::int64_t value) { return Signed(PrimitiveType::Int64, value); }
    static PrimitiveValue SByte(std::int8_t value) { return Signed(PrimitiveType::SByte, value); }
    static PrimitiveValue Single(float value) {
        return {PrimitiveType::Single, static_cast<double>(value)};
    }
    // A duration in 100-nanosecond ticks.
    static PrimitiveValue TimeSpan(std::int64_t ticks) {
        return Signed(PrimitiveType::TimeSpan, ticks);
    }
    // A point in time as stored: ticks in the low 62 bits, the kind in the top 2.
    static PrimitiveValue DateTime(std::uint64_t raw) {
        return Unsigned(PrimitiveType::DateTime, raw);
    }
    static PrimitiveValue UInt16(std::uint16_t value) {
        return Unsigned(PrimitiveType::UInt16, value);
    }
    static PrimitiveValue UInt32(std::uint32_t value) {
        return Unsigned(PrimitiveType::UInt32, value);
    }
    static PrimitiveValue UInt64(std::uint64_t value) {
        return Unsigned(PrimitiveType::UInt64, value);
    }

    PrimitiveType Type() const { return m_Type; }
    // The accessors below throw std::bad_variant_access when asked for another kind.
    // Boolean.
    bool AsBool() const { return std::get<bool>(m_Data); }
    // SByte, Int16, Int32, Int64, TimeSpan.
    std::int64_t AsSigned() const { return std::get<std::int64_t>(m_Data); }
    // Byte, Char (the code point), UInt16, UInt32, UInt64, DateTime (raw).
    std::uint64_t AsUnsigned() const { return std::get<std::uint64_t>(m_Data); }
    // Double, Single.
    double AsReal() const { return std::get<double>(m_Data); }
    // Decimal.
    const std::string& AsDecimal() const { return std::get<std::string>(m_Data); }

    bool operator==(const PrimitiveValue&) const = default;

  private:
    using Data = std::variant<bool, std::int64_t, std::uint64_t, double, std::string>;
    PrimitiveValue(PrimitiveType type, Data data) : m_Type(type), m_Data(std::move(data)) {}
    static PrimitiveValue Signed(PrimitiveType type, std::int64_t value) { return {type, value}; }
    static PrimitiveValue Unsigned(PrimitiveType type, std::uint64_t value) {
        return {type, value};
    }

    PrimitiveType m_Type;
    Data m_Data;
};

}  // namespace Engine::Nrbf
