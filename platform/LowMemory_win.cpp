#include "platform/LowMemory.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>

namespace lowmemory {

void* allocate(std::size_t size) {
    if (size == 0)
        return nullptr;
    // A 64-bit process may get memory anywhere (heaps lie above 4 GB), so the block is placed in the
    // first free region of the low 4 GB that holds it, found by walking the address space.
    constexpr std::uint64_t kLimit = 0x100000000ULL;
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    const std::uint64_t granularity = system.dwAllocationGranularity;
    std::uint64_t at = granularity;
    while (at + size <= kLimit && at < reinterpret_cast<std::uintptr_t>(system.lpMaximumApplicationAddress)) {
        MEMORY_BASIC_INFORMATION region{};
        if (VirtualQuery(reinterpret_cast<void*>(static_cast<std::uintptr_t>(at)), &region, sizeof region) == 0)
            break;
        const std::uint64_t base = reinterpret_cast<std::uintptr_t>(region.BaseAddress);
        const std::uint64_t end = base + region.RegionSize;
        // Allocations start on the granularity.
        const std::uint64_t start = (std::max(base, at) + granularity - 1) / granularity * granularity;
        if (region.State == MEM_FREE && start + size <= end && start + size <= kLimit) {
            if (void* block = VirtualAlloc(reinterpret_cast<void*>(static_cast<std::uintptr_t>(start)), size,
                                           MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE))
                return static_cast<std::uint8_t*>(block); // zeroed by the system
        }
        at = end;
    }
    return nullptr;
}

void release(void* block, std::size_t) {
    if (block)
        VirtualFree(block, 0, MEM_RELEASE);
}

} // namespace lowmemory
