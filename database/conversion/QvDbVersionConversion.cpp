#include "database/conversion/QvDbVersionConversion.h"

#include "database/conversion/QvDbConversionMeter.h"
#include "database/conversion/QvDbHeaderRoundTrip.h"
#include "database/core/QvDbXrecord.h"
#include "database/core/QvRoundTripXrecord.h"
#include "database/dictionaries/QvDbPlaceHolder.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvSymbolNames.h"
#include "entities/QvDbPolyline.h"
#include "entities/hatch/QvDbHatch.h"
#include "objects/aux/QvDbSummaryInfo.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/host/QvDwgVersion.h"
#include "database/tables/QvDbSymbolTable.h"
#include "entities/QvRoundTripAfterLoad.h"
#include "runtime/QvDbSystemServices.h"
#include "runtime/QvRuntime.h"
#include "views/QvDbLayout.h"

namespace {

constexpr int kCurrentVersion = kDwgVersionAC1021;
constexpr int kCurrentMaintenance = 1;

// The maintenance version a conversion down leaves: 2000 and R14 have theirs.
int maintenanceVersionOf(int version)
{
  if (version == kDwgVersionAC1015)
    return 6;
  return version == kDwgVersionAC1014 ? 9 : 0;
}

// The nine tables in the order conversions take them.
constexpr QvDbObjectId QvDbDatabaseImpl::*kTables[] = {
    &QvDbDatabaseImpl::blockTableId,    &QvDbDatabaseImpl::layerTableId,  &QvDbDatabaseImpl::textStyleTableId,
    &QvDbDatabaseImpl::linetypeTableId, &QvDbDatabaseImpl::viewTableId,   &QvDbDatabaseImpl::ucsTableId,
    &QvDbDatabaseImpl::viewportTableId, &QvDbDatabaseImpl::regAppTableId, &QvDbDatabaseImpl::dimStyleTableId,
};


using Database = QvDbDatabase;
using DictionaryGetter = QvDbObjectId (QvDbDatabase::*)(bool) const;
constexpr int kLongestOldName = 31;

QvSmartPtr<QvDbDictionary> openNamedObjects(Database* database)
{
  return QvSmartPtr<QvDbDictionary>(database->namedObjectsDictionaryId().openObjectOrThrow(kForWrite).get());
}

// A dictionary the older release does not know: erased when there is one, not made.
void eraseDictionary(Database* database, DictionaryGetter getter)
{
  if (const QvSmartPtr<QvDbObject> dictionary = (database->*getter)(false).fetchObject(kForWrite))
    dictionary->setErased(true);
}

// The ids of external-reference blocks that records with names too long for the older
// release depend on, their stubs marked with kStubLongXrefName while listed. The marks go
// however the conversion ends.
class XrefMarks
{
public:
  XrefMarks() = default;
  XrefMarks(const XrefMarks&) = delete;
  XrefMarks& operator=(const XrefMarks&) = delete;
  ~XrefMarks() { clear(); }

