#include "database/drawing/QvDbDatabase.h"

#include "database/dictionaries/QvDbDictionaryWithDefault.h"
#include "database/dictionaries/QvDbPlaceHolder.h"
#include "database/drawing/QvDbStandardNames.h"
#include "database/tables/QvDbBlockTable.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbFontTable.h"
#include "database/tables/QvDbLayerTableRecord.h"
#include "database/tables/QvDbLinetypeTable.h"
#include "database/tables/QvDbRegAppTable.h"
#include "objects/styles/QvDbMlineStyle.h"

namespace {

// The record a cache names while it does not read as erased; else the table, opened
// for read as its class, is asked again and the answer (null too) is cached.
template <class Table, class Lookup>
QvDbObjectId cachedRecord(QvDbObjectId& cache, const QvDbObjectId& tableId, Lookup lookup)
{
  if (!cache.wasErased())
    return cache;
  const QvSmartPtr<Table> table(tableId.openObjectOrThrow(kForRead));
  cache = lookup(table.get());
  return cache;
}

QvDbObjectId recordNamed(const QvDbSymbolTable* table, const char16_t* name)
{
  return table->getAt(name);
}

// Both role linetypes come from the table's own ids.
void refillRoleLinetypes(QvDbDatabaseImpl* data, const QvDbLinetypeTable* table)
{
  data->linetypeByLayerId = table->byLayerId();
  data->linetypeByBlockId = table->byBlockId();
}

// What a missing entry of the named-objects dictionary is made of: a new object, and
// what is put into it once it is entered.
using EntryMaker = QvSmartPtr<QvDbObject> (*)();
using EntryFiller = void (*)(QvDbDatabase* database, QvDbObject* entry);

QvSmartPtr<QvDbObject> makeDictionary()
{
  return QvDbDictionary::makeObject();
}

QvSmartPtr<QvDbObject> makeDictionaryWithDefault()
{
  return QvDbDictionaryWithDefault::makeObject();
}

void putStandardMlineStyle(QvDbDatabase* database, QvDbObject* entry)
{
  QvSmartPtr<QvDbMlineStyle> style = makeStandardMlineStyle(database->byLayerLinetypeId());
  static_cast<QvDbDictionary*>(entry)->putEntry(kStandardName, style.get());
}

void putNormalPlotStyle(QvDbDatabase* database, QvDbObject* entry)
{
  auto* dictionary = static_cast<QvDbDictionaryWithDefault*>(entry);
  QvSmartPtr<QvDbPlaceHolder> normal = QvDbPlaceHolder::makeObject();
  dictionary->setDefaultEntryId(dictionary->putEntry(kNormalPlotStyleName, normal.get()));
}

// Enters the new object under the key of the named-objects dictionary, which is open;
// answers its id.
QvDbObjectId enterNewEntry(QvDbDatabase* database, QvDbDictionary* named, const char16_t* key, EntryMaker make,
                           EntryFiller fill)
{
  named->upgradeFromNotifyForWrite();
  QvSmartPtr<QvDbObject> entry = make();
  const QvDbObjectId id = named->putEntry(key, entry.get());
  if (fill)
    fill(database, entry.get());
  return id;
}

QvDbObjectId dictionaryEntry(QvDbDatabase* database, QvDbObjectId& cache, const char16_t* key, bool createIfMissing,
                             EntryMaker make = &makeDictionary, EntryFiller fill = nullptr)
{
  if (!cache.wasErased())
    return cache;
  const QvSmartPtr<QvDbDictionary> named(database->namedObjectsDictionaryId().openObjectOrThrow(kForRead));
  cache = named->findEntryId(key);
  if (cache.isNullId() && createIfMissing)
    cache = enterNewEntry(database, named.get(), key, make, fill);
  return cache;
}

// The first live record of a table in table order.
QvDbObjectId firstRecordOf(const QvSmartPtr<QvDbSymbolTable>& table)
{
  const QvSmartPtr<QvDbSymbolTableIterator> records = table->makeIterator();
  return records->done() ? QvDbObjectId() : records->getRecordId();
}

}

// ---- Kept ids ----

QvDbObjectId QvDbDatabase::blockTableId() const
{
  return m_data->blockTableId;
}

QvDbObjectId QvDbDatabase::layerTableId() const
{
  return m_data->layerTableId;
}

QvDbObjectId QvDbDatabase::textStyleTableId() const
{
  return m_data->textStyleTableId;
}

QvDbObjectId QvDbDatabase::linetypeTableId() const
{
  return m_data->linetypeTableId;
}

QvDbObjectId QvDbDatabase::viewTableId() const
{
  return m_data->viewTableId;
}

QvDbObjectId QvDbDatabase::ucsTableId() const
{
  return m_data->ucsTableId;
}

QvDbObjectId QvDbDatabase::viewportTableId() const
{
  return m_data->viewportTableId;
}

QvDbObjectId QvDbDatabase::regAppTableId() const
{
  return m_data->regAppTableId;
}

