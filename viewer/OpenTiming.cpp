#include "viewer/OpenTiming.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <optional>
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

namespace {

// The process's CPU seconds, all threads together.
double processCpuSeconds()
{
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// When the pan waiting for its frame came in, in wall and CPU seconds; none is waiting
// before then.
struct PanInput
{
  std::chrono::steady_clock::time_point wall;
  double cpu = 0.0;
};
std::optional<PanInput> g_panInput;

}

void notePanInput()
{
  if (timingWanted() && !g_panInput)
    g_panInput = PanInput{std::chrono::steady_clock::now(), processCpuSeconds()};
}

void notePanPainted()
{
  if (!g_panInput)
    return;
  const PanInput input = *g_panInput;
  g_panInput.reset();
  // The paint fills the window's back store; the store goes to the screen after it.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [input] {
        std::fprintf(stderr, "Quovel: pan redrawn %.3f s after its input, %.3f s of CPU\n",
                     std::chrono::duration<double>(std::chrono::steady_clock::now() - input.wall).count(),
                     processCpuSeconds() - input.cpu);
        std::fflush(stderr);
      },
      Qt::QueuedConnection);
}
