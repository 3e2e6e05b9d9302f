#include "runtime/QvAllocator.h"

#include <cstdlib>
#include <new>

namespace {

// Allocations left before the one that fails; negative when none is to fail.
thread_local int t_allocationsBeforeFailure = -1;

}

void failAllocationAfter(int count)
{
  t_allocationsBeforeFailure = count < 0 ? -1 : count;
}

void* allocateMemory(std::size_t byteCount)
{
  if (t_allocationsBeforeFailure >= 0 && t_allocationsBeforeFailure-- == 0)
    throw std::bad_alloc();
  void* block = std::malloc(byteCount == 0 ? 1 : byteCount);
  if (!block)
    throw std::bad_alloc();
  return block;
}

void freeMemory(void* block)
{
  std::free(block);
}
