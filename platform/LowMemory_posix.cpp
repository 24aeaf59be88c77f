/*
 * Hands out zeroed anonymous mappings below 4 GB and unmaps them again. Where pointers are wider
 * than 32 bits, it tries MAP_32BIT if defined, then rising address hints.
 */
#include "platform/LowMemory.h"

#include <cstdint>
#include <sys/mman.h>

namespace lowmemory {

void* allocate(std::size_t size) {
    if (size == 0)
        return nullptr;
    if constexpr (sizeof(void*) == 4) {
        void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return block == MAP_FAILED ? nullptr : block;
    } else {
        void* block = MAP_FAILED;
#if defined(MAP_32BIT)
        block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
#endif
        // Elsewhere ask for a place below 4 GB; the system may put the block anywhere, so check.
        for (std::uintptr_t hint = 0x10000000; block == MAP_FAILED && hint < 0xF0000000u;
             hint += 0x10000000) {
            // Without MAP_FIXED the address is only a wish, so no existing mapping is replaced.
            block = mmap(reinterpret_cast<void*>(hint), size, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            // The last byte counts: 0x1000 bytes at 0xFFFFF000 end at 0xFFFFFFFF and are kept.
            if (block != MAP_FAILED && reinterpret_cast<std::uintptr_t>(block) + size - 1 > 0xFFFFFFFFu) {
                munmap(block, size);
                block = MAP_FAILED;
            }
        }
        return block == MAP_FAILED ? nullptr : block;
    }
}

void release(void* block, std::size_t size) {
    if (block)
        munmap(block, size);
}

} // namespace lowmemory