QvDbObjectId QvDbDatabase::dimStyleTableId() const
{
  return m_data->dimStyleTableId;
}

QvDbObjectId QvDbDatabase::namedObjectsDictionaryId() const
{
  return m_data->namedObjectsDictionaryId;
}

// ---- Cached records ----

QvDbObjectId QvDbDatabase::layerZeroId() const
{
  return cachedRecord<QvDbLayerTable>(m_data->layerZeroId, m_data->layerTableId,
                                      [](const QvDbLayerTable* table) { return recordNamed(table, kLayerZeroName); });
}

QvDbObjectId QvDbDatabase::modelSpaceRecordId() const
{
  return cachedRecord<QvDbBlockTable>(m_data->modelSpaceId, m_data->blockTableId,
                                      [](const QvDbBlockTable* table) { return table->modelSpaceId(); });
}

QvDbObjectId QvDbDatabase::paperSpaceRecordId() const
{
  const QvSmartPtr<QvDbBlockTable> table(m_data->blockTableId.openObjectOrThrow(kForRead));
  return table->paperSpaceId();
}

QvDbObjectId QvDbDatabase::regAppAcadId() const
{
  return cachedRecord<QvDbRegAppTable>(m_data->acadRegAppId, m_data->regAppTableId, [](const QvDbRegAppTable* table) {
    return recordNamed(table, kAcadApplicationName);
  });
}

QvDbObjectId QvDbDatabase::continuousLinetypeId() const
{
  QvDbDatabaseImpl* data = m_data;
  return cachedRecord<QvDbLinetypeTable>(data->linetypeContinuousId, data->linetypeTableId,
                                         [data](const QvDbLinetypeTable* table) {
                                           refillRoleLinetypes(data, table);
                                           return recordNamed(table, kLinetypeContinuousName);
                                         });
}

QvDbObjectId QvDbDatabase::byLayerLinetypeId() const
{
  QvDbDatabaseImpl* data = m_data;
  return cachedRecord<QvDbLinetypeTable>(data->linetypeByLayerId, data->linetypeTableId,
                                         [data](const QvDbLinetypeTable* table) {
                                           refillRoleLinetypes(data, table);
                                           return table->byLayerId();
                                         });
}

QvDbObjectId QvDbDatabase::byBlockLinetypeId() const
{
  QvDbDatabaseImpl* data = m_data;
  return cachedRecord<QvDbLinetypeTable>(data->linetypeByBlockId, data->linetypeTableId,
                                         [data](const QvDbLinetypeTable* table) {
                                           refillRoleLinetypes(data, table);
                                           return table->byBlockId();
                                         });
}

namespace {

// Fills the three material caches from "ACAD_MATERIAL" when one of them reads as
// erased; without the dictionary all three become null.
void refillMaterials(const QvDbDatabase* database, QvDbObjectId QvDbDatabaseImpl::*wanted)
{
  QvDbDatabaseImpl* data = database->databaseImpl();
  if (!(data->*wanted).wasErased())
    return;
  data->materialByLayerId = data->materialByBlockId = data->materialGlobalId = QvDbObjectId();
  const QvDbObjectId materialsId = database->materialDictionaryId(false);
  if (materialsId.isNullId())
    return;
  const QvSmartPtr<QvDbDictionary> materials(materialsId.openObjectOrThrow(kForRead));
  data->materialByLayerId = materials->findEntryId(u"ByLayer");
  data->materialByBlockId = materials->findEntryId(u"ByBlock");
  data->materialGlobalId = materials->findEntryId(u"Global");
}

}

QvDbObjectId QvDbDatabase::byLayerMaterialId() const
{
  refillMaterials(this, &QvDbDatabaseImpl::materialByLayerId);
  return m_data->materialByLayerId;
}

QvDbObjectId QvDbDatabase::byBlockMaterialId() const
{
  refillMaterials(this, &QvDbDatabaseImpl::materialByBlockId);
  return m_data->materialByBlockId;
}

QvDbObjectId QvDbDatabase::globalMaterialId() const
{
  refillMaterials(this, &QvDbDatabaseImpl::materialGlobalId);
  return m_data->materialGlobalId;
}

// ---- Entries of the named-objects dictionary ----

QvDbObjectId QvDbDatabase::groupDictionaryId(bool createIfMissing) const
{
  return dictionaryEntry(const_cast<QvDbDatabase*>(this), m_data->groupDictionaryId, kGroupDictionaryKey,
                         createIfMissing);
}

QvDbObjectId QvDbDatabase::mlineStyleDictionaryId(bool createIfMissing) const
{
  return dictionaryEntry(const_cast<QvDbDatabase*>(this), m_data->mlineStyleDictionaryId, kMlineStyleDictionaryKey,
                         createIfMissing, &makeDictionary, &putStandardMlineStyle);
}

QvDbObjectId QvDbDatabase::layoutDictionaryId(bool createIfMissing) const
{
  return dictionaryEntry(const_cast<QvDbDatabase*>(this), m_data->layoutDictionaryId, kLayoutDictionaryKey,
                         createIfMissing);
}

