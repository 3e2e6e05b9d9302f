#include "QvTestSupport.h"

#include <fstream>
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

std::filesystem::path hostileFixturesFolder()
{
  const std::filesystem::path folder =
      (std::filesystem::path(samplesFolder()) / ".." / "fixtures" / "hostile").lexically_normal();
  return existingFile(folder.c_str(), ".").lexically_normal();
}

std::string hostileFixture(const std::string& name)
{
  return existingFile(hostileFixturesFolder().c_str(), name).string();
}

std::vector<std::string> sampleLines(const std::string& name)
{
  std::ifstream in(sampleFile(name), std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    lines.push_back(line);
  }
  return lines;
}