  void markLongNamesOf(const QvDbSymbolTable* table)
  {
    for (const QvSmartPtr<QvDbSymbolTableIterator> it = table->makeIterator(); !it->done(); it->step()) {
      const QvSmartPtr<QvDbSymbolTableRecord> record = it->getRecord(kForRead);
      if (!record->isDependent() || SymbolNameCursor(record->getName()).charCount() <= kLongestOldName)
        continue;
      const QvDbObjectId block = record->xrefBlockId();
      if (block.isNullId() || (block.stub()->flags & kStubLongXrefName))
        continue;
      block.stub()->flags |= kStubLongXrefName;
      m_ids.push_back(block);
    }
  }
  void clear()
  {
    for (const QvDbObjectId& id : m_ids)
      id.stub()->flags &= ~std::uint32_t(kStubLongXrefName);
    m_ids.clear();
  }

private:
  std::vector<QvDbObjectId> m_ids;
};

// R13 to R14 with round-trip data kept, read from a DXF file: the layouts go, with the
// blocks they own other than the two spaces; the layout objects stay.
void dropLayouts(Database* database)
{
  const QvSmartPtr<QvDbObject> object = database->layoutDictionaryId(false).fetchObject(kForWrite);
  if (!object)
    return;
  const QvSmartPtr<QvDbDictionary> layouts(object.get());
  const QvDbObjectId modelSpace = database->modelSpaceRecordId();
  const QvDbObjectId paperSpace = database->paperSpaceRecordId();
  std::vector<QvDbObjectId> entries;
  for (const QvSmartPtr<QvDbDictionaryIterator> it = layouts->makeIterator(); !it->done(); it->next())
    entries.push_back(it->objectId());
  for (const QvDbObjectId& id : entries) {
    const QvSmartPtr<QvDbLayout> layout(id.openObjectOrThrow(kForRead, true).get());
    const QvDbObjectId block = layout->ownedBlockId();
    if (block != modelSpace && block != paperSpace)
      block.openObjectOrThrow(kForWrite)->setErased(true);
    layouts->dropEntryById(id);
  }
}

// The hook of an object for the older release, then those of what it holds, each opened
// for write in its owner's order: a dictionary's live entries (after R12), a table's live
// records, a block's live entities unless it is an external reference. Each hook is a
// step of the conversion meter.
void writeRoundTripTree(QvDbDatabaseImpl* data, QvDbObject* object, int flag, int version)
{
  if (QvDbDictionary::cast(object) && version <= kDwgVersionAC1009)
    return;
  // An entity may hand its identity to its replacement here: only containers are looked
  // at afterwards.
  object->objectImpl()->writeRoundTripData(object, flag, version);
  data->stepConversionMeter();
  std::vector<QvDbObjectId> owned;
  if (const auto dictionary = QvDbDictionary::cast(object)) {
    for (const QvSmartPtr<QvDbDictionaryIterator> it = dictionary->makeIterator(true); !it->done(); it->next())
      owned.push_back(it->objectId());
  } else if (const auto table = QvDbSymbolTable::cast(object)) {
    for (const QvSmartPtr<QvDbSymbolTableIterator> it = table->makeIterator(); !it->done(); it->step())
      owned.push_back(it->getRecordId());
  } else if (const auto block = QvDbBlockTableRecord::cast(object)) {
    if (!block->isFromExternalReference())
      for (const QvSmartPtr<QvDbObjectIterator> it = block->makeEntityIterator(); !it->done(); it->step())
        owned.push_back(it->objectId());
  }
  // Entities replaced for the older release leave the lists as they were walked.
  for (const QvDbObjectId& id : owned)
    if (const QvSmartPtr<QvDbObject> child = id.fetchObject(kForWrite))
      writeRoundTripTree(data, child.get(), flag, version);
}

// Prepares the current form for an older release: dictionaries the release lacks, the
// header stores, the drawing properties, then the hooks of the named objects and of the
// nine tables with what they hold.
void convertDown(QvDbDatabase* drawing, int flag, int targetVersion)
{
  QvDbDatabaseImpl* data = drawing->databaseImpl();
  const bool keep = roundTripKept(drawing);
  if (targetVersion <= kDwgVersionAC1015 && !keep) {
    for (const DictionaryGetter getter : {&QvDbDatabase::colorDictionaryId, &QvDbDatabase::materialDictionaryId,
                                          &QvDbDatabase::tableStyleDictionaryId, &QvDbDatabase::visualStyleDictionaryId})
      eraseDictionary(drawing, getter);
  }
  XrefMarks marks;
  if (targetVersion >= kDwgVersionAC1010 && targetVersion <= kDwgVersionAC1014) {
    if (!keep) {
      for (const DictionaryGetter getter :
           {&QvDbDatabase::layoutDictionaryId, &QvDbDatabase::plotSettingsDictionaryId,
            &QvDbDatabase::colorDictionaryId, &QvDbDatabase::materialDictionaryId,
            &QvDbDatabase::plotStyleNameDictionaryId})
        eraseDictionary(drawing, getter);
    } else if (flag != 0) {
      dropLayouts(drawing);
    }
    if (flag != 0)
      eraseDictionary(drawing, &QvDbDatabase::plotStyleNameDictionaryId);
    if (keep && (flag == 0 || (flag == 1 && targetVersion > kDwgVersionAC1012)))
      writeHeaderRoundTripR14(drawing);
  }
  if (targetVersion <= kDwgVersionAC1014) {
    for (QvDbObjectId QvDbDatabaseImpl::*table : kTables) {
      const QvSmartPtr<QvDbSymbolTable> symbols((data->*table).openObjectOrThrow(kForRead).get());
      marks.markLongNamesOf(symbols.get());
    }
  }
  if (keep && targetVersion <= kDwgVersionAC1018)
    writeHeaderRoundTripR15(drawing);
  if (targetVersion >= kDwgVersionAC1010 && targetVersion <= kDwgVersionAC1015)
    writeDwgPropsXrecord(drawing);
  const QvSmartPtr<QvDbDictionary> named = openNamedObjects(drawing);
  writeRoundTripTree(data, named.get(), flag, targetVersion);
  for (QvDbObjectId QvDbDatabaseImpl::*table : kTables) {
    const QvSmartPtr<QvDbSymbolTable> symbols((data->*table).openObjectOrThrow(kForWrite).get());
    writeRoundTripTree(data, symbols.get(), flag, targetVersion);
  }
}

// The classes the older release expects in the drawing's class list.
void registerClassesForVersion(QvDbDatabase* database, int targetVersion)
{
  if (targetVersion <= kDwgVersionAC1009)
    return;
  const bool keep = roundTripKept(database);
  std::vector<QvRxClass*> classes;
  const auto add = [&](std::initializer_list<QvRxClass*> more) { classes.insert(classes.end(), more); };
  if (targetVersion <= kDwgVersionAC1012) {
    add({QvDbXrecord::classDescriptor()});
    if (keep)
      add({QvDbPolyline::classDescriptor(), QvDbHatch::classDescriptor(), QvDbPlaceHolder::classDescriptor(),
           QvDbLayout::classDescriptor()});
  } else if (targetVersion <= kDwgVersionAC1014) {
    add({QvDbXrecord::classDescriptor(), QvDbPolyline::classDescriptor(), QvDbHatch::classDescriptor()});
    if (keep)
      add({QvDbPlaceHolder::classDescriptor(), QvDbLayout::classDescriptor()});
  } else if (targetVersion <= kDwgVersionAC1015) {
    add({QvDbPlaceHolder::classDescriptor(), QvDbLayout::classDescriptor()});
  }
  for (QvRxClass* drawingClass : classes)
    database->registerDrawingClass(drawingClass, false);
  if (openNamedObjects(database)->hasEntryNamed(u"ACAD_VBA"))
    if (const QvSmartPtr<QvRxClass> project(kQvNoCheck, classDictionary()->itemByName(u"AcDbVbaProject").get()); project)
      database->registerDrawingClass(project.get(), false);
}

} // namespace

