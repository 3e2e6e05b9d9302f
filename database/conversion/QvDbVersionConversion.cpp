#include "database/conversion/QvDbVersionConversion.h"

#include "database/conversion/QvDbConversionMeter.h"
#include "database/conversion/QvDbHeaderRoundTrip.h"
#include "database/core/QvDbXrecord.h"
#include "database/core/QvResBuf.h"
#include "database/core/QvRoundTripXrecord.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/dictionaries/QvDbPlaceHolder.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbStandardNames.h"
#include "database/host/QvDwgVersion.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"
#include "database/tables/QvDbVXTable.h"
#include "database/tables/QvDesignCenterData.h"
#include "database/tables/QvSymbolNames.h"
#include "entities/QvDbPolyline.h"
#include "entities/QvDbViewport.h"
#include "entities/QvRoundTripAfterLoad.h"
#include "entities/hatch/QvDbHatch.h"
#include "objects/aux/QvDbSummaryInfo.h"
#include "runtime/QvDbSystemServices.h"
#include "runtime/QvRuntime.h"
#include "views/QvDbLayout.h"

#include <algorithm>
#include <string>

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

QvSmartPtr<QvDbDictionary> namedObjectsForWrite(Database* database)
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

constexpr int kKeptOfLongEntryName = 26;

// Shortened names given out in one walk, each made unique among them: while a name is
// taken, the digits of a counter from 0 overwrite its last characters.
class ShortNames
{
public:
  explicit ShortNames(bool caseSensitive) : m_caseSensitive(caseSensitive) {}

  void reserve(const QvString& name) { m_taken.push_back(name); }
  QvString take(const QvString& name)
  {
    QvString candidate = name;
    const SymbolNameCursor cursor(name);
    for (int counter = 0; isTaken(candidate); ++counter)
      candidate = cursor.withTailReplaced(cursor.charCount(), QvString::fromUtf8(std::to_string(counter)));
    m_taken.push_back(candidate);
    return candidate;
  }

private:
  bool isTaken(const QvString& name) const
  {
    return std::any_of(m_taken.begin(), m_taken.end(), [&](const QvString& taken) {
      return m_caseSensitive ? taken == name : taken.compareNoCase(name) == 0;
    });
  }

  bool m_caseSensitive;
  std::vector<QvString> m_taken;
};

// Puts the full names that the older release had to shorten at the head of the object's
// round-trip xrecord: 102 "EXTNAMES", then per name 1 the short and 2 the full one.
void keepLongNames(QvDbObject* object, const std::vector<QvLongName>& names)
{
  const QvSmartPtr<QvDbXrecord> xrecord = object->extensionXrecord(kRoundTripXrecordKey, 1);
  const QvSmartPtr<QvResBuf> head = newResBufString(102, u"EXTNAMES");
  QvResBuf* last = head.get();
  for (const QvLongName& name : names) {
    last = last->setNext(newResBufString(1, name.shortName).get());
    last = last->setNext(newResBufString(2, name.fullName).get());
  }
  last->setNext(xrecord->dataChain().get());
  xrecord->setDataChain(head.get());
}

// Entry names as R14 and older take them: a long one cut to its first 26 characters,
// upper case, underscores for spaces, unique; DWG files that keep round-trip data keep
// the full names.
void shortenEntryNames(QvDbDictionary* dictionary, int flag)
{
  ShortNames given(true);
  std::vector<QvLongName> renamed;
  for (const QvSmartPtr<QvDbDictionaryIterator> it = dictionary->makeIterator(); !it->done(); it->next()) {
    const QvString fullName = it->name();
    const SymbolNameCursor cursor(fullName);
    QvString shortName = cursor.charCount() > kLongestOldName ? cursor.leftPart(kKeptOfLongEntryName) : fullName;
    for (int i = 0; i < shortName.length(); ++i) {
      const char16_t ch = shortName[i];
      if (ch >= u'a' && ch <= u'z')
        shortName.setAt(i, char16_t(ch - u'a' + u'A'));
      else if (ch == u' ')
        shortName.setAt(i, u'_');
    }
    shortName = given.take(shortName);
    if (shortName != fullName)
      renamed.push_back({shortName, fullName});
  }
  if (!renamed.empty() && flag == 0 && roundTripKept(dictionary->owningDatabase()))
    keepLongNames(dictionary, renamed);
  for (const QvLongName& name : renamed)
    dictionary->renameEntry(name.fullName, name.shortName);
}

