#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Engine {

// Compact JSON written straight into a caller's string (emptied first), byte for byte what
// nlohmann's dump() writes for the same values with no indent and ensure_ascii off: no blanks,
// strings in UTF-8 with only the escapes JSON needs, broken UTF-8 replaced by U+FFFD. A text
// written again and again into the same string takes no heap once the string has grown to it.
// Members and elements are separated as they come; nesting goes up to 63 levels.
class JsonWriter {
  public:
    explicit JsonWriter(std::string& out) : m_Out(out) { m_Out.clear(); }

    JsonWriter& BeginObject() { return Open('{'); }
    JsonWriter& EndObject() { return Close('}'); }
    JsonWriter& BeginArray() { return Open('['); }
    JsonWriter& EndArray() { return Close(']'); }
    // The name of the object member whose value comes next.
    JsonWriter& Key(std::string_view name);
    JsonWriter& Integer(std::int64_t value);
    JsonWriter& Boolean(bool value);
    // As the library writes a double: the shortest digits that read back the same, ".0" after
    // a whole number, the exponent form far from 1; null for what is not finite.
    JsonWriter& Number(double value);
    JsonWriter& String(std::string_view text);

  private:
    JsonWriter& Open(char bracket);
    JsonWriter& Close(char bracket);
    // A comma before every member or element but a container's first.
    void Separate();
    void Quoted(std::string_view text);

    std::string& m_Out;
    int m_Depth = 0;
    // Bit d: the container open at depth d holds something already.
    std::uint64_t m_Filled = 0;
    bool m_AfterKey = false;
};

}  // namespace Engine
