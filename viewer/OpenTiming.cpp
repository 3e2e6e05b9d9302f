#include "viewer/OpenTiming.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

namespace {

bool timingWanted()
{
  static const bool wanted = [] {
    const char* value = std::getenv("QV_OPEN_TIMING");
    return value && std::strcmp(value, "1") == 0;
  }();
  return wanted;
}

// Seconds since this process was launched: its start time in clock ticks since boot is
// the 22nd field of /proc/self/stat (after the command name, which may hold spaces, in
// parentheses); an exec of the same process keeps it.
double secondsSinceLaunch()
{
  std::ifstream file("/proc/self/stat");
  const std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const std::size_t nameEnd = stat.rfind(')');
  if (nameEnd == std::string::npos)
    return -1.0;
  const char* field = stat.c_str() + nameEnd + 2;
  // Fields 3 to 21 come before the start time.
  for (int skipped = 3; skipped < 22 && *field; ++skipped)
    field = std::strchr(field, ' ') ? std::strchr(field, ' ') + 1 : "";
  const double started = double(std::strtoull(field, nullptr, 10)) / double(sysconf(_SC_CLK_TCK));
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9 - started;
}

}

void noteOpenMoment(OpenMoment moment)
{
  static bool noted[2] = {false, false};
  bool& done = noted[int(moment)];
  if (done || !timingWanted())
    return;
  done = true;
  std::fprintf(stderr, "Quovel: %s %.3f s after launch\n",
               moment == OpenMoment::FirstFramePainted ? "first frame painted" : "commands enabled",
               secondsSinceLaunch());
  std::fflush(stderr);
}
