#pragma once
#include "runtime/QvError.h"

#include <clocale>
#include <filesystem>
#include <string>
#include <vector>

// The result code that an action throws, eOk when it throws nothing.
template <class Action>
int errorCodeOf(Action action)
{
  try {
    action();
  }
  catch (const QvError& error) {
    return error.resultCode();
  }
  return eOk;
}

// Sets the process's number locale for its lifetime (as Qt does at start-up), then
// restores it.
class NumericLocale
{
public:
  explicit NumericLocale(const char* name)
      : m_saved(std::setlocale(LC_NUMERIC, nullptr))
      , m_set(std::setlocale(LC_NUMERIC, name) != nullptr)
  {
  }
  ~NumericLocale() { std::setlocale(LC_NUMERIC, m_saved.c_str()); }
  bool isSet() const { return m_set; }

private:
  std::string m_saved;
  bool m_set;
};

// The folders of the project's own test data, of the shared sample drawings beside
// the checkout (../shared/samples), of the checkout itself and of the programs built
// from it, from the generated QvTestPaths.cpp.
const char* testDataFolder();
const char* samplesFolder();
const char* sourceFolder();
const char* programFolder();

// A file of the project's own test data; a missing one throws, failing the test.
std::filesystem::path testDataFile(const std::string& name);

// A file of the shared sample drawings; a missing one (or a missing sample folder)
// throws with its path, failing the test.
std::filesystem::path sampleFile(const std::string& name);

// The shared hostile fixtures beside the samples (../shared/fixtures/hostile), and one
// file of them; a missing one throws as a missing sample does.
std::filesystem::path hostileFixturesFolder();
std::string hostileFixture(const std::string& name);

// The lines of a text file of the shared samples (a DXF twin, a property dump), without
// their line ends.
std::vector<std::string> sampleLines(const std::string& name);
