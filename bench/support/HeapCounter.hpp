#pragma once

#include <cstdint>

namespace Bench {

// Heap allocations made since the program started: every call of malloc, calloc, realloc
// (that allocates), aligned_alloc, memalign and posix_memalign, which is also every form of
// operator new. Linking this file in replaces those functions with counting ones.
std::uint64_t HeapAllocations();

// While on, every counted allocation also writes the calling stack to standard error (raw
// addresses with their symbols where the program exports them; addr2line names the rest):
// the quickest way to find what allocates in a frame that should not.
void TraceAllocations(bool on);

}  // namespace Bench
