#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbAuditMessages.h"
#include "database/core/QvDbEntity.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbStandardNames.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"
#include "database/tables/QvDbTextStyleTable.h"
#include "database/variables/QvDimensionInfo.h"

namespace {

constexpr int kMessageSetToInteger = 194;

// An audited range and its repair value in an imperial and a metric drawing.
template <class T>
struct RangeRow
{
  const char16_t* label;
  T QvDimensionInfo::*value;
  int minimum;
  int maximum;
  T imperialRepair;
  T metricRepair;
};

using D = QvDimensionInfo;

// In the order the audit checks them: the 16-bit variables, then the bytes, which
// cannot fall below their lower bound.
const RangeRow<std::int16_t> kShortRows[] = {
    {u"Dimadec", &D::DIMADEC, -1, 8, 0, 0},   {u"Dimaltd", &D::DIMALTD, 0, 8, 2, 3},
    {u"Dimalttd", &D::DIMALTTD, 0, 8, 2, 3},  {u"Dimaltu", &D::DIMALTU, 1, 8, 2, 2},
    {u"Dimatfit", &D::DIMATFIT, 0, 3, 3, 3},  {u"Dimaunit", &D::DIMAUNIT, 0, 4, 0, 0},
    {u"Dimazin", &D::DIMAZIN, 0, 3, 0, 0},    {u"Dimdec", &D::DIMDEC, 0, 8, 4, 2},
    {u"Dimfrac", &D::DIMFRAC, 0, 2, 0, 0},    {u"Dimjust", &D::DIMJUST, 0, 4, 0, 0},
    {u"Dimlunit", &D::DIMLUNIT, 1, 6, 2, 2},  {u"Dimtad", &D::DIMTAD, 0, 3, 0, 1},
    {u"Dimtdec", &D::DIMTDEC, 0, 8, 4, 2},    {u"Dimtmove", &D::DIMTMOVE, 0, 2, 0, 0},
};
const RangeRow<std::uint8_t> kByteRows[] = {
    {u"Dimtolj", &D::DIMTOLJ, 0, 2, 1, 0},   {u"Dimalttz", &D::DIMALTTZ, 0, 15, 0, 0},
    {u"Dimaltz", &D::DIMALTZ, 0, 15, 0, 0},  {u"Dimtzin", &D::DIMTZIN, 0, 15, 0, 8},
    {u"Dimzin", &D::DIMZIN, 0, 15, 0, 8},
};

const struct
{
  const char16_t* label;
  QvCmColor QvDimensionInfo::*value;
} kColourRows[] = {
    {u"dimclrd", &D::DIMCLRD},
    {u"dimclre", &D::DIMCLRE},
    {u"dimclrt", &D::DIMCLRT},
};

const struct
{
  const char16_t* label;
  QvDbObjectId QvDimensionInfo::*value;
} kArrowRows[] = {
    {u"Dimblk", &D::DIMBLK},
    {u"Dimblk1", &D::DIMBLK1},
    {u"Dimblk2", &D::DIMBLK2},
    {u"Dimldrblk", &D::DIMLDRBLK},
};

// Whether the id opens (erased objects excluded) to a record of the class that the
// table of the id holds.
template <class Record>
bool isRecordOfTable(const QvDbObjectId& id, const QvDbObjectId& tableId)
{
  if (!Record::cast(id.fetchObject(kForRead).get()))
    return false;
  const QvSmartPtr<QvDbSymbolTable> table = QvDbSymbolTable::cast(tableId.fetchObject(kForRead).get());
  return table && table->hasId(id);
}

// The findings of one block, reported under its owner as they are found.
class VariableAudit
{
public:
  VariableAudit(QvDbAuditInfo* info, QvDbDatabase* database, const QvDbObject* owner)
      : info(info), database(database), owner(owner), repair(info->repairsErrors()),
        metric(database && database->databaseImpl()->header().MEASUREMENT == 1)
  {
  }

  QvString message(int code) const { return auditMessage(database, code); }
  // The variable as the finding names it: the label alone under a record, a system
  // variable under the header.
  QvString variable(const char16_t* label, bool asSystemVariable = false) const
  {
    return auditMessage(database, owner && !asSystemVariable ? kMessageText : kMessageSystemVariable, label);
  }
  void print(const QvString& value, const QvString& validation, const QvString& defaultText) const
  {
    if (owner)
      info->printError(owner, value, validation, defaultText);
    else
      info->printError(message(kMessageDatabaseHeader), value, validation, defaultText);
  }
  void report(const QvString& value, const QvString& validation, const QvString& defaultText)
  {
    ++findings;
    print(value, validation, defaultText);
  }

  template <class T, std::size_t N>
  void checkRanges(QvDimensionInfo& dims, const RangeRow<T> (&rows)[N])
  {
    for (const RangeRow<T>& row : rows) {
      T& value = dims.*row.value;
      if (int(value) >= row.minimum && int(value) <= row.maximum)
        continue;
      const T repaired = metric ? row.metricRepair : row.imperialRepair;
      report(variable(row.label), auditMessage(database, kMessageNotInRange, row.minimum, row.maximum),
             auditMessage(database, kMessageSetToInteger, int(repaired)));
      if (repair)
        value = repaired;
    }
  }

  QvDbAuditInfo* info;
  QvDbDatabase* database;
  const QvDbObject* owner;
  bool repair;
  bool metric;
  std::int32_t findings = 0;
};

}

void QvDimensionInfo::auditVariables(QvDbAuditInfo* info, QvDbDatabase* database, const QvDbObject* owningRecord)
{
  VariableAudit audit(info, database, owningRecord);
  const QvDbHostAppServices* services = database ? database->hostServices() : nullptr;
  // The colour check counts its own findings; this line only names the variable.
  for (const auto& row : kColourRows) {
    if (!QvDbEntityImpl::auditColor(this->*row.value, info, services))
      audit.print(audit.variable(row.label), QvString(), QvString());
  }
  audit.checkRanges(*this, kShortRows);
  audit.checkRanges(*this, kByteRows);
  const QvDbObjectId blockTableId = database ? database->blockTableId() : QvDbObjectId();
  for (const auto& row : kArrowRows) {
    QvDbObjectId& block = this->*row.value;
    if (block.isNullId() || isRecordOfTable<QvDbBlockTableRecord>(block, blockTableId))
      continue;
    audit.report(audit.variable(row.label, true), audit.message(kMessageInvalid), audit.message(kMessageSetToNull));
    if (audit.repair)
      block = QvDbObjectId();
  }
  const QvDbObjectId textStyleTableId = database ? database->textStyleTableId() : QvDbObjectId();
  if (!isRecordOfTable<QvDbTextStyleTableRecord>(DIMTXSTY, textStyleTableId)) {
    audit.report(audit.variable(u"Dimtxsty", true), audit.message(kMessageInvalid), kStandardName);
    if (audit.repair)
      DIMTXSTY = symbolTableRecordId(textStyleTableId, kStandardName);
  }
  if (audit.findings > 0) {
    info->addErrorsFound(audit.findings);
    if (audit.repair)
      info->addErrorsFixed(audit.findings);
  }
}
