#pragma once

#include <cstdint>

namespace Bench {

// Heap allocations made through the global operator new since the program started. Linking
// this file in replaces the global allocation functions with counting ones.
std::uint64_t HeapAllocations();

}  // namespace Bench
