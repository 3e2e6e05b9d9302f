#pragma once
#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbEntity.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbObjectCounts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

// An audit record that keeps every line it is given as text.
class ReportKeeper : public QvDbAuditInfo
{
public:
  using QvDbAuditInfo::printError;
  void printError(const QvString& name, const QvString& value, const QvString& validation, const QvString& fix) override
  {
    lines.push_back(name.toUtf8() + ": " + value.toUtf8() + " | " + validation.toUtf8() + " | " + fix.toUtf8());
  }
  void printInfo(const QvString& text) override { lines.push_back(text.toUtf8()); }

  // Whether a line holds the text.
  bool holds(const std::string& text) const
  {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
  }
  std::string all() const
  {
    std::string text;
    for (const std::string& line : lines)
      text += line + "\n";
    return text;
  }

  std::vector<std::string> lines;
};

// The entities of the drawing that are not erased, counted by class name.
inline std::map<std::string, std::uint32_t> entityCounts(QvDbDatabase* drawing)
{
  std::map<std::string, std::uint32_t> counts;
  for (const QvDbClassCount& entry : objectCountsByClass(drawing)) {
    if (entry.objectClass->inheritsFrom(QvDbEntity::classDescriptor()))
      counts[entry.objectClass->className().toUtf8()] += entry.count;
  }
  return counts;
}

// A recovered drawing audited again with repairs finds nothing new.
inline void expectAuditFindsNothing(QvDbDatabase* drawing)
{
  ReportKeeper again;
  again.setRepairsErrors(true);
  drawing->audit(&again);
  EXPECT_EQ(again.errorsFound(), 0) << again.all();
}
