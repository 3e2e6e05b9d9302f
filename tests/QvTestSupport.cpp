#include "QvTestSupport.h"

#include <stdexcept>

namespace {

// A missing file or folder fails the test that asked for it: a fixture or sample that
// is not there is a broken checkout, never a reason to pass.
std::filesystem::path existingFile(const char* folder, const std::string& name)
{
  const std::filesystem::path path = std::filesystem::path(folder) / name;
  if (!std::filesystem::exists(path))
    throw std::runtime_error("missing test file or folder: " + path.string());
  return path;
}

}

std::filesystem::path testDataFile(const std::string& name)
{
  return existingFile(testDataFolder(), name);
}

std::filesystem::path sampleFile(const std::string& name)
{
  return existingFile(samplesFolder(), name);
}
