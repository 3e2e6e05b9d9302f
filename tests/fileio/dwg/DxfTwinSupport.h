#pragma once
#include "database/core/QvDbFilerController.h"
#include "database/core/QvResBuf.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

// A DXF twin of a sample drawing read through the text DXF filer, as much as the twin
// comparisons need while there is no DXF loader: the header variables by name (without
// "$"), and every record of the other sections with its section's name and its items.
struct DxfTwinRecord
{
  std::string section;
  std::string type;
  std::vector<QvSmartPtr<QvResBuf>> items;

  // The first item of the group code, null without one.
  const QvResBuf* find(int code) const;
  std::string text(int code) const;
};

struct DxfTwin
{
  std::map<std::string, std::vector<QvSmartPtr<QvResBuf>>> header;
  std::vector<DxfTwinRecord> records;
};

DxfTwin readDxfTwin(const std::filesystem::path& path);
