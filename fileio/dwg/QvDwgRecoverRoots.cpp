#include "fileio/dwg/QvDwgRecover.h"

#include "database/dictionaries/QvDbDictionary.h"
#include "database/dictionaries/QvDbDictionaryWithDefault.h"
#include "database/dictionaries/QvDbPlaceHolder.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/drawing/QvDbStandardNames.h"
#include "database/host/QvDwgVersion.h"
#include "database/tables/QvDbBlockTable.h"
#include "database/tables/QvDbLayerTableRecord.h"
#include "database/tables/QvDbLinetypeTable.h"
#include "database/tables/QvDbRegAppTable.h"
#include "database/tables/QvDbSymbolTable.h"
#include "fileio/dwg/QvDwgRecoverParts.h"
#include "objects/styles/QvDbMlineStyle.h"

#include <algorithm>

using namespace QvRecoverParts;

// ---- Root objects ----

QvDbObjectId QvDwgRecover::createRootObject(const QvDbObjectId& id, const char16_t* className)
{
  reportFinding(message(kRecoverRootObject, className), QvString(), message(kRecoverCreated));
  QvSmartPtr<QvDbObject> object(kQvNoCheck, QvRxClass::findByName(className).get());
  if (!object)
    return id;
  if (id.isNullId())
    return database()->addObject(object.get());
  database()->bindLoadedObject(object.get(), id);
  return id;
}

void QvDwgRecover::rebuildRootTables()
{
  QvDbDatabaseImpl* data = database()->databaseImpl();
  std::vector<QvSmartPtr<QvDbSymbolTable>> tables;
  for (int row = 0; row < kRootTableCount; ++row) {
    const RootTable& root = kRootTables[row];
    QvDbObjectId& field = data->*root.field;
    if (!opensAs(field, root.tableClass)) {
      QvDbObjectId found = m_rootEntries[row] < 0 ? QvDbObjectId() : m_map[std::size_t(m_rootEntries[row])].id;
      const bool foundOpens = !found.isNullId() && found != field && opensAs(found, root.tableClass);
      if (field.isNullId() && !found.isNullId()) {
        // The header names no table: the map's table is the drawing's, made again when lost.
        if (!foundOpens)
          found = createRootObject(found, root.tableClass);
        field = found;
      } else if (foundOpens) {
        // The table the map found moves under the id the header gives, which the drawing
        // keeps.
        const QvSmartPtr<QvDbObject> table = found.fetchObject(kForRead);
        database()->dropLoadedObject(table.get(), found);
        database()->bindLoadedObject(table.get(), field);
        reportFinding(message(kRecoverRootObject, root.tableClass), QvString(), message(kRecoverCreated));
      } else {
        // An id that holds an object of another class keeps it; the table gets an id of its own.
        field = createRootObject(opens(field) ? QvDbObjectId() : field, root.tableClass);
      }
    }
    QvSmartPtr<QvDbSymbolTable> table(kQvNoCheck, field.fetchObject(kForWrite).get());
    if (!table) {
      reportFinding(message(kRecoverRootTablesFailed), QvString(), message(kRecoverFailed));
      throw QvError(eRecoveryFailed);
    }
    tables.push_back(table);
  }
  // The records are checked with the standard records, table by table.
  for (int row = 0; row < kRootTableCount; ++row)
    gatherTableRecords(row, tables[std::size_t(row)].get());
}

void QvDwgRecover::checkTableRecords(int row)
{
  QvSmartPtr<QvDbSymbolTable> table(kQvNoCheck,
                                    (database()->databaseImpl()->*kRootTables[row].field).fetchObject(kForWrite).get());
  if (table)
    checkTableRecords(row, table.get());
}

bool QvDwgRecover::listedByAnotherTable(int row, const QvDbObjectId& id) const
{
  const QvDbDatabaseImpl* data = database()->databaseImpl();
  for (int other = 0; other < kRootTableCount; ++other) {
    if (other == row)
      continue;
    const QvSmartPtr<QvDbSymbolTable> table(kQvNoCheck, (data->*kRootTables[other].field).fetchObject(kForRead).get());
    if (table && table->hasId(id))
      return true;
  }
  return false;
}