void QvDbDatabaseImpl::startConversionMeter()
{
  m_conversionMeter->setDatabase(this);
  m_conversionMeter->start();
}

void QvDbDatabaseImpl::stepConversionMeter()
{
  m_conversionMeter->step();
}

void QvDbDatabaseImpl::stopConversionMeter()
{
  m_conversionMeter->stop();
}

bool QvDbDatabaseImpl::isConverting() const
{
  return m_conversionMeter->isRunning();
}

void QvDbDatabaseImpl::convertUp(int flag, int sourceVersion)
{
  QvDbDatabase* drawing = database();
  if (sourceVersion <= kDwgVersionAC1014)
    upgradeHeaderFromR14Data(drawing);
  if (sourceVersion <= kDwgVersionAC1015)
    upgradeHeaderFromR15Data(drawing);
  ensureLayoutsAfterLoad(drawing);
  // Objects still in the file take theirs as the loader reads them.
  if (filerController())
    return;
  const QvSmartPtr<QvDbDictionary> named(namedObjectsDictionaryId.openObjectOrThrow(kForWrite).get());
  named->objectImpl()->readRoundTripData(named.get(), flag, sourceVersion);
  for (QvDbObjectId QvDbDatabaseImpl::*table : kTables) {
    const QvSmartPtr<QvDbSymbolTable> symbols((this->*table).openObjectOrThrow(kForWrite).get());
    symbols->objectImpl()->readRoundTripData(symbols.get(), flag, sourceVersion);
  }
  readRoundTripDataAfterLoad(drawing, sourceVersion, flag == 1);
}

void QvDbDatabaseImpl::recodeSymbolTables()
{
  const int systemCodePage = databaseSystemServices()->systemCodePage();
  const int drawingCodePage = header().DWGCODEPAGE;
  if (drawingCodePage == systemCodePage)
    return;
  for (QvDbObjectId QvDbDatabaseImpl::*table : kTables) {
    const QvSmartPtr<QvDbSymbolTable> symbols((this->*table).openObjectOrThrow(kForWrite).get());
    symbols->tableImpl()->recodeRecordNames(systemCodePage, drawingCodePage);
  }
}

void convertDatabaseVersion(QvDbDatabase* database, int flag)
{
  convertDatabaseVersion(database, kCurrentVersion, flag);
}

void convertDatabaseVersion(QvDbDatabase* database, int targetVersion, int flag)
{
  QvDbDatabaseImpl* data = database->databaseImpl();
  const int version = database->fileVersion();
  if (version == targetVersion)
    return;
  data->startConversionMeter();
  struct MeterStop
  {
    QvDbDatabaseImpl* data;
    ~MeterStop() { data->stopConversionMeter(); }
  } meterStop{data};
  if (targetVersion == kCurrentVersion || version != kCurrentVersion)
    data->convertUp(flag, version);
  if (targetVersion == kCurrentVersion) {
    database->setFileVersion(kCurrentVersion);
    data->databaseMaintenanceVersion = kCurrentMaintenance;
    return;
  }
  convertDown(database, flag, targetVersion);
  registerClassesForVersion(database, targetVersion);
  database->setFileVersion(targetVersion);
  data->databaseMaintenanceVersion = maintenanceVersionOf(targetVersion);
}

bool databaseStateFlag(const QvDbDatabase* database)
{
  return database->databaseImpl()->isConverting();
}

