#pragma once
#include "runtime/QvError.h"

#include <filesystem>
#include <string>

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

// A file of the project's own test data.
inline std::filesystem::path testDataFile(const std::string& name)
{
  return std::filesystem::path(QV_TEST_DATA_DIR) / name;
}

// A file of the shared sample drawings beside the project; empty when they are not on this machine.
inline std::filesystem::path sampleFile(const std::string& name)
{
  const std::filesystem::path path = std::filesystem::path(QV_SAMPLES_DIR) / name;
  return std::filesystem::exists(path) ? path : std::filesystem::path();
}
