#include "platform/QvHugePageHeap.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include <malloc.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr const char* kVariable = "GLIBC_TUNABLES";
constexpr std::string_view kTunableName = "glibc.malloc.hugetlb=";
// How far a heap advised once is reserved ahead of its use (address space only, until
// touched), and the largest block it serves: the most the allocator takes for the latter.
constexpr int kHeapReach = 32 << 20;
// The block that puts the heap's next blocks on a huge page; held for good, never read.
void* volatile g_skipped = nullptr;

// Blocks up to the reach come from the heap rather than from mappings of their own, and
// the heap keeps reserve bytes beyond its blocks as it grows and shrinks.
void reserveHeap(std::size_t reserve)
{
  ::mallopt(M_MMAP_THRESHOLD, kHeapReach);
  ::mallopt(M_TOP_PAD, int(reserve));
}

// The address rounded down, or up, to a huge page's start.
std::uintptr_t alignedDown(std::uintptr_t address)
{
  return address & ~std::uintptr_t(kHugePageSize - 1);
}
std::uintptr_t alignedUp(std::uintptr_t address)
{
  return alignedDown(address + kHugePageSize - 1);
}

// The heap's end as the kernel has it: read on another thread than the one that moves it.
std::uintptr_t heapBreak()
{
  return std::uintptr_t(::syscall(SYS_brk, 0));
}

// The thread that faults pages in ahead of their use: the ranges it is asked for, and the
// heap from where it last found the heap's end up to where the end is now.
class PageWarmer
{
public:
  // The heap is warmed from the break given; advise: each stretch it grows by is advised
  // huge before it is faulted in.
  PageWarmer(std::uintptr_t warmedBreak, bool advise)
      : m_advise(advise), m_advisedBreak(warmedBreak), m_warmedBreak(warmedBreak)
  {
    std::thread([this] { run(); }).detach();
  }

  void ask(std::uintptr_t start, std::uintptr_t end)
  {
    {
      const std::lock_guard<std::mutex> lock(m_mutex);
      m_asked.push_back({start, end});
    }
    m_wake.notify_one();
  }

private:
  struct Range
  {
    std::uintptr_t start;
    std::uintptr_t end;
  };

  // The thread looks every millisecond while the heap grows, and for a second after it
  // last grew (a drawing's read grows it every few tens of milliseconds); then less and
  // less often.
  static constexpr std::chrono::milliseconds kShortestPause{1};
  static constexpr std::chrono::milliseconds kLongestPause{64};
  static constexpr int kBusyLooks = 1000;

  void run()
  {
    std::chrono::milliseconds pause = kShortestPause;
    int idleLooks = 0;
    std::vector<Range> taken;
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
      m_wake.wait_for(lock, pause, [this] { return !m_asked.empty(); });
      taken.swap(m_asked);
      lock.unlock();
      for (const Range& range : taken)
        faultIn(range);
      taken.clear();
      adviseGrowth();
      const std::uintptr_t end = heapBreak();
      const bool grown = end > m_warmedBreak;
      if (grown)
        faultIn({m_warmedBreak, end});
      // A heap that shrank is warmed again from its new end when it grows.
      m_warmedBreak = end;
      idleLooks = grown ? 0 : idleLooks + 1;
      pause = idleLooks < kBusyLooks ? kShortestPause : std::min(pause * 2, kLongestPause);
      lock.lock();
    }
  }

  // Advises what the heap grew by since the last look, so that the allocating thread's
  // first touches of it fault huge pages in, even while this thread is busy.
  void adviseGrowth()
  {
    if (!m_advise)
      return;
    const std::uintptr_t end = heapBreak();
    if (end > m_advisedBreak)
      ::madvise(reinterpret_cast<void*>(m_advisedBreak), end - m_advisedBreak, MADV_HUGEPAGE);
    m_advisedBreak = end;
  }

  // A huge page a call, so that the address space's lock, which the allocating thread
  // needs to move the heap's end, is held only briefly. Pages unmapped meanwhile are
  // skipped: the call fails on them and changes nothing.
  void faultIn(Range range)
  {
    for (std::uintptr_t at = range.start; at < range.end;) {
      adviseGrowth();
      const std::uintptr_t next = std::min(alignedDown(at) + kHugePageSize, range.end);
      ::madvise(reinterpret_cast<void*>(at), next - at, MADV_POPULATE_WRITE);
      at = next;
    }
  }

  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::vector<Range> m_asked;
  const bool m_advise;
  // Touched by the thread alone.
  std::uintptr_t m_advisedBreak;
  std::uintptr_t m_warmedBreak;
};