// Record names longer than R14 and older hold are cut to 31 characters, unique in their
// table; a dependent record only when the conversion marked its external-reference block.
// DWG files that keep round-trip data keep the full name with the record.
void shortenRecordNames(QvDbSymbolTable* table, int flag)
{
  const bool keep = flag == 0 && roundTripKept(table->owningDatabase());
  std::vector<QvSmartPtr<QvDbSymbolTableRecord>> longOnes;
  ShortNames given(false);
  for (const QvSmartPtr<QvDbSymbolTableIterator> it = table->makeIterator(); !it->done(); it->step()) {
    QvSmartPtr<QvDbSymbolTableRecord> record = it->getRecord(kForWrite);
    const QvString name = record->getName();
    const bool marked = !record->isDependent() || (record->xrefBlockId().stub()->flags & kStubLongXrefName);
    if (SymbolNameCursor(name).charCount() > kLongestOldName && marked)
      longOnes.push_back(std::move(record));
    else
      given.reserve(name);
  }
  for (const QvSmartPtr<QvDbSymbolTableRecord>& record : longOnes) {
    const QvString fullName = record->getName();
    const QvString shortName = given.take(SymbolNameCursor(fullName).leftPart(kLongestOldName));
    if (keep)
      keepLongNames(record.get(), {{shortName, fullName}});
    record->recordImpl()->takeFullName(shortName);
  }
}

// Adds the block's edit flags to its extension dictionary ("AcDbBlockTableRecordData" /
// "Edit": 1070 0, block scaling, explodable) unless they are the defaults.
void saveEditFlags(QvDbBlockTableRecord* block)
{
  if (block->isExplodable() && block->scalingMode() == 0)
    return;
  block->ensureExtensionDictionary();
  const QvSmartPtr<QvDbDictionary> extension(block->extensionDictionaryId().openObjectOrThrow(kForWrite).get());
  QvSmartPtr<QvDbDictionary> data(kQvNoCheck, extension->openEntry(u"AcDbBlockTableRecordData", kForWrite).get());
  if (!data) {
    data = QvDbDictionary::makeObject();
    extension->putEntry(u"AcDbBlockTableRecordData", data.get());
  }
  QvSmartPtr<QvDbXrecord> edit(kQvNoCheck, data->openEntry(u"Edit", kForWrite).get());
  if (!edit) {
    edit = QvDbXrecord::makeObject();
    data->putEntry(u"Edit", edit.get());
  }
  edit->setDataChain(buildResBufChain({newResBufInt16(1070, 0), newResBufInt16(1070, block->scalingMode()),
                                       newResBufInt16(1070, block->isExplodable() ? 1 : 0)})
                         .get());
}

// Puts the block's insert units into its "ACAD" extended data: 1000 "DesignCenter Data",
// 1002 "{", 1070 1, 1070 units, 1002 "}"; an existing record of that name takes the units.
void saveInsertUnits(QvDbBlockTableRecord* block)
{
  const std::int16_t units = block->insertUnits();
  QvSmartPtr<QvResBuf> chain = block->getXData(u"ACAD");
  if (QvResBuf* value = designCenterUnitsItem(chain.get())) {
    value->setInt16(units);
  } else {
    const QvSmartPtr<QvResBuf> values =
        buildResBufChain({newResBufString(1000, kDesignCenterRecord), newResBufString(1002, u"{"),
                          newResBufInt16(1070, 1), newResBufInt16(1070, units), newResBufString(1002, u"}")});
    if (!chain)
      chain = newResBufString(1001, u"ACAD");
    QvResBuf::last(chain.get())->setNext(values.get());
  }
  block->setXData(chain.get());
}

// R13 and older dictionaries cannot store their hard-owner flag: it follows their "ACAD"
// extended data as 1000 "TREAT_AS_HARD" and 1070 flag, once.
void keepHardOwnerFlag(QvDbDictionary* dictionary)
{
  QvSmartPtr<QvResBuf> chain = dictionary->getXData(u"ACAD");
  for (const QvResBuf* item = chain ? chain->nextInChain() : nullptr; item; item = item->nextInChain())
    if (item->restype() == 1000 && item->getString() == u"TREAT_AS_HARD")
      return;
  const QvSmartPtr<QvResBuf> record = buildResBufChain(
      {newResBufString(1000, u"TREAT_AS_HARD"), newResBufInt16(1070, dictionary->isTreatElementsAsHard() ? 1 : 0)});
  if (!chain)
    chain = newResBufString(1001, u"ACAD");
  QvResBuf::last(chain.get())->setNext(record.get());
  dictionary->setXData(chain.get());
}

