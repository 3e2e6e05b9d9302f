#include "platform/QvHugePageHeap.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <malloc.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Sets GLIBC_TUNABLES for one case and puts back what the process had.
class TunablesScope
{
public:
  explicit TunablesScope(const char* value)
  {
    if (const char* was = std::getenv("GLIBC_TUNABLES"))
      m_was = was;
    if (value)
      ::setenv("GLIBC_TUNABLES", value, 1);
    else
      ::unsetenv("GLIBC_TUNABLES");
  }
  ~TunablesScope()
  {
    if (m_was)
      ::setenv("GLIBC_TUNABLES", m_was->c_str(), 1);
    else
      ::unsetenv("GLIBC_TUNABLES");
  }

private:
  std::optional<std::string> m_was;
};

// Whether the mapping that holds the address is advised for huge pages ("hg" among its
// flags in /proc/self/smaps).
[[maybe_unused]] bool onAdvisedPages(const void* address)
{
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  std::ifstream smaps("/proc/self/smaps");
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    std::uintptr_t from = 0;
    std::uintptr_t to = 0;
    char dash = 0;
    std::istringstream range(line);
    if (range >> std::hex >> from >> dash >> to && dash == '-')
      inside = from <= at && at < to;
    else if (inside && line.rfind("VmFlags:", 0) == 0)
      return line.find(" hg") != std::string::npos;
  }
  return false;
}

// Whether every page of the range is in memory.
bool resident(const void* start, std::size_t length)
{
  const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> present((length + page - 1) / page);
  if (::mincore(const_cast<void*>(start), length, present.data()) != 0)
    return false;
  for (const unsigned char flags : present)
    if (!(flags & 1))
      return false;
  return true;
}

// Waits for the warming thread to bring the range in, for a minute at most.
bool becomesResident(const void* start, std::size_t length)
{
  for (int tries = 0; tries < 6000; ++tries) {
    if (resident(start, length))
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Runs the work in a child process (the advice changes the heap for good); its exit
// status.
template <class Work>
int inChild(Work work)
{
  const pid_t child = ::fork();
  if (child == 0)
    ::_exit(work());
  int status = -1;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}

// The environment decides the heap's pages when it names the tunable, either way; the
// user's other tunables alone leave it to the program.
TEST(HugePageHeapTest, TheTunableDecidesTheHeapsPages)
{
  const struct
  {
    const char* tunables;
    bool decided;
  } cases[] = {
      {nullptr, false},
      {"", false},
      {"glibc.malloc.arena_max=2", false},
      {"glibc.malloc.hugetlb=0", true},
      {"glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1", true},
  };
  for (const auto& c : cases) {
    const TunablesScope scope(c.tunables);
    EXPECT_EQ(hugePageHeapDecided(), c.decided) << (c.tunables ? c.tunables : "(unset)");
  }
}

// The report program's heap: after the advice, a block starts on advised huge pages and
// the heap's blocks after it too; with the choice made by the environment the heap is
// left alone. The sanitizer's allocator replaces the C library's heap, so there is none
// to advise there.
TEST(HugePageHeapTest, TheAdvisedHeapPutsLaterBlocksOnHugePages)
{
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer's allocator stands in for the C library's heap";
#else
  constexpr std::size_t kBlock = 8 << 20;
  const auto advised = [] {
    const TunablesScope scope(nullptr);
    adviseHugePageHeap();
    void* const first = std::malloc(kBlock);
    void* const next = std::malloc(4096);
    return onAdvisedPages(first) && onAdvisedPages(next) ? 0 : 1;
  };
  EXPECT_EQ(inChild(advised), 0);
  const auto decided = [] {
    const TunablesScope scope("glibc.malloc.hugetlb=0");
    adviseHugePageHeap();
    return onAdvisedPages(std::malloc(kBlock)) ? 1 : 0;
  };
  EXPECT_EQ(inChild(decided), 0);
#endif
}

// The window program's heap: with the warming thread started and the tunable not given,
// the heap is advised, and so is what it grows by far beyond its first reach; with the
// tunable given the heap is left to the C library.
TEST(HugePageHeapTest, TheWarmedHeapIsAdvisedAsItGrows)
{
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer's allocator stands in for the C library's heap";
#else
  // Blocks of a few megabytes, 160 MB in all: the heap grows several times its reach.
  const auto grown = [](bool advised) {
    std::vector<void*> blocks;
    for (int i = 0; i < 40; ++i) {
      blocks.push_back(std::malloc(4 << 20));
      std::memset(blocks.back(), 1, 64);
    }
    for (int tries = 0; tries < 6000; ++tries) {
      if (onAdvisedPages(blocks.front()) == advised && onAdvisedPages(blocks.back()) == advised)
        return 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return 1;
  };
  EXPECT_EQ(inChild([&] {
              const TunablesScope scope(nullptr);
              warmHeapAhead();
              return grown(true);
            }),
            0);
  EXPECT_EQ(inChild([&] {
              const TunablesScope scope("glibc.malloc.hugetlb=0");
              warmHeapAhead();
              return grown(false);
            }),
            0);
#endif
}

// The warming thread faults in the pages it is asked for and the heap's reserve ahead of
// its blocks, no more than kHeapReserve, and a byte written before or while it works stays as written: the pages it
// brings in read zero, the others as they were. Run in a child, as the thread stays.
TEST(HugePageHeapTest, WarmedPagesComeInWithWhatWasWrittenKept)
{
  const auto warmed = [] {
    warmHeapAhead();
    constexpr std::size_t kLength = 16 << 20;
    constexpr std::size_t kPage = 4096;
    auto* const pages = static_cast<unsigned char*>(mapHugePageAligned(kLength));
    if (!pages)
      return 1;
    const auto written = [](std::size_t at) -> unsigned char {
      if (at % (37 * kPage) == 5)
        return 0xa5;
      return at % (41 * kPage) == 9 + kPage ? 0x5a : 0;
    };
    for (std::size_t at = 5; at < kLength; at += 37 * kPage)
      pages[at] = written(at);
    warmPagesAhead(pages, kLength);
    for (std::size_t at = 9 + kPage; at < kLength; at += 41 * kPage)
      pages[at] = written(at);
    if (!becomesResident(pages, kLength))
      return 2;
    for (std::size_t at = 0; at < kLength; ++at)
      if (pages[at] != written(at))
        return 3;
#if !defined(__SANITIZE_ADDRESS__)
    // The sanitizer's allocator stands in for the C library's heap, which alone has a reserve.
    std::vector<std::pair<unsigned char*, std::size_t>> blocks;
    for (std::size_t i = 0; i < 96; ++i) {
      const std::size_t size = (i % 7 + 1) * 64 * 1024;
      auto* const block = static_cast<unsigned char*>(std::malloc(size));
      std::memset(block, int(i), size);
      blocks.emplace_back(block, size);
    }
    const auto end = reinterpret_cast<std::uintptr_t>(::sbrk(0));
    const std::uintptr_t reserve = (end - ::mallinfo2().keepcost + kPage - 1) & ~std::uintptr_t(kPage - 1);
    if (end - reserve < kPage || !becomesResident(reinterpret_cast<void*>(reserve), end - reserve))
      return 4;
    // What is faulted in beyond the blocks stays within the reserve.
    if (end - reserve > kHeapReserve + kPage)
      return 6;
    for (std::size_t i = 0; i < blocks.size(); ++i)
      for (std::size_t at = 0; at < blocks[i].second; ++at)
        if (blocks[i].first[at] != (unsigned char)i)
          return 5;
#endif
    return 0;
  };
  EXPECT_EQ(inChild(warmed), 0);
}