// A record the table lists that is of another class is replaced by a record of the
// table's class with the same name under the same id, so that references to it hold; the
// replacement takes back what the file's release keeps aside for such a record.
void QvDwgRecover::checkTableRecords(int row, QvDbSymbolTable* table)
{
  const RootTable& root = kRootTables[row];
  const QvArray<QvDbObjectId> ids = table->recordIds();
  for (std::uint32_t i = 0; i < ids.length(); ++i) {
    const QvDbObjectId id = ids[i];
    const QvSmartPtr<QvDbSymbolTableRecord> record(kQvNoCheck,
                                                   id.isNullId() ? nullptr : id.fetchObject(kForRead).get());
    if (!record || record->classOf()->className().compare(root.recordClass) == 0)
      continue;
    reportFinding(message(kRecoverInvalidClassType, auditObjectText(record.get()).text()), root.recordClass,
                  root.recordClass);
    QvSmartPtr<QvDbSymbolTableRecord> replacement(kQvNoCheck, QvRxClass::findByName(root.recordClass).get());
    if (!replacement)
      continue;
    replacement->setName(record->getName());
    database()->dropLoadedObject(record.get(), id);
    database()->bindLoadedObject(replacement.get(), id);
    replacement->objectImpl()->setOwnerId(table->objectImpl()->objectId());
    readRoundTrip(replacement.get());
  }
}

// Records of the table's class that the map holds and the table does not list join it.
// One that another table lists is that table's: its check gives it that table's class.
void QvDwgRecover::gatherTableRecords(int row, QvDbSymbolTable* table)
{
  const QvDbObjectId tableId = table->objectImpl()->objectId();
  for (std::size_t index = 0; index < m_map.size(); ++index) {
    const MapEntry& entry = m_map[index];
    if (entry.invalid || !entry.objectClass ||
        entry.objectClass->className().compare(kRootTables[row].recordClass) != 0)
      continue;
    QvSmartPtr<QvDbSymbolTableRecord> record(kQvNoCheck, entry.id.fetchObject(kForWrite).get());
    // A record replaced by one of another table's class belongs to that table.
    if (!record || record->classOf()->className().compare(kRootTables[row].recordClass) != 0)
      continue;
    const QvDbObjectId id = entry.id;
    if (!table->hasId(id) && listedByAnotherTable(row, id))
      continue;
    if (!table->hasId(id) && table->getAt(record->getName()) != id) {
      reportFinding(message(kRecoverRecordSkipped, auditObjectText(record.get()).text()), QvString(),
                    message(kRecoverAdd));
      addTableRecord(row, table, record.get());
    }
    if (record->objectImpl()->ownerId() != tableId) {
      const QvString tableText = auditObjectText(table);
      reportObjectFinding(record.get(), message(kRecoverOwnerId, auditIdText(record->objectImpl()->ownerId()).text()),
                          tableText, tableText);
      record->objectImpl()->setOwnerId(tableId);
    }
  }
}

// A block other than the two spaces goes to the end of the block table's list without
// a name lookup, so that an anonymous block keeps its name; every other record is added
// by name.
void QvDwgRecover::addTableRecord(int row, QvDbSymbolTable* table, QvDbSymbolTableRecord* record)
{
  if (row == kBlockTableRow && !isModelOrPaperSpaceName(record->getName())) {
    table->tableImpl()->appendRecord(record->objectImpl()->objectId());
    record->objectImpl()->setOwnerId(table->objectImpl()->objectId());
    return;
  }
  try {
    table->add(record);
  } catch (const QvError&) {
    // A name another record holds: the record stays outside the table.
  }
}

