#pragma once
#include "runtime/QvRxObject.h"

#include <cstddef>
#include <utility>

// Small blocks for the graphics cache, which keeps several per entity of a drawing. They
// are carved from 2 MB-aligned regions advised for transparent huge pages: on a virtual
// machine the first touch of each 4 KB page costs a fault dearer than the work the page
// backs, and one huge page takes the place of 512 such faults. Blocks larger than
// kLargestBlock come from the C library. Safe to call from any thread.
namespace QvGiBlockPool {

constexpr std::size_t kLargestBlock = 512;
// Block sizes go up in steps of this, which is also their alignment: that of the doubles
// and pointers the cache keeps, and the fine steps waste little of a block's bytes.
constexpr std::size_t kStep = 8;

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

// A counted object of class T whose memory comes from the pool, for the objects a graphics
// cache keeps per entity: a pooled block takes no header and a finer step than the heap's.
template <class T> class QvGiPooledObject : public QvRxObjectImpl<T>
{
  static_assert(alignof(T) <= QvGiBlockPool::kStep, "pool blocks align only to the pool's step");

public:
  using QvRxObjectImpl<T>::QvRxObjectImpl;

  static void* operator new(std::size_t size) { return QvGiBlockPool::allocate(size); }
  static void operator delete(void* block, std::size_t size) { QvGiBlockPool::release(block, size); }

  template <class... Args> static QvSmartPtr<T> createObject(Args&&... args)
  {
    return QvSmartPtr<T>::attachRaw(new QvGiPooledObject<T>(std::forward<Args>(args)...));
  }
};
