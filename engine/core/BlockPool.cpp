/*
 * Keeps returned blocks in per-thread linked lists, one per 64-byte size class, with the link
 * stored inside the free block itself. Take pops the head of a list or falls back to operator new,
 * Give pushes onto it, and Reserve pushes newly allocated blocks. All three find the list through
 * ClassOf, so the size given to Give must fall in the class the block was taken from.
 */
#include "engine/core/BlockPool.hpp"

#include <array>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define SKARDEN_BLOCK_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SKARDEN_BLOCK_POOL 0
#endif
#endif
#ifndef SKARDEN_BLOCK_POOL
#define SKARDEN_BLOCK_POOL 1
#endif

namespace Engine::BlockPool {

#if SKARDEN_BLOCK_POOL

namespace {

constexpr std::size_t kGrain = 64;
constexpr std::size_t kClasses = 64;

// A free block holds the link to the next free block of its size.
struct FreeBlock {
    FreeBlock* next;
};

// Trivially destroyed, so a block given back during the program's exit still finds its list.
thread_local std::array<FreeBlock*, kClasses> t_Free{};

std::size_t ClassOf(std::size_t size) {
    // Rounds up to whole grains: 100 bytes give (100 + 63) / 64 = 2, a 128-byte block.
    return (size + kGrain - 1) / kGrain;
}

}  // namespace

void* Take(std::size_t size) {
    const std::size_t index = ClassOf(size);
    if (index >= kClasses) {
        return ::operator new(size);
    }
    if (FreeBlock* block = t_Free[index]) {
        t_Free[index] = block->next;
        return block;
    }
    // Allocates the full class size, so the block can later serve a larger request of the same
    // class.
    const std::size_t rounded = index * kGrain;
    return ::operator new(rounded);
}

void Give(void* block, std::size_t size) noexcept {
    if (block == nullptr) {
        return;
    }
    const std::size_t index = ClassOf(size);
    if (index >= kClasses) {
        ::operator delete(block);
        return;
    }
    auto* free = ::new (block) FreeBlock{t_Free[index]};
    t_Free[index] = free;
}

void Reserve(std::size_t size, std::size_t count) {
    if (size == 0 || ClassOf(size) >= kClasses) {
        return;
    }
    const std::size_t index = ClassOf(size);
    for (std::size_t i = 0; i < count; ++i) {
        t_Free[index] = ::new (::operator new(index* kGrain)) FreeBlock{t_Free[index]};
    }
}

#else

void* Take(std::size_t size) {
    return ::operator new(size);
}

void Give(void* block, std::size_t) noexcept {
    ::operator delete(block);
}

void Reserve(std::size_t, std::size_t) {}

#endif

}  // namespace Engine::BlockPool
