#include "engine/physics/bullet/PooledBulletMemory.hpp"

#include <cstddef>
#include <cstdint>

#include <LinearMath/btAlignedAllocator.h>

#include "engine/core/BlockPool.hpp"

namespace Engine {

namespace {

// Before each block handed to Bullet: what the pool gave and where, so the free finds both.
struct alignas(16) Header {
    void* taken;
    std::size_t size;
};

void* TakeAligned(std::size_t size, int alignment) {
    constexpr std::size_t kPoolAlignment = __STDCPP_DEFAULT_NEW_ALIGNMENT__;
    const std::size_t align = alignment > static_cast<int>(alignof(Header))
                                  ? static_cast<std::size_t>(alignment)
                                  : alignof(Header);
    const std::size_t total =
        size + sizeof(Header) + (align > kPoolAlignment ? align - kPoolAlignment : 0);
    void* taken = BlockPool::Take(total);
    // The pool's blocks come from plain operator new; a wider alignment moves the block up
    // within them.
    auto address = reinterpret_cast<std::uintptr_t>(taken) + sizeof(Header);
    address = (address + align - 1) & ~(align - 1);
    auto* header = reinterpret_cast<Header*>(address) - 1;
    *header = Header{taken, total};
    return reinterpret_cast<void*>(address);
}

void GiveAligned(void* block) {
    if (block == nullptr) {
        return;
    }
    const Header header = *(static_cast<Header*>(block) - 1);
    BlockPool::Give(header.taken, header.size);
}

void* Take(std::size_t size) {
    return TakeAligned(size, 16);
}

}  // namespace

void UsePooledBulletMemory() {
    static const bool installed = [] {
        btAlignedAllocSetCustom(&Take, &GiveAligned);
        btAlignedAllocSetCustomAligned(&TakeAligned, &GiveAligned);
        return true;
    }();
    (void)installed;
}

}  // namespace Engine
