#pragma once
#include "database/core/QvDbAuditInfo.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/host/QvDbHostAppServices.h"
#include "fileio/QvDrawingFileError.h"
#include "runtime/QvError.h"

#include <vector>

// How the window and the report program open a drawing: a drawing that the plain read
// finds damaged is read again with recovery, and the recovery's audit is kept as text.
// On the toolkit alone, so that the report program needs no Qt library.

// The audit of a recovery as lines of text: the summary it closes with (objects audited,
// errors found and fixed) and each finding.
class RecoveryReport : public QvDbAuditInfo
{
public:
  using QvDbAuditInfo::printError;
  void printError(const QvString& name, const QvString& value, const QvString& validation, const QvString& fix) override
  {
    QvString line = name + u": " + value;
    for (const QvString& text : {validation, fix}) {
      if (!text.isEmpty()) {
        line += u' ';
        line += text;
      }
    }
    findings.push_back(line);
  }
  void printInfo(const QvString& text) override { summary.push_back(text); }

  // The summary first, then the findings.
  std::vector<QvString> lines() const
  {
    std::vector<QvString> all = summary;
    all.insert(all.end(), findings.begin(), findings.end());
    return all;
  }

  // The drawing was recovered.
  bool recovered = false;
  std::vector<QvString> summary;
  std::vector<QvString> findings;
};

// Reads the drawing; one that the plain read refuses for anything but what the file is
// (its release, no drawing, no bytes, a password) is read again with recovery, reporting
// to the report. When the recovery fails too, its error says why: what the plain read
// found wrong when it can tell, else what the recovery met.
inline QvSmartPtr<QvDbDatabase> openOrRecoverDrawing(QvDbHostAppServices& host, const QvString& path,
                                                     bool allowCodePageConversion, int shareMode,
                                                     RecoveryReport& report)
{
  try {
    return host.openDrawingFile(path, allowCodePageConversion, false, shareMode, QvString());
  } catch (const QvError& error) {
    if (isRefusalOfTheFile(error))
      throw;
    QvSmartPtr<QvDbDatabase> recovered = host.recoverFile(path, shareMode, &report, QvString());
    report.recovered = true;
    return recovered;
  }
}