void QvDwgRecover::rebuildRootDictionaries()
{
  QvDbDatabaseImpl* data = database()->databaseImpl();
  if (!opens(data->namedObjectsDictionaryId))
    data->namedObjectsDictionaryId = createRootObject(data->namedObjectsDictionaryId, u"AcDbDictionary");
  ensureNamedObjectEntry(data->groupDictionaryId, u"AcDbDictionary", u"ACAD_GROUP");
  ensureNamedObjectEntry(data->mlineStyleDictionaryId, u"AcDbDictionary", u"ACAD_MLINESTYLE");
  QvSmartPtr<QvDbDictionary> styles(kQvNoCheck, data->mlineStyleDictionaryId.fetchObject(kForWrite).get());
  if (styles && !opens(styles->findEntryId(u"Standard"))) {
    reportFinding(message(kRecoverMlineStyleStandard), QvString(), message(kRecoverCreated));
    styles->dropEntryByName(u"Standard");
    styles->putEntry(u"Standard", makeStandardMlineStyle(data->linetypeByLayerId).get());
  }
  // An R14 drawing gets the dictionaries of later releases only when it names them.
  QvSmartPtr<QvDbDictionary> named(kQvNoCheck, data->namedObjectsDictionaryId.fetchObject(kForRead).get());
  const auto wanted = [&](const QvDbObjectId& field, const char16_t* entryName) {
    return dwgVersion() > kDwgVersionAC1014 || !field.isNullId() || (named && named->hasEntryNamed(entryName));
  };
  if (wanted(data->plotStyleNameDictionaryId, kPlotStyleNameDictionaryKey)) {
    if (QvRxClass* withDefault = classNamed(u"AcDbDictionaryWithDefault"))
      ensureClassPresent(withDefault);
    ensureNamedObjectEntry(data->plotStyleNameDictionaryId, u"AcDbDictionaryWithDefault", kPlotStyleNameDictionaryKey);
    ensureNormalPlotStyle();
  }
  if (wanted(data->plotSettingsDictionaryId, kPlotSettingsDictionaryKey))
    ensureNamedObjectEntry(data->plotSettingsDictionaryId, u"AcDbDictionary", kPlotSettingsDictionaryKey);
  if (wanted(data->layoutDictionaryId, kLayoutDictionaryKey))
    ensureNamedObjectEntry(data->layoutDictionaryId, u"AcDbDictionary", kLayoutDictionaryKey);
}

// The plot style names keep a default entry: a placeholder "Normal" when it is lost.
void QvDwgRecover::ensureNormalPlotStyle()
{
  const QvDbObjectId& id = database()->databaseImpl()->plotStyleNameDictionaryId;
  if (id.isNullId())
    return;
  // A dictionary of another class has no default to keep.
  QvSmartPtr<QvDbDictionaryWithDefault> styles(kQvNoCheck, id.fetchObject(kForWrite).get());
  if (!styles || opens(styles->defaultEntryId()))
    return;
  reportFinding(message(kRecoverPlotStyleNormal), QvString(), message(kRecoverCreated));
  QvSmartPtr<QvDbPlaceHolder> normal = QvDbPlaceHolder::makeObject();
  const QvDbObjectId lost = styles->defaultEntryId();
  if (!lost.isNullId())
    database()->bindLoadedObject(normal.get(), lost);
  styles->dropEntryByName(kNormalPlotStyleName);
  styles->setDefaultEntryId(styles->putEntry(kNormalPlotStyleName, normal.get()));
}

// The database's field and the dictionary's entry of one named object name the same
// object: the one that opens, else a new one.
void QvDwgRecover::ensureNamedObjectEntry(QvDbObjectId& field, const char16_t* className, const char16_t* entryName)
{
  QvSmartPtr<QvDbDictionary> named(kQvNoCheck,
                                   database()->databaseImpl()->namedObjectsDictionaryId.fetchObject(kForWrite).get());
  if (!named)
    return;
  const QvDbObjectId entry = named->findEntryId(entryName);
  if (opens(field)) {
    if (entry != field) {
      if (!entry.isNullId())
        named->dropEntryByName(entryName);
      named->putEntry(entryName, field.fetchObject(kForWrite).get());
    }
    return;
  }
  if (opens(entry)) {
    field = entry;
    return;
  }
  reportFinding(message(kRecoverNamedEntry, className, entryName), QvString(), message(kRecoverCreated));
  QvSmartPtr<QvDbObject> object(kQvNoCheck, QvRxClass::findByName(className).get());
  if (!object)
    return;
  // References to the lost object by either id find the new one.
  const QvDbObjectId& lost = field.isNullId() ? entry : field;
  if (!lost.isNullId())
    database()->bindLoadedObject(object.get(), lost);
  if (!entry.isNullId())
    named->dropEntryByName(entryName);
  field = named->putEntry(entryName, object.get());
}

