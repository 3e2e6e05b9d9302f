#include "platform/QvHugePageHeap.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr const char* kVariable = "GLIBC_TUNABLES";
constexpr std::string_view kTunableName = "glibc.malloc.hugetlb=";
constexpr std::string_view kHugePages = "glibc.malloc.hugetlb=1";
// How far the heap is reserved ahead of its use (address space only, until touched), and
// the largest block it serves: the most the allocator takes for the latter.
constexpr int kHeapReach = 32 << 20;
// The block that puts the heap's next blocks on a huge page; held for good, never read.
void* volatile g_skipped = nullptr;

std::optional<std::string> tunables()
{
  const char* value = std::getenv(kVariable);
  return value ? std::optional<std::string>(value) : std::nullopt;
}

}

bool hugePageHeapDecided()
{
  const std::optional<std::string> value = tunables();
  return value && value->find(kTunableName) != std::string::npos;
}

void askHugePageHeapForStartedPrograms()
{
  if (hugePageHeapDecided())
    return;
  const std::optional<std::string> value = tunables();
  const std::string asked = value && !value->empty() ? *value + ":" + std::string(kHugePages) : std::string(kHugePages);
  ::setenv(kVariable, asked.c_str(), 1);
}

void restartWithHugePageHeap(char** argv)
{
  if (hugePageHeapDecided())
    return;
  const std::optional<std::string> before = tunables();
  askHugePageHeapForStartedPrograms();
  ::execv("/proc/self/exe", argv);
  if (before)
    ::setenv(kVariable, before->c_str(), 1);
  else
    ::unsetenv(kVariable);
}

void* mapHugePageAligned(std::size_t length)
{
  // Mapped a huge page longer, then cut to the aligned part.
  const std::size_t reach = length + kHugePageSize;
  void* const pages = ::mmap(nullptr, reach, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (pages == MAP_FAILED)
    return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(pages);
  const std::uintptr_t aligned = (start + kHugePageSize - 1) & ~std::uintptr_t(kHugePageSize - 1);
  if (aligned > start)
    ::munmap(pages, aligned - start);
  ::munmap(reinterpret_cast<void*>(aligned + length), start + reach - aligned - length);
  ::madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(aligned);
}

void adviseHugePageHeap()
{
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer's allocator stands in for the heap.
  return;
#endif
  if (hugePageHeapDecided())
    return;
  ::mallopt(M_MMAP_THRESHOLD, kHeapReach);
  ::mallopt(M_TOP_PAD, kHeapReach);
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
  const std::uintptr_t start = (unused + kHugePageSize - 1) & ~(kHugePageSize - 1);
  const std::uintptr_t whole = end & ~(kHugePageSize - 1);
  if (whole <= start)
    return;
  ::madvise(reinterpret_cast<void*>(start), whole - start, MADV_HUGEPAGE);
  // The block's size field and the allocator's own take the eight bytes before it.
  constexpr std::uintptr_t kLeast = 32;
  if (start - unused >= kLeast)
    g_skipped = ::malloc(start - unused - sizeof(std::size_t));
}
