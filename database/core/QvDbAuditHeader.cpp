#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbAuditMessages.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbStandardNames.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbDimStyleTableRecord.h"
#include "database/tables/QvDbLayerTableRecord.h"
#include "database/tables/QvDbLinetypeTable.h"
#include "database/tables/QvDbTextStyleTable.h"
#include "database/tables/QvDbUCSTable.h"
#include "objects/styles/QvDbMlineStyle.h"
#include "views/QvDbLayout.h"

#include <cmath>

namespace {

constexpr int kMessageDictionaryName = 148;
constexpr int kMessageLayoutId = 167;
constexpr int kMessageLayoutWithoutBlock = 168;
constexpr int kMessageLayoutNotPointedBack = 169;
constexpr int kMessageObjectId = 172;
constexpr int kMessageNotTextStyle = 173;
constexpr int kMessageNotInTable = 174;
constexpr int kMessageShapeFile = 175;
constexpr int kMessageNegative = 180;
constexpr int kMessageSetToInteger = 194;
constexpr int kMessageInvalidClass = 435;

constexpr double kPositiveFloor = 1e-10;
constexpr double kDimlfacZeroBand = 1e-7;

// The findings of one header audit, counted and reported as they are found.
class HeaderAudit
{
public:
  HeaderAudit(QvDbDatabase* database, QvDbAuditInfo* info)
      : database(database), data(database->databaseImpl()), header(data->header()), info(info),
        repair(info->repairsErrors())
  {
  }

  QvString message(int code) const { return auditMessage(database, code); }
  // A header variable's finding: under "Database header", the variable by its name.
  void reportVariable(const char16_t* displayName, const QvString& validation, const QvString& defaultText)
  {
    report(message(kMessageDatabaseHeader), auditMessage(database, kMessageSystemVariable, displayName), validation,
           defaultText);
  }
  void report(const QvString& name, const QvString& value, const QvString& validation, const QvString& defaultText)
  {
    ++findings;
    info->printError(name, value, validation, defaultText);
  }

  void checkReferences();
  void checkRanges();
  void checkDimlfac();
  void checkLayoutDictionary();
  void checkVariableDictionary();

