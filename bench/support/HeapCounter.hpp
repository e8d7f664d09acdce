#pragma once

#include <cstdint>

namespace Bench {

// Heap allocations made since the program started: every call of malloc, calloc, realloc
// (that allocates), aligned_alloc, memalign and posix_memalign, which is also every form of
// operator new. Linking this file in replaces those functions with counting ones.
std::uint64_t HeapAllocations();

}  // namespace Bench