// Made once and never destroyed: the thread runs until the process ends.
std::atomic<PageWarmer*> g_warmer{nullptr};

}

bool hugePageHeapDecided()
{
  const char* value = std::getenv(kVariable);
  return value && std::string_view(value).find(kTunableName) != std::string_view::npos;
}

void* mapHugePageAligned(std::size_t length)
{
  // Mapped a huge page longer, then cut to the aligned part.
  const std::size_t reach = length + kHugePageSize;
  void* const pages = ::mmap(nullptr, reach, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED)
    return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(pages);
  const std::uintptr_t aligned = alignedUp(start);
  if (aligned > start)
    ::munmap(pages, aligned - start);
  ::munmap(reinterpret_cast<void*>(aligned + length), start + reach - aligned - length);
  ::madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(aligned);
}

namespace {

// Whether this process advises its heap itself: not when the environment decided its
// pages, nor under the address sanitizer, whose allocator stands in for the heap.
bool heapAdvisedHere()
{
#if defined(__SANITIZE_ADDRESS__)
  return false;
#else
  return !hugePageHeapDecided();
#endif
}

// adviseHugePageHeap, with the reserve the heap keeps beyond its blocks from now on.
void adviseHeap(std::size_t reserve)
{
  if (!heapAdvisedHere())
    return;
  reserveHeap(reserve);
  // A block larger than any free one makes the heap grow by the reach. The allocator
  // writes where the unused rest begins, so a huge page that holds such a write before
  // the advice would stay in small pages: this one lands near the far end.
  void* volatile grown = ::malloc(kHeapReach - kHugePageSize);
  ::free(grown);
  // From the unused end of the heap on, its whole huge pages are advised; a block held
  // for good up to the first of them (address space only) makes the blocks after it
  // start there, so that even a small heap lies in huge pages.
  const auto end = reinterpret_cast<std::uintptr_t>(::sbrk(0));
  const std::uintptr_t unused = end - ::mallinfo2().keepcost;
  const std::uintptr_t start = alignedUp(unused);
  const std::uintptr_t whole = alignedDown(end);
  if (whole <= start)
    return;
  ::madvise(reinterpret_cast<void*>(start), whole - start, MADV_HUGEPAGE);
  // The block's size field and the allocator's own take the eight bytes before it.
  constexpr std::uintptr_t kLeast = 32;
  if (start - unused >= kLeast)
    g_skipped = ::malloc(start - unused - sizeof(std::size_t));
}

}

void adviseHugePageHeap()
{
  adviseHeap(kHeapReach);
}

void warmHeapAhead()
{
  static const bool started = [] {
    const bool advise = heapAdvisedHere();
    // What the advice reserves is warmed too.
    const std::uintptr_t warmedBreak = heapBreak();
    // The thread advises and warms each stretch the heap grows by: a short reserve keeps
    // it ahead, and what the program never uses of the reserve stays small.
    if (advise)
      adviseHeap(kHeapReserve);
    reserveHeap(kHeapReserve);
    // Every thread allocates from this heap: one that reads a drawing beside the window's
    // start would otherwise fill an arena of its own, which no thread warms.
    ::mallopt(M_ARENA_MAX, 1);
    g_warmer.store(new PageWarmer(warmedBreak, advise), std::memory_order_release);
    return true;
  }();
  (void)started;
}

void warmPagesAhead(void* start, std::size_t length)
{
  if (PageWarmer* const warmer = g_warmer.load(std::memory_order_acquire)) {
    const auto from = reinterpret_cast<std::uintptr_t>(start);
    warmer->ask(from, from + length);
  }
}