  QvDbDatabase* database;
  QvDbDatabaseImpl* data;
  QvDbHeaderVariables& header;
  QvDbAuditInfo* info;
  bool repair;
  std::int32_t findings = 0;

private:
  void checkTextStyle();
  void checkMlineStyle();
  void checkPlotStyle();
};

// A dictionary of the database opened in the mode; null when the id opens to none.
QvSmartPtr<QvDbDictionary> openDictionary(const QvDbObjectId& id, int mode)
{
  return QvDbDictionary::cast(id.fetchObject(mode).get());
}

// Whether the id opens (erased objects excluded) to an object of the class that the table
// holds.
bool isRecordOfTable(const QvDbObjectId& id, const QvRxClass* recordClass, const QvDbObjectId& tableId)
{
  const QvSmartPtr<QvDbObject> record = id.fetchObject(kForRead);
  if (!record || !recordClass || !record->classOf()->inheritsFrom(recordClass))
    return false;
  const QvSmartPtr<QvDbSymbolTable> table(tableId.openObjectOrThrow(kForRead));
  return table->hasId(id);
}

// A standard record: the database's cached id while it is live, else the table's record
// of the name.
QvDbObjectId standardRecordId(const QvDbObjectId& cached, const QvDbObjectId& tableId, const QvString& name)
{
  return cached.isNullId() || cached.wasErased() ? symbolTableRecordId(tableId, name) : cached;
}

// The header references that name a record of a table.
struct ReferenceRow
{
  const char16_t* displayName;
  QvDbObjectId& (*value)(QvDbDatabaseImpl&);
  QvRxClass* (*recordClass)();
  QvDbObjectId QvDbDatabaseImpl::*table;
  // The repair of a reference that may be null (the UCS ones) is the null id; the others
  // take a standard record, whose name is the default text.
  bool nullAllowed;
  QvDbObjectId (*standard)(QvDbDatabase*, QvString& name);
};

QvDbObjectId layerZero(QvDbDatabase* database, QvString& name)
{
  name = kLayerZeroName;
  return layerZeroRecordId(database);
}

QvDbObjectId byLayerLinetype(QvDbDatabase* database, QvString& name)
{
  name = kLinetypeByLayerName;
  return byLayerLinetypeId(database);
}

QvDbObjectId standardDimStyle(QvDbDatabase* database, QvString& name)
{
  const QvDbDatabaseImpl* data = database->databaseImpl();
  name = dimStyleStandardName(data->header().MEASUREMENT);
  return standardRecordId(data->standardDimStyleId, data->dimStyleTableId, name);
}

const ReferenceRow kReferenceRows[] = {
    {u"UCSBASE", [](QvDbDatabaseImpl& d) -> QvDbObjectId& { return d.header().UCSBASE; },
     &QvDbUCSTableRecord::classDescriptor, &QvDbDatabaseImpl::ucsTableId, true, nullptr},
    {u"UCSNAME", [](QvDbDatabaseImpl& d) -> QvDbObjectId& { return d.header().UCSNAME; },
     &QvDbUCSTableRecord::classDescriptor, &QvDbDatabaseImpl::ucsTableId, true, nullptr},
    {u"PUCSNAME", [](QvDbDatabaseImpl& d) -> QvDbObjectId& { return d.header().PUCSNAME; },
     &QvDbUCSTableRecord::classDescriptor, &QvDbDatabaseImpl::ucsTableId, true, nullptr},
    {u"PUCSBASE", [](QvDbDatabaseImpl& d) -> QvDbObjectId& { return d.header().PUCSBASE; },
     &QvDbUCSTableRecord::classDescriptor, &QvDbDatabaseImpl::ucsTableId, true, nullptr},
    {u"CurUcsOrthoRefId", [](QvDbDatabaseImpl& d) -> QvDbObjectId& { return d.ucsOrthoRefId; },
     &QvDbUCSTableRecord::classDescriptor, &QvDbDatabaseImpl::ucsTableId, true, nullptr},
    {u"CurPUcsOrthoRefId", [](QvDbDatabaseImpl& d) -> QvDbObjectId& { return d.paperUcsOrthoRefId; },
     &QvDbUCSTableRecord::classDescriptor, &QvDbDatabaseImpl::ucsTableId, true, nullptr},
    {u"CLAYER", [](QvDbDatabaseImpl& d) -> QvDbObjectId& { return d.header().CLAYER; },
     &QvDbLayerTableRecord::classDescriptor, &QvDbDatabaseImpl::layerTableId, false, &layerZero},
    {u"CELTYPE", [](QvDbDatabaseImpl& d) -> QvDbObjectId& { return d.header().CELTYPE; },
     &QvDbLinetypeTableRecord::classDescriptor, &QvDbDatabaseImpl::linetypeTableId, false, &byLayerLinetype},
    {u"DIMSTYLE", [](QvDbDatabaseImpl& d) -> QvDbObjectId& { return d.header().DIMSTYLE; },
     &QvDbDimStyleTableRecord::classDescriptor, &QvDbDatabaseImpl::dimStyleTableId, false, &standardDimStyle},
};

void HeaderAudit::checkReferences()
{
  for (const ReferenceRow& row : kReferenceRows) {
    QvDbObjectId& value = row.value(*data);
    if (value.isNullId() ? row.nullAllowed : isRecordOfTable(value, row.recordClass(), data->*row.table))
      continue;
    QvString defaultText = message(kMessageSetToNull);
    const QvDbObjectId repaired = row.standard ? row.standard(database, defaultText) : QvDbObjectId();
    reportVariable(row.displayName, message(kMessageInvalid), defaultText);
    if (repair)
      value = repaired;
  }
  checkTextStyle();
  checkMlineStyle();
  checkPlotStyle();
}

void HeaderAudit::checkTextStyle()
{
  const QvDbObjectId id = header.TEXTSTYLE;
  const QvSmartPtr<QvDbObject> object = id.fetchObject(kForRead);
  const QvSmartPtr<QvDbTextStyleTableRecord> style = QvDbTextStyleTableRecord::cast(object.get());
  int failure = 0;
  if (!object)
    failure = kMessageObjectId;
  else if (!style)
    failure = kMessageNotTextStyle;
  else if (!QvSmartPtr<QvDbSymbolTable>(data->textStyleTableId.openObjectOrThrow(kForRead))->hasId(id))
    failure = kMessageNotInTable;
  else if (style->holdsShapeFile())
    failure = kMessageShapeFile;
  if (failure == 0)
    return;
  reportVariable(u"TEXTSTYLE", message(failure), kStandardName);
  if (repair)
    header.TEXTSTYLE = standardRecordId(data->standardTextStyleId, data->textStyleTableId, kStandardName);
}

void HeaderAudit::checkMlineStyle()
{
  const QvDbObjectId id = header.CMLSTYLE;
  const QvSmartPtr<QvDbDictionary> styles = openDictionary(database->mlineStyleDictionaryId(false), kForRead);
  if (id.fetchObject(kForRead) && styles && styles->hasEntryId(id))
    return;
  reportVariable(u"CMLSTYLE", message(kMessageInvalid), kStandardName);
  if (!repair)
    return;
  const QvSmartPtr<QvDbDictionary> writable(database->mlineStyleDictionaryId(true).openObjectOrThrow(kForWrite));
  QvDbObjectId standard = writable->findEntryId(kStandardName);
  if (standard.isNullId()) {
    const QvSmartPtr<QvDbMlineStyle> made = makeStandardMlineStyle(byLayerLinetypeId(database));
    standard = writable->putEntry(kStandardName, made.get());
  }
  header.CMLSTYLE = standard;
}

void HeaderAudit::checkPlotStyle()
{
  constexpr std::int32_t kPlotStyleById = 3;
  if (header.CEPSNTYPE != kPlotStyleById)
    return;
  const QvSmartPtr<QvDbDictionary> styles = openDictionary(database->plotStyleNameDictionaryId(false), kForRead);
  if (!header.CEPSNID.isNullId() && styles && styles->hasEntryId(header.CEPSNID))
    return;
  reportVariable(u"PlotStyleNameId", message(kMessageInvalid), u"ByLayer");
  if (repair) {
    header.CEPSNTYPE = 0;
    header.CEPSNID = QvDbObjectId();
  }
}

// The range variables: reals that must be above zero (or not negative), integers that
// must lie in a range. A value that is not a number fails every real row.
struct RealRow
{
  const char16_t* displayName;
  double QvDbHeaderVariables::*value;
  bool mustBePositive;
  double repairValue;
};

const RealRow kRealRows[] = {
    {u"LTSCALE", &QvDbHeaderVariables::LTSCALE, true, 1.0},
    {u"TEXTSIZE", &QvDbHeaderVariables::TEXTSIZE, true, 0.2},
    {u"CELTSCALE", &QvDbHeaderVariables::CELTSCALE, true, 1.0},
    {u"CMLSCALE", &QvDbHeaderVariables::CMLSCALE, true, 1.0},
    {u"TRACEWID", &QvDbHeaderVariables::TRACEWID, false, 0.05},
    {u"FILLETRAD", &QvDbHeaderVariables::FILLETRAD, false, 0.5},
    {u"PSVPSCALE", &QvDbHeaderVariables::PSVPSCALE, false, 0.0},
    {u"CHAMFERA", &QvDbHeaderVariables::CHAMFERA, false, 0.5},
    {u"CHAMFERB", &QvDbHeaderVariables::CHAMFERB, false, 0.5},
    {u"CHAMFERC", &QvDbHeaderVariables::CHAMFERC, false, 1.0},
};

struct IntegerRow
{
  const char16_t* displayName;
  std::int16_t QvDbHeaderVariables::*value;
  std::int16_t minimum;
  std::int16_t maximum;
  std::int16_t repairValue;
};

const IntegerRow kIntegerRows[] = {
    {u"LUNITS", &QvDbHeaderVariables::LUNITS, 1, 5, 2},
    {u"ATTMODE", &QvDbHeaderVariables::ATTMODE, 0, 2, 1},
    {u"LUPREC", &QvDbHeaderVariables::LUPREC, 0, 8, 4},
    {u"AUNITS", &QvDbHeaderVariables::AUNITS, 0, 4, 0},
    {u"AUPREC", &QvDbHeaderVariables::AUPREC, 0, 8, 0},
    {u"SPLINETYPE", &QvDbHeaderVariables::SPLINETYPE, 5, 6, 6},
    {u"SHADEDGE", &QvDbHeaderVariables::SHADEDGE, 0, 3, 3},
};

void HeaderAudit::checkRanges()
{
  for (const RealRow& row : kRealRows) {
    double& value = header.*row.value;
    if (row.mustBePositive ? value > kPositiveFloor : value >= 0.0)
      continue;
    reportVariable(row.displayName, message(row.mustBePositive ? kMessageNotPositive : kMessageNegative),
                   auditMessage(database, kMessageSetToReal, row.repairValue));
    if (repair)
      value = row.repairValue;
  }
  for (const IntegerRow& row : kIntegerRows) {
    std::int16_t& value = header.*row.value;
    if (value >= row.minimum && value <= row.maximum)
      continue;
    reportVariable(row.displayName, auditMessage(database, kMessageNotInRange, int(row.minimum), int(row.maximum)),
                   auditMessage(database, kMessageSetToInteger, int(row.repairValue)));
    if (repair)
      value = row.repairValue;
  }
}

void HeaderAudit::checkDimlfac()
{
  double& value = data->DIMLFAC;
  if (std::fabs(value) > kDimlfacZeroBand)
    return;
  reportVariable(u"Dimlfac", message(kMessageNotPositive), auditMessage(database, kMessageSetToReal, 1.0));
  if (repair)
    value = 1.0;
}

void HeaderAudit::checkLayoutDictionary()
{
  const QvSmartPtr<QvDbDictionary> layouts =
      openDictionary(database->layoutDictionaryId(false), repair ? kForWrite : kForRead);
  if (!layouts)
    return;
  const QvString name = auditMessage(database, kMessageDictionaryName, kLayoutDictionaryKey);
  const QvString invalid = message(kMessageInvalid);
  // Removing an entry leaves a hole in the list: the walk keeps its places.
  const QvArray<QvDbDictItem> entries = layouts->entries();
  for (const QvDbDictItem& entry : entries) {
    if (entry.id.isNullId())
      continue;
    const QvSmartPtr<QvDbObject> object = entry.id.fetchObject(kForRead);
    const QvSmartPtr<QvDbLayout> layout = QvDbLayout::cast(object.get());
    if (!layout) {
      report(name, auditMessage(database, kMessageLayoutId, auditIdText(entry.id).text()), invalid,
             message(kMessageRemoved));
      if (repair)
        layouts->removeId(entry.id);
      continue;
    }
    const QvDbObjectId blockId = layout->ownedBlockId();
    const QvSmartPtr<QvDbBlockTableRecord> block = QvDbBlockTableRecord::cast(blockId.fetchObject(kForRead).get());
    if (!block) {
      report(name, auditMessage(database, kMessageLayoutWithoutBlock, auditIdText(entry.id).text()), invalid,
             message(kMessageRemoved));
      if (repair)
        layouts->removeId(entry.id);
      continue;
    }
    const QvDbObjectId named = block->linkedLayoutId();
    if (named == entry.id)
      continue;
    // Another layout of this dictionary holds the block: this one goes. Otherwise the
    // block is pointed back at this layout.
    const bool heldByOther = !named.isNullId() && layouts->hasEntryId(named) &&
                             QvDbLayout::cast(named.fetchObject(kForRead).get()) != nullptr;
    const QvString finding =
        auditMessage(database, kMessageLayoutNotPointedBack, auditIdText(entry.id).text(), auditIdText(blockId).text());
    report(name, finding, invalid, message(heldByOther ? kMessageRemoved : kMessageRepaired));
    if (!repair)
      continue;
    if (heldByOther)
      layouts->removeId(entry.id);
    else
      QvSmartPtr<QvDbBlockTableRecord>(blockId.openObjectOrThrow(kForWrite))->setLinkedLayoutId(entry.id);
  }
}

void HeaderAudit::checkVariableDictionary()
{
  const QvSmartPtr<QvDbDictionary> named = openDictionary(data->namedObjectsDictionaryId, kForRead);
  const QvDbObjectId id = named ? named->findEntryId(kVariableDictionaryKey) : QvDbObjectId();
  if (id.isNullId())
    return;
  const QvSmartPtr<QvDbObject> object = id.fetchObject(kForRead);
  if (object && QvDbDictionary::cast(object.get()))
    return;
  report(auditMessage(database, kMessageDictionaryName, kVariableDictionaryKey),
         auditMessage(database, kMessageInvalidClass, auditTextOfId(id).text()), message(kMessageInvalid),
         message(kMessageRemoved));
  if (repair)
    QvSmartPtr<QvDbDictionary>(data->namedObjectsDictionaryId.openObjectOrThrow(kForWrite))->dropEntryByName(
        kVariableDictionaryKey);
}

}

void QvDbDatabaseImpl::audit(QvDbAuditInfo* info)
{
  QvDbDatabase* owner = database();
  ensureDefaultRecords(info, true);
  HeaderAudit check(owner, info);
  check.checkReferences();
  check.checkRanges();
  auditVariables(info, owner, nullptr);
  check.checkDimlfac();
  check.checkLayoutDictionary();
  check.checkVariableDictionary();
  if (check.findings > 0) {
    info->addErrorsFound(check.findings);
    if (check.repair)
      info->addErrorsFixed(check.findings);
  }
}
