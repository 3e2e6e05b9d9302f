#pragma once
#include <cstddef>

// The toolkit allocator behind counted objects, error contexts, class descriptors and
// dictionaries. Exhaustion throws std::bad_alloc ("bad allocation"); nothing returns null.
void* allocateMemory(std::size_t byteCount);
void freeMemory(void* block);
