#pragma once

#include <cstddef>
#include <vector>

namespace Engine {

// Blocks of the heap kept for reuse by size, for the small things made and dropped all
// through play (a task's coroutine frame, a tween's action and its points): once a size has
// been given back, taking it again costs no allocation. Sizes are rounded up to 64 bytes;
// blocks above 4 KiB come from the heap and go back to it. Each thread keeps its own blocks
// (what it gave back stays with the process). A sanitizer build takes every block from the
// heap, so a block used after it was given back is still caught.
namespace BlockPool {

void* Take(std::size_t size);
// `size` is the size it was taken with.
void Give(void* block, std::size_t size) noexcept;
// Add `count` free blocks of this size on this thread, so that as many more can be taken at
// once later without the heap (for what content is known to make in play; every user of a
// size shares its blocks).
void Reserve(std::size_t size, std::size_t count);

}  // namespace BlockPool

// A standard allocator over the block pool.
template <class T>
struct PoolAllocator {
    using value_type = T;

    PoolAllocator() = default;
    template <class U>
    PoolAllocator(const PoolAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) { return static_cast<T*>(BlockPool::Take(count * sizeof(T))); }
    void deallocate(T* block, std::size_t count) noexcept {
        BlockPool::Give(block, count * sizeof(T));
    }

    template <class U>
    bool operator==(const PoolAllocator<U>&) const noexcept {
        return true;
    }
};

template <class T>
using PoolVector = std::vector<T, PoolAllocator<T>>;

}  // namespace Engine
