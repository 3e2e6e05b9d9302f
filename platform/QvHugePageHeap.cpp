#include "platform/QvHugePageHeap.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include <unistd.h>

namespace {

constexpr const char* kVariable = "GLIBC_TUNABLES";
constexpr std::string_view kTunableName = "glibc.malloc.hugetlb=";
constexpr std::string_view kHugePages = "glibc.malloc.hugetlb=1";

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
