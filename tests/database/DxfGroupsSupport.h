#pragma once
#include "runtime/QvString.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

// DXF text read as plain group lines, independently of the filers, for the expected
// values of the DXF tests.
struct Group
{
  int code;
  std::string value;
};

// One object of the file: its type (the value of group 0) and the groups after it.
struct FileRecord
{
  std::string type;
  std::vector<Group> groups;

  const Group* find(int code, int occurrence = 0) const
  {
    for (const Group& group : groups) {
      if (group.code == code && occurrence-- == 0)
        return &group;
    }
    return nullptr;
  }
  std::string text(int code) const { return find(code) ? find(code)->value : std::string(); }
  double real(int code) const { return find(code) ? std::stod(find(code)->value) : 0.0; }
  int integer(int code) const { return find(code) ? std::stoi(find(code)->value) : 0; }
  std::vector<const Group*> all(int code) const
  {
    std::vector<const Group*> found;
    for (const Group& group : groups) {
      if (group.code == code)
        found.push_back(&group);
    }
    return found;
  }
};

// The objects of a DXF text: a record per group 0, with the groups that follow it.
inline std::vector<FileRecord> recordsOf(const std::string& bytes)
{
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos)
      end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  std::vector<FileRecord> records;
  for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
    const int code = std::stoi(lines[i]);
    if (code == 0)
      records.push_back(FileRecord{lines[i + 1], {}});
    else if (!records.empty())
      records.back().groups.push_back(Group{code, lines[i + 1]});
  }
  return records;
}

inline bool near(double a, double b)
{
  return std::fabs(a - b) <= 1e-9 * std::max(1.0, std::fabs(b));
}

inline QvString wide(const std::string& text)
{
  return QvString::fromUtf8(text);
}

