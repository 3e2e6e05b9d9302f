#include "graphics/gi/QvGiBlockPool.h"
#include "platform/QvHugePageHeap.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// Free blocks and the unused rest of a region stay poisoned, so that the address
// sanitizer still catches a cache node or buffer used after its release.
#define QV_POOL_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define QV_POOL_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define QV_POOL_POISON(address, size) ((void)(address), (void)(size))
#define QV_POOL_UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace {

using QvGiBlockPool::kStep;
constexpr std::size_t kClassCount = QvGiBlockPool::kLargestBlock / kStep;
// A region is one huge page, so the pool reserves little beyond what its blocks take.
constexpr std::size_t kRegionSize = kHugePageSize;

struct FreeBlock
{
  FreeBlock* next;
};

// The pool's lock, held for a few instructions but when a region is mapped: cheaper than
// a mutex's calls for the several blocks an entity's recording takes. A waiter yields
// while it is held, so a holder that lost its processor gets it back.
class SpinLock
{
public:
  void lock()
  {
    while (m_held.exchange(true, std::memory_order_acquire))
      while (m_held.load(std::memory_order_relaxed))
        std::this_thread::yield();
  }
  void unlock() { m_held.store(false, std::memory_order_release); }

private:
  std::atomic<bool> m_held = false;
};

std::size_t classOf(std::size_t size)
{
  return size == 0 ? 0 : (size - 1) / kStep;
}

// A region aligned to a huge page, so that each of its huge pages can be one; null when
// the memory is not there.
char* mapRegion()
{
  void* const start = mapHugePageAligned(kRegionSize);
  if (start)
    QV_POOL_POISON(start, kRegionSize);
  return static_cast<char*>(start);
}

class Pool
{
public:
  void* allocate(std::size_t size)
  {
    const std::size_t index = classOf(size);
    const std::lock_guard<SpinLock> lock(m_lock);
    ++m_live;
    const std::size_t bytes = (index + 1) * kStep;
    if (FreeBlock* block = m_free[index]) {
      QV_POOL_UNPOISON(block, sizeof(FreeBlock));
      m_free[index] = block->next;
      QV_POOL_UNPOISON(block, bytes);
      return block;
    }
    if (std::size_t(m_end - m_next) < bytes) {
      char* const region = m_spare ? std::exchange(m_spare, nullptr) : mapRegion();
      try {
        if (!region)
          throw std::bad_alloc();
        m_regions.push_back(region);
      } catch (...) {
        m_spare = region;
        --m_live;
        throw;
      }
      m_next = region;
      m_end = region + kRegionSize;
      // The next region is mapped now and faulted in beside the work until it is needed.
      m_spare = mapRegion();
      if (m_spare)
        warmPagesAhead(m_spare, kRegionSize);
    }
    void* block = m_next;
    m_next += bytes;
    QV_POOL_UNPOISON(block, bytes);
    return block;
  }

  void release(void* block, std::size_t size)
  {
    const std::lock_guard<SpinLock> lock(m_lock);
    auto* freed = static_cast<FreeBlock*>(block);
    const std::size_t index = classOf(size);
    freed->next = m_free[index];
    m_free[index] = freed;
    QV_POOL_POISON(block, (index + 1) * kStep);
    if (--m_live == 0)
      reset();
  }

  std::size_t reservedBytes()
  {
    const std::lock_guard<SpinLock> lock(m_lock);
    return (m_regions.size() + (m_spare ? 1 : 0)) * kRegionSize;
  }

private:
  // Nothing is held: the first region is used again from its start, the others but the
  // spare go.
  void reset()
  {
    for (std::size_t i = 1; i < m_regions.size(); ++i) {
      // Whatever maps these addresses next starts unpoisoned.
      QV_POOL_UNPOISON(m_regions[i], kRegionSize);
      munmap(m_regions[i], kRegionSize);
    }
    m_regions.resize(m_regions.empty() ? 0 : 1);
    for (FreeBlock*& list : m_free)
      list = nullptr;
    m_next = m_regions.empty() ? nullptr : m_regions.front();
    m_end = m_next ? m_next + kRegionSize : nullptr;
  }

  SpinLock m_lock;
  FreeBlock* m_free[kClassCount] = {};
  std::vector<char*> m_regions;
  // Mapped ahead of its use; none when the memory was not there.
  char* m_spare = nullptr;
  char* m_next = nullptr;
  char* m_end = nullptr;
  std::size_t m_live = 0;
};

// Never destroyed: blocks may still be released while the program ends.
Pool& pool()
{
  static Pool* const shared = new Pool;
  return *shared;
}

} // namespace

namespace QvGiBlockPool {

void* allocate(std::size_t size)
{
  if (size > kLargestBlock) {
    void* block = std::malloc(size);
    if (!block)
      throw std::bad_alloc();
    return block;
  }
  return pool().allocate(size);
}

void release(void* block, std::size_t size)
{
  if (!block)
    return;
  if (size > kLargestBlock)
    std::free(block);
  else
    pool().release(block, size);
}

std::size_t reservedBytes()
{
  return pool().reservedBytes();
}

} // namespace QvGiBlockPool
