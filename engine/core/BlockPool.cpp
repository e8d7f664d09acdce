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

#else

void* Take(std::size_t size) {
    return ::operator new(size);
}

void Give(void* block, std::size_t) noexcept {
    ::operator delete(block);
}

#endif

}  // namespace Engine::BlockPool
