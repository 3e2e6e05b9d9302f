#pragma once
#include <filesystem>
#include <string>

// Finds a file in the project's own test data, or in the shared sample drawings
// beside the project when they are there.
inline std::filesystem::path testDataFile(const std::string& name)
{
  return std::filesystem::path(QV_TEST_DATA_DIR) / name;
}

// Empty when the shared samples are not on this machine.
inline std::filesystem::path sampleFile(const std::string& name)
{
  const std::filesystem::path path = std::filesystem::path(QV_SAMPLES_DIR) / name;
  return std::filesystem::exists(path) ? path : std::filesystem::path();
}
