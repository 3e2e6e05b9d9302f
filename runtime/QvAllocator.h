#pragma once
#include <cstddef>

// The toolkit allocator behind counted objects, error contexts, class descriptors and
// dictionaries. Exhaustion throws std::bad_alloc ("bad allocation"); nothing returns null.
void* allocateMemory(std::size_t byteCount);
void freeMemory(void* block);

// For tests of what a failed allocation leaves behind: the allocation after the next
// count ones on the calling thread throws std::bad_alloc, once; a negative count
// cancels a failure not yet met.
void failAllocationAfter(int count);
