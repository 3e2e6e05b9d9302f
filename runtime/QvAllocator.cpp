#include "runtime/QvAllocator.h"

#include <cstdlib>
#include <new>

void* allocateMemory(std::size_t byteCount)
{
  void* block = std::malloc(byteCount == 0 ? 1 : byteCount);
  if (!block)
    throw std::bad_alloc();
  return block;
}

void freeMemory(void* block)
{
  std::free(block);
}
