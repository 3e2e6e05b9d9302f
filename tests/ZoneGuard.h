#pragma once
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

// Runs a test in a fixed time zone, given as a POSIX TZ rule, and puts the process's
// zone back afterwards.
class ZoneGuard
{
public:
  explicit ZoneGuard(const char* zone)
  {
    if (const char* current = std::getenv("TZ"))
      m_saved = current;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ZoneGuard()
  {
    if (m_saved)
      setenv("TZ", m_saved->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  ZoneGuard(const ZoneGuard&) = delete;
  ZoneGuard& operator=(const ZoneGuard&) = delete;

private:
  std::optional<std::string> m_saved;
};
