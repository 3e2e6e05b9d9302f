#include "QvBenchMeasures.h"

#include <malloc.h>
#include <sys/resource.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <ctime>

namespace {

std::atomic<std::int64_t> g_liveBytes{0};
std::atomic<std::int64_t> g_peakBytes{0};
std::atomic<std::uint64_t> g_allocations{0};

}

double processCpuSeconds()
{
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

double wallSeconds()
{
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

double peakResidentBytes()
{
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_maxrss) * 1024.0;
}

std::uint64_t heapAllocations()
{
  return g_allocations.load(std::memory_order_relaxed);
}

std::int64_t heapLiveBytes()
{
  return g_liveBytes.load(std::memory_order_relaxed);
}

std::int64_t heapPeakBytes()
{
  return g_peakBytes.load(std::memory_order_relaxed);
}

void markHeapPeak()
{
  g_peakBytes.store(heapLiveBytes(), std::memory_order_relaxed);
}

#ifdef __SANITIZE_ADDRESS__
bool heapCounted()
{
  return false;
}
#else
bool heapCounted()
{
  return true;
}

namespace {

void* counted(void* block)
{
  if (!block)
    return nullptr;
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  const auto size = std::int64_t(malloc_usable_size(block));
  const std::int64_t live = g_liveBytes.fetch_add(size, std::memory_order_relaxed) + size;
  std::int64_t peak = g_peakBytes.load(std::memory_order_relaxed);
  while (live > peak && !g_peakBytes.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
  }
  return block;
}

void uncounted(void* block)
{
  if (block)
    g_liveBytes.fetch_sub(std::int64_t(malloc_usable_size(block)), std::memory_order_relaxed);
}

}

// The C library's allocator under the program's own names, which every library linked
// in calls. The linker takes these from this file because the program calls the
// counters above.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);
void __libc_free(void* block);

void* malloc(std::size_t size)
{
  return counted(__libc_malloc(size));
}
void* calloc(std::size_t count, std::size_t size)
{
  return counted(__libc_calloc(count, size));
}
void* realloc(void* block, std::size_t size)
{
  uncounted(block);
  void* moved = __libc_realloc(block, size);
  if (!moved && block && size != 0) {
    counted(block);
    g_allocations.fetch_sub(1, std::memory_order_relaxed);
    return nullptr;
  }
  return counted(moved);
}
void* memalign(std::size_t alignment, std::size_t size)
{
  return counted(__libc_memalign(alignment, size));
}
void* aligned_alloc(std::size_t alignment, std::size_t size)
{
  return memalign(alignment, size);
}
int posix_memalign(void** block, std::size_t alignment, std::size_t size)
{
  *block = memalign(alignment, size);
  return *block || size == 0 ? 0 : ENOMEM;
}
void free(void* block)
{
  uncounted(block);
  __libc_free(block);
}
}
#endif
