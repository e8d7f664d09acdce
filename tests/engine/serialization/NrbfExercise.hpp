#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace Testing {

// Push arbitrary bytes through the whole serializer: read them; when they read, convert the
// graph to JSON, write it, read the result back and check that values and bytes stay the
// same. Returns what broke, or an empty text. The body of the fuzz target and of the corpus
// replay test alike.
std::string ExerciseNrbf(std::span<const std::uint8_t> data);

}  // namespace Testing
