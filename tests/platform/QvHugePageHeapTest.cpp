#include "platform/QvHugePageHeap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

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

// The programs started afterwards get huge pages, the user's other tunables kept, and a
// choice the environment already makes (huge pages off) left alone.
TEST(HugePageHeapTest, StartedProgramsAskForHugePagesKeepingOtherTunables)
{
  const struct
  {
    const char* before;
    const char* after;
  } cases[] = {
      {nullptr, "glibc.malloc.hugetlb=1"},
      {"", "glibc.malloc.hugetlb=1"},
      {"glibc.malloc.arena_max=2", "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1"},
      {"glibc.malloc.hugetlb=0", "glibc.malloc.hugetlb=0"},
      {"glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1", "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1"},
  };
  for (const auto& c : cases) {
    const TunablesScope scope(c.before);
    EXPECT_EQ(hugePageHeapDecided(), c.before && std::string(c.before).find("hugetlb") != std::string::npos)
        << (c.before ? c.before : "(unset)");
    askHugePageHeapForStartedPrograms();
    ASSERT_NE(std::getenv("GLIBC_TUNABLES"), nullptr);
    EXPECT_STREQ(std::getenv("GLIBC_TUNABLES"), c.after);
    EXPECT_TRUE(hugePageHeapDecided());
    // Decided now: a restart is not attempted and returns at once.
    restartWithHugePageHeap(nullptr);
    EXPECT_STREQ(std::getenv("GLIBC_TUNABLES"), c.after);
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