// What a block record keeps for the older release: R12 drawings have no space records;
// R13 to 2004 keep a named block's edit flags and insert units aside; R14 and older mark
// an unloaded external reference by "ACAD_UNLOAD".
void writeBlockRoundTrip(QvDbBlockTableRecord* block, int flag, int version)
{
  const QvString name = block->getName();
  const bool space = name.compareNoCase(u"*Model_Space") == 0 || name.compareNoCase(u"*Paper_Space") == 0;
  if (version <= kDwgVersionAC1009 && (flag == 1 || flag == 2) && space)
    block->setErased(true);
  if (!block->isAnonymous() && version >= kDwgVersionAC1010 && version <= kDwgVersionAC1018 &&
      roundTripKept(block->owningDatabase()) && !space) {
    saveEditFlags(block);
    saveInsertUnits(block);
  }
  if (block->isFromExternalReference() && block->isMarkedUnloaded() && version <= kDwgVersionAC1014)
    block->extensionXrecord(u"ACAD_UNLOAD", 1);
}

// DWG of 2000 and older keep a header record per viewport entity of paper space: one
// record each, in the block's order, each linked to the record before it; records of no
// such viewport are erased. The table is made when missing, and the drawing's current
// record becomes the last one when it names no live record.
void updateVxTable(QvDbDatabase* drawing)
{
  QvDbDatabaseImpl* data = drawing->databaseImpl();
  if (data->vxTableId.isNullId() || data->vxTableId.wasErased())
    data->vxTableId = drawing->addObject(QvDbVXTable::makeObject().get());
  const QvSmartPtr<QvDbObject> tableObject = data->vxTableId.openObjectOrThrow(kForWrite);
  const QvSmartPtr<QvDbVXTable> table = QvDbVXTable::cast(tableObject.get());
  if (!table)
    throw QvError_NotThatKindOfClass(tableObject->classOf(), QvDbVXTable::classDescriptor());
  std::vector<QvSmartPtr<QvDbVXTableRecord>> unused;
  for (const QvSmartPtr<QvDbSymbolTableIterator> it = table->makeIterator(); !it->done(); it->step())
    if (QvSmartPtr<QvDbVXTableRecord> record = QvDbVXTableRecord::cast(it->getRecord(kForWrite).get()))
      unused.push_back(std::move(record));
  const QvSmartPtr<QvDbBlockTableRecord> paper(drawing->paperSpaceRecordId().openObjectOrThrow(kForRead).get());
  QvDbObjectId previous;
  int number = 0;
  for (const QvSmartPtr<QvDbObjectIterator> it = paper->makeEntityIterator(); !it->done(); it->step()) {
    const QvSmartPtr<QvDbObject> entity = it->objectId().fetchObject(kForRead);
    const QvSmartPtr<QvDbViewport> viewport = entity ? QvDbViewport::cast(entity.get()) : nullptr;
    if (!viewport)
      continue;
    const auto found = std::find_if(unused.begin(), unused.end(), [&](const QvSmartPtr<QvDbVXTableRecord>& record) {
      return record->viewportId() == viewport->selfId();
    });
    QvSmartPtr<QvDbVXTableRecord> record;
    if (found != unused.end()) {
      record = *found;
      unused.erase(found);
    } else {
      record = QvDbVXTableRecord::makeObject();
      QvString name;
      do
        name = QvString::format(u"*VX%d", ++number);
      while (table->has(name));
      record->setName(name);
      table->add(record.get());
      record->setViewportId(viewport->selfId());
    }
    record->setIsOn(viewport->isSwitchedOn());
    record->setPreviousVxId(previous);
    previous = record->selfId();
  }
  for (const QvSmartPtr<QvDbVXTableRecord>& record : unused)
    record->setErased(true);
  if (data->vxHeaderId.isNullId() || data->vxHeaderId.wasErased())
    data->vxHeaderId = previous;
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
  if (const auto block = QvDbBlockTableRecord::cast(object))
    writeBlockRoundTrip(block.get(), flag, version);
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
  if (version > kDwgVersionAC1014)
    return;
  if (const auto dictionary = QvDbDictionary::cast(object)) {
    shortenEntryNames(dictionary.get(), flag);
    if (version <= kDwgVersionAC1012)
      keepHardOwnerFlag(dictionary.get());
  } else if (const auto table = QvDbSymbolTable::cast(object))
    shortenRecordNames(table.get(), flag);
}

// Prepares the current form for an older release: dictionaries the release lacks, the
// header stores, the drawing properties, then the hooks of the named objects and of the
// nine tables with what they hold.
void convertDown(QvDbDatabase* drawing, int flag, int targetVersion)
{
  QvDbDatabaseImpl* data = drawing->databaseImpl();
  const bool keep = roundTripKept(drawing);
  if (targetVersion <= kDwgVersionAC1015 && flag == 0)
    updateVxTable(drawing);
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
  const QvSmartPtr<QvDbDictionary> named = namedObjectsForWrite(drawing);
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
  if (namedObjectsForWrite(database)->hasEntryNamed(u"ACAD_VBA"))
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

bool watcherIgnoresChange(const QvDbDatabase* database, const QvDbObject* changed)
{
  return (database && (database->isSaving() || databaseStateFlag(database))) || changed->isUndoing();
}

