#pragma once

#include <cstddef>

// Memory whose address fits in 32 bits, for the card's command and reply buffers: the driver's
// requests carry their addresses in 32-bit fields. Standard library and system calls only, so that
// the card connection and the simulated card's driver share it.
namespace lowmemory {

// A zeroed block of `size` bytes below 4 GB; nothing when the system gives no such memory (or for
// a size of 0).
void* allocate(std::size_t size);
// Gives back a block from allocate (nothing for a null block).
void release(void* block, std::size_t size);

} // namespace lowmemory
