#pragma once
#include <cstdlib>
#include <string>

// Sets an environment variable for one test and restores it afterwards.
class ScopedEnvironment
{
public:
  ScopedEnvironment(const char* name, const std::string& value)
      : m_name(name)
  {
    if (const char* old = std::getenv(name))
      m_old = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnvironment()
  {
    if (m_old.empty())
      ::unsetenv(m_name);
    else
      ::setenv(m_name, m_old.c_str(), 1);
  }

private:
  const char* m_name;
  std::string m_old;
};
