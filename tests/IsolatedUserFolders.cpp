#include "QvTestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <string>

// Every test program, and every program it starts, runs with a home and configuration
// folder of its own, empty at start and removed at the end, and sees only the faces the
// project's font configuration names: neither the user's settings and fonts reach a test
// nor a test's settings reach the user.

namespace {

class IsolatedUserFolders
{
public:
  IsolatedUserFolders()
  {
    std::string pattern = (std::filesystem::temp_directory_path() / "qvtest-home-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
      std::abort();
    m_home = pattern;
    ::setenv("HOME", m_home.c_str(), 1);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
      ::unsetenv(name);
    const std::string fonts = (std::filesystem::path(testDataFolder()) / "fontconfig" / "fonts.conf").string();
    ::setenv("FONTCONFIG_FILE", fonts.c_str(), 1);
    ::unsetenv("FONTCONFIG_PATH");
  }
  ~IsolatedUserFolders()
  {
    std::error_code ignored;
    std::filesystem::remove_all(m_home, ignored);
  }

private:
  std::string m_home;
};

// Before any other static object of the program, which might read the environment.
__attribute__((init_priority(101))) IsolatedUserFolders g_isolatedUserFolders;

} // namespace
