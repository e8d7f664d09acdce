#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace QuorvelFramework::Runtime::Utility {

// Numbers written the way the invariant culture writes them, for composite formatting.
// Every value is turned into its exact decimal digits first, so rounding works on the true
// value of a float or double (ties away from zero) and a 64-bit integer never passes
// through a double.
class NumberFormat {
  public:
    // An integer given as sign and magnitude; `bytes` is the width of its type (for "X").
    static std::string Integer(bool negative, std::uint64_t magnitude, int bytes,
                               std::string_view format);
    // A float (`single`) or a double; the default form is the shortest text that reads back
    // as the same value.
    static std::string Real(double value, bool single, std::string_view format);
};

}  // namespace QuorvelFramework::Runtime::Utility
