#pragma once
#include "database/core/QvDbAuditInfo.h"

#include <string>
#include <vector>

// An audit that keeps each report as "value|validation|fix".
class ReportingAudit : public QvDbAuditInfo
{
public:
  void printError(const QvDbObject*, const QvString& value, const QvString& validation, const QvString& fix) override
  {
    reports.push_back(value.toUtf8() + "|" + validation.toUtf8() + "|" + fix.toUtf8());
  }
  std::vector<std::string> reports;
};
