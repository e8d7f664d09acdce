#pragma once

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

// Strict readers of the lobby's JSON records: a value of the wrong kind or out of the field's
// range is an error naming the member, never a silent wrap.
namespace Skarden::JsonRead {

template <class Int, class Json>
Int WholeNumber(const Json& value, const std::string& what) {
    if (!value.is_number_integer()) {
        throw std::invalid_argument(what + " is not a whole number");
    }
    bool fits = false;
    if (value.is_number_unsigned()) {
        fits = value.template get<std::uint64_t>() <=
               static_cast<std::uint64_t>(std::numeric_limits<Int>::max());
    } else {
        auto wide = value.template get<std::int64_t>();
        fits = wide >= static_cast<std::int64_t>(std::numeric_limits<Int>::min()) &&
               wide <= static_cast<std::int64_t>(std::numeric_limits<Int>::max());
    }
    if (!fits) {
        throw std::invalid_argument(what + " is out of range");
    }
    return value.template get<Int>();
}

}  // namespace Skarden::JsonRead
