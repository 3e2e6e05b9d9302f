#include "platform/QvHugePageHeap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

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
