#include "bench/support/HeapCounter.hpp"

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>

#include <execinfo.h>
#include <unistd.h>

// The C library's own allocator, under the names glibc exports for allocators that wrap it.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* memory, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* memory);
}

namespace {
std::atomic<std::uint64_t> g_Allocations{0};
std::atomic<bool> g_Trace{false};
// Walking the stack may allocate itself; that is not traced again.
thread_local bool t_Tracing = false;

void Trace() {
    t_Tracing = true;
    void* frames[40];
    const int depth = backtrace(frames, 40);
    static constexpr char kHeader[] = "-- heap allocation\n";
    (void)!write(STDERR_FILENO, kHeader, sizeof kHeader - 1);
    backtrace_symbols_fd(frames, depth, STDERR_FILENO);
    t_Tracing = false;
}

void Count() {
    g_Allocations.fetch_add(1, std::memory_order_relaxed);
    if (g_Trace.load(std::memory_order_relaxed) && !t_Tracing) {
        Trace();
    }
}
}  // namespace

std::uint64_t Bench::HeapAllocations() {
    return g_Allocations.load(std::memory_order_relaxed);
}

void Bench::TraceAllocations(bool on) {
    g_Trace.store(on, std::memory_order_relaxed);
}

// Every way into the heap ends in these: operator new in all its forms (plain, aligned,
// nothrow) calls malloc or aligned_alloc, and C code calls them directly, so counting here
// sees C++ and C allocations alike, exactly once each.
extern "C" {

void* malloc(std::size_t size) {
    Count();
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) {
    Count();
    return __libc_calloc(count, size);
}

// Growing or moving a block is an allocation; shrinking one to nothing is a release.
void* realloc(void* memory, std::size_t size) {
    if (memory == nullptr || size > 0) {
        Count();
    }
    return __libc_realloc(memory, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) {
    Count();
    return __libc_memalign(alignment, size);
}

void* memalign(std::size_t alignment, std::size_t size) {
    Count();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** memory, std::size_t alignment, std::size_t size) {
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) {
        return EINVAL;
    }
    Count();
    void* block = __libc_memalign(alignment, size);
    if (block == nullptr && size > 0) {
        return ENOMEM;
    }
    *memory = block;
    return 0;
}

void free(void* memory) {
    __libc_free(memory);
}

}  // extern "C"