QvDbObjectId QvDbDatabase::plotSettingsDictionaryId(bool createIfMissing) const
{
  return dictionaryEntry(const_cast<QvDbDatabase*>(this), m_data->plotSettingsDictionaryId,
                         kPlotSettingsDictionaryKey, createIfMissing);
}

QvDbObjectId QvDbDatabase::colorDictionaryId(bool createIfMissing) const
{
  return dictionaryEntry(const_cast<QvDbDatabase*>(this), m_data->colorDictionaryId, kColorDictionaryKey,
                         createIfMissing);
}

QvDbObjectId QvDbDatabase::materialDictionaryId(bool createIfMissing) const
{
  return dictionaryEntry(const_cast<QvDbDatabase*>(this), m_data->materialDictionaryId, kMaterialDictionaryKey,
                         createIfMissing);
}

QvDbObjectId QvDbDatabase::visualStyleDictionaryId(bool createIfMissing) const
{
  return dictionaryEntry(const_cast<QvDbDatabase*>(this), m_data->visualStyleDictionaryId,
                         kVisualStyleDictionaryKey, createIfMissing);
}

QvDbObjectId QvDbDatabase::tableStyleDictionaryId(bool createIfMissing) const
{
  return dictionaryEntry(const_cast<QvDbDatabase*>(this), m_data->tableStyleDictionaryId, kTableStyleDictionaryKey,
                         createIfMissing);
}

QvDbObjectId QvDbDatabase::plotStyleNameDictionaryId(bool createIfMissing) const
{
  QvDbObjectId& cache = m_data->plotStyleNameDictionaryId;
  if (!cache.wasErased())
    return cache;
  const QvSmartPtr<QvDbDictionary> named(m_data->namedObjectsDictionaryId.fetchObject(kForRead));
  if (!named)
    return QvDbObjectId();
  cache = named->findEntryId(kPlotStyleNameDictionaryKey);
  if (cache.isNullId() && createIfMissing)
    cache = enterNewEntry(const_cast<QvDbDatabase*>(this), named.get(), kPlotStyleNameDictionaryKey,
                          &makeDictionaryWithDefault, &putNormalPlotStyle);
  return cache;
}

QvDbObjectId QvDbDatabase::sectionManagerId() const
{
  const QvSmartPtr<QvDbDictionary> named(m_data->namedObjectsDictionaryId.openObjectOrThrow(kForRead));
  return named->findEntryId(kSectionManagerKey);
}

// ---- Other lookups ----

QvDbObjectId QvDbDatabase::firstTextStyleId() const
{
  return firstRecordOf(QvSmartPtr<QvDbSymbolTable>(m_data->textStyleTableId.openObjectOrThrow(kForRead)));
}

QvDbObjectId QvDbDatabase::firstDimStyleId() const
{
  // A missing or erased table has no first style.
  const QvSmartPtr<QvDbSymbolTable> table(m_data->dimStyleTableId.fetchObject(kForRead));
  return table ? firstRecordOf(table) : QvDbObjectId();
}

QvDbObjectId QvDbDatabase::defpointsLayerId(bool createIfMissing)
{
  QvSmartPtr<QvDbLayerTable> layers(m_data->layerTableId.openObjectOrThrow(kForRead));
  const QvDbObjectId found = layers->getAt(kDefpointsLayerName);
  if (!found.isNullId() || !createIfMissing)
    return found;
  layers->upgradeFromNotifyForWrite();
  QvSmartPtr<QvDbLayerTableRecord> layer = QvDbLayerTableRecord::makeObject();
  layer->setName(kDefpointsLayerName);
  return layers->add(layer.get());
}

bool QvDbDatabase::registerApplicationName(const QvString& name)
{
  QvSmartPtr<QvDbRegAppTable> applications(m_data->regAppTableId.openObjectOrThrow(kForWrite));
  if (applications->has(name))
    return false;
  QvSmartPtr<QvDbRegAppTableRecord> application = QvDbRegAppTableRecord::makeObject();
  application->setName(name);
  applications->add(application.get());
  return true;
}

QvDbObjectId QvDbDatabase::anonymousBlockId()
{
  QvDbObjectId& cached = m_data->anonymousBlockId;
  if (!cached.wasErased())
    return cached;
  QvSmartPtr<QvDbBlockTableRecord> block = QvDbBlockTableRecord::makeThroughClass();
  if (!block)
    throw QvError(eNotInitializedYet);
  block->setName(u"*U");
  cached = QvSmartPtr<QvDbBlockTable>(m_data->blockTableId.openObjectOrThrow(kForWrite))->add(block.get());
  return cached;
}

QvSmartPtr<QvDbFontTable> QvDbDatabase::fontTable()
{
  if (m_data->fontTableId.isNullId()) {
    QvSmartPtr<QvDbFontTable> table = QvDbFontTable::makeObject();
    m_data->fontTableId = addObject(table.get());
    return table;
  }
  return QvSmartPtr<QvDbFontTable>(m_data->fontTableId.openObjectOrThrow(kForWrite));
}
