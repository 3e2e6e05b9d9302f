#pragma once
#include <cstddef>

// Small blocks for the graphics cache, which keeps several per entity of a drawing. They
// are carved from 2 MB-aligned regions advised for transparent huge pages: on a virtual
// machine the first touch of each 4 KB page costs a fault dearer than the work the page
// backs, and one huge page takes the place of 512 such faults. Blocks larger than
// kLargestBlock come from the C library. Safe to call from any thread.
namespace QvGiBlockPool {

constexpr std::size_t kLargestBlock = 512;
// Block sizes go up in steps of this, which is also their alignment.
constexpr std::size_t kStep = 16;

// The bytes a block of size bytes holds: size rounded up to the pool's step, or size
// itself above kLargestBlock.
constexpr std::size_t blockSize(std::size_t size)
{
  return size > kLargestBlock ? size : (size + kStep - 1) / kStep * kStep;
}

// A block of at least size bytes, aligned to kStep; exhaustion throws std::bad_alloc.
void* allocate(std::size_t size);
// size is what the block was allocated with. Once no block is held, the regions but the
// first go back to the system.
void release(void* block, std::size_t size);

// Bytes of the regions held, for measuring.
std::size_t reservedBytes();

} // namespace QvGiBlockPool