// The registered application "ACAD", the space blocks, the linetypes ByBlock, ByLayer
// and Continuous and layer zero; the other standard records come with the completion of
// every load.
void QvDwgRecover::ensureStandardRecords()
{
  QvDbDatabaseImpl* data = database()->databaseImpl();
  // Each table's records are checked just before the standard records it holds.
  checkTableRecords(kRegAppTableRow);
  ensureAcadApplication();
  for (const int row : {kTextStyleTableRow, kUcsTableRow, kViewportTableRow, kViewTableRow, kLinetypeTableRow})
    checkTableRecords(row);
  QvSmartPtr<QvDbLinetypeTable> linetypes(kQvNoCheck, data->linetypeTableId.fetchObject(kForWrite).get());
  QvDbLinetypeTableImpl* linetypeData = linetypes->linetypeTableImpl();
  const struct
  {
    QvDbObjectId& tableId;
    QvDbObjectId& databaseId;
    int finding;
    const char16_t* name;
  } roles[] = {{linetypeData->byBlockId, data->linetypeByBlockId, kRecoverLinetypeByBlock, u"ByBlock"},
               {linetypeData->byLayerId, data->linetypeByLayerId, kRecoverLinetypeByLayer, u"ByLayer"}};
  // The table's own id goes first, the database's (from the header) when the table's
  // does not open: a damaged header reference that names another linetype which opens
  // would otherwise make that linetype ByBlock or ByLayer.
  for (const auto& role : roles) {
    if (!opens(role.tableId) && opens(role.databaseId))
      role.tableId = role.databaseId;
    if (!opens(role.tableId)) {
      reportFinding(message(role.finding), QvString(), message(kRecoverCreated));
      QvSmartPtr<QvDbLinetypeTableRecord> linetype = QvDbLinetypeTableRecord::makeObject();
      linetype->setName(role.name);
      if (role.tableId.isNullId()) {
        role.tableId = database()->addObject(linetype.get(), data->linetypeTableId);
      } else {
        database()->bindLoadedObject(linetype.get(), role.tableId);
        linetype->objectImpl()->setOwnerId(data->linetypeTableId);
      }
    }
    role.databaseId = role.tableId;
  }
  if (!opens(linetypes->getAt(u"Continuous")) && linetypes->getAt(u"Continuous").isNullId()) {
    reportFinding(message(kRecoverLinetypeContinuous), QvString(), message(kRecoverCreated));
    QvSmartPtr<QvDbLinetypeTableRecord> linetype = QvDbLinetypeTableRecord::makeObject();
    linetype->setName(u"Continuous");
    linetype->setDescriptionText(u"Solid line");
    data->linetypeContinuousId = linetypes->add(linetype.get());
  }

  checkTableRecords(kLayerTableRow);
  QvSmartPtr<QvDbSymbolTable> layers(kQvNoCheck, data->layerTableId.fetchObject(kForWrite).get());
  if (!opens(layers->getAt(u"0"))) {
    reportFinding(message(kRecoverLayerZero), QvString(), message(kRecoverCreated));
    QvSmartPtr<QvDbLayerTableRecord> layer = QvDbLayerTableRecord::makeObject();
    layer->setName(u"0");
    data->layerZeroId = layers->add(layer.get());
    // The new layer plots with the default plot style name.
    QvSmartPtr<QvDbDictionaryWithDefault> styles(
        data->plotStyleNameDictionaryId.isNullId() ? nullptr
                                                   : data->plotStyleNameDictionaryId.fetchObject(kForRead).get());
    if (styles && opens(styles->defaultEntryId()))
      layer->setPlotStyleNameId(styles->defaultEntryId());
  }

  checkTableRecords(kBlockTableRow);
  QvSmartPtr<QvDbBlockTable> blocks(kQvNoCheck, data->blockTableId.fetchObject(kForWrite).get());
  data->modelSpaceId = m_headerModelSpaceId;
  ensureSpaceBlocks(blocks.get(), dwgVersion() > kDwgVersionAC1014);
  for (const int row : {kDimStyleTableRow, kVxTableRow})
    checkTableRecords(row);
}

// Extended data names "ACAD" by its record's id: a first record that is lost takes it
// again.
void QvDwgRecover::ensureAcadApplication()
{
  QvSmartPtr<QvDbSymbolTable> applications(database()->databaseImpl()->regAppTableId.fetchObject(kForWrite));
  if (!applications->getAt(kAcadApplicationName).isNullId())
    return;
  reportFinding(message(kRecoverRegAppAcad), QvString(), message(kRecoverCreated));
  QvSmartPtr<QvDbRegAppTableRecord> acad = QvDbRegAppTableRecord::makeObject();
  acad->setName(kAcadApplicationName);
  const QvArray<QvDbObjectId> ids = applications->recordIds();
  if (!ids.isEmpty() && !ids[0].isNullId() && !opens(ids[0])) {
    database()->bindLoadedObject(acad.get(), ids[0]);
    acad->objectImpl()->setOwnerId(applications->objectImpl()->objectId());
    applications->tableImpl()->markUnsorted();
  } else {
    applications->add(acad.get());
  }
}
