#include "database/tables/QvDbSymbolTable.h"

#include "database/core/QvDbDwgFiler.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/drawing/QvDbDatabase.h"
#include "runtime/QvAnsiString.h"

#include <limits>

QV_DEFINE_RTTI_MEMBERS(QvDbSymbolTable, QvDbObject, u"AcDbSymbolTable")
QV_DEFINE_RTTI_MEMBERS(QvDbSymbolTableIterator, QvRxObject, u"QvDbSymbolTableIterator")

// ---- Implementation ----

QvDbObjectId QvDbSymbolTableImpl::findRecord(const QvString& name, bool includeErased)
{
  // Drawings ask for the same record again and again (each entity read asks for its
  // layer): the live record last found answers while it keeps its place in the sorted
  // index and its name, as live names are unique.
  if (m_isSorted && m_lastFound.place < m_sortedIndex.length() &&
      m_sortedIndex[m_lastFound.place] == m_lastFound.position && m_lastFound.position < m_items.length() &&
      m_items[m_lastFound.position] == m_lastFound.id && !m_lastFound.id.wasErased() &&
      nameAtPlaceIs(m_lastFound.place, name))
    return m_lastFound.id;
  QvDbObjectId erased;
  for (std::uint32_t place = lowerBound(name); nameAtPlaceIs(place, name); ++place) {
    const std::uint32_t position = positionAt(place);
    const QvDbObjectId id = m_items[position];
    if (!id.wasErased()) {
      m_lastFound = FoundRecord{place, position, id};
      return id;
    }
    if (erased.isNullId() && !id.isNullId())
      erased = id;
  }
  return includeErased ? erased : QvDbObjectId();
}

std::int64_t QvDbSymbolTableImpl::placeOfRecord(const QvDbObjectId& id, const QvString& name)
{
  for (std::uint32_t place = lowerBound(name); nameAtPlaceIs(place, name); ++place) {
    if (m_items[positionAt(place)] == id)
      return place;
  }
  return -1;
}

std::int64_t QvDbSymbolTableImpl::positionOfRecord(const QvDbObjectId& id) const
{
  for (std::uint32_t position = 0; position < m_items.length(); ++position) {
    if (m_items[position] == id)
      return position;
  }
  return -1;
}

std::uint32_t QvDbSymbolTableImpl::insertRecord(const QvDbObjectId& id, const QvString& name)
{
  return appendAtPlace(id, lowerBound(name));
}

std::uint32_t QvDbSymbolTableImpl::takeIndexPlace(std::uint32_t place)
{
  const std::uint32_t position = positionAt(place);
  m_sortedIndex.removeAt(place);
  return position;
}

void QvDbSymbolTableImpl::putIndexPlace(std::uint32_t position, const QvString& name)
{
  m_sortedIndex.insertAt(lowerBound(name), checkedPosition(position));
}

void QvDbSymbolTableImpl::recodeRecordNames(int systemCodePage, int drawingCodePage)
{
  for (std::uint32_t i = 0; i < m_items.length(); ++i) {
    const QvSmartPtr<QvDbSymbolTableRecord> record(kQvNoCheck, m_items[i].fetchObject(kForWrite, true).get());
    if (!record)
      continue;
    const QvString name = record->recordImpl()->getName();
    const QvAnsiString bytes(name, systemCodePage);
    const QvString recoded(bytes.text(), bytes.length(), drawingCodePage);
    if (recoded == name)
      continue;
    record->requireWriteAccess();
    record->recordImpl()->takeFullName(recoded);
  }
}

// ---- Lookup ----

QvDbObjectId QvDbSymbolTable::getAt(const QvString& name, bool includeErased) const
{
  requireReadAccess();
  return tableImpl()->findRecord(name, includeErased);
}

QvSmartPtr<QvDbSymbolTableRecord> QvDbSymbolTable::getRecordByName(const QvString& name, int mode) const
{
  const QvDbObjectId id = getAt(name);
  return id.isNullId() ? QvSmartPtr<QvDbSymbolTableRecord>()
                       : QvSmartPtr<QvDbSymbolTableRecord>(id.fetchObject(mode));
}

bool QvDbSymbolTable::hasId(const QvDbObjectId& id) const
{
  requireReadAccess();
  return !id.isNullId() && tableImpl()->positionOfRecord(id) >= 0;
}

QvDbObjectId QvDbSymbolTable::recordIdAt(std::uint32_t position) const
{
  requireReadAccess();
  const QvArray<QvDbObjectId>& items = tableImpl()->items();
  if (position >= items.length())
    throw QvError_InvalidIndex();
  return items[position];
}

std::uint16_t QvDbSymbolTable::indexOfRecord(const QvDbObjectId& id) const
{
  requireReadAccess();
  const std::int64_t position = tableImpl()->positionOfRecord(id);
  if (position < 0)
    throw QvError_InvalidKey();
  // Cut to 16 bits the index would name another record.
  if (position > std::numeric_limits<std::uint16_t>::max())
    throw QvError(eOutOfRange);
  return std::uint16_t(position);
}

QvArray<QvDbObjectId> QvDbSymbolTable::recordIds() const
{
  requireReadAccess();
  return tableImpl()->items();
}

QvSmartPtr<QvDbSymbolTableIterator> QvDbSymbolTable::makeIterator(bool atBeginning, bool skipErased) const
{
  requireReadAccess();
  return QvRxObjectImpl<QvDbSymbolTableIterator>::createObject(this, atBeginning, skipErased);
}

// ---- Adding ----

void QvDbSymbolTable::checkRecordToAdd(const QvDbSymbolTableRecord* record)
{
  requireWriteAccess();
  if (!objectImpl()->database())
    throw QvError(eNoDatabase);
  if (!record)
    throw QvError(eNullObjectPointer);
  QvRxClass* wanted = tableImpl()->recordClass();
  if (!record->classOf()->inheritsFrom(wanted))
    throw QvError_NotThatKindOfClass(record->classOf(), wanted);
}

void QvDbSymbolTable::requireNameFree(const QvString& name, const QvDbObjectId& except) const
{
  const QvDbObjectId holder = getAt(name);
  if (!holder.isNullId() && holder != except)
    throw QvError_DuplicateRecordName(holder);
}

QvDbObjectId QvDbSymbolTable::adoptRecord(QvDbSymbolTableRecord* record)
{
  QvDbObjectImpl* d = objectImpl();
  const QvDbObjectId id = record->objectImpl()->objectId();
  if (id.isNullId())
    return d->database()->addObject(record, d->objectId());
  record->assignOwner(d->objectId());
  return id;
}

QvDbObjectId QvDbSymbolTable::add(QvDbSymbolTableRecord* record)
{
  checkRecordToAdd(record);
  const QvString name = record->recordImpl()->getName();
  if (name.isEmpty())
    throw QvError(eEmptyRecordName);
  requireNameFree(name);
  const QvDbObjectId id = adoptRecord(record);
  tableImpl()->insertRecord(id, name);
  return id;
}

// ---- DWG ----

int QvDbSymbolTable::readDwgData(QvDbDwgFiler* filer)
{
  QvDbObject::readDwgData(filer);
  QvDbSymbolTableImpl* d = tableImpl();
  const bool fromFile = filer->filerKind() == kFileFiler;
  const std::int32_t count = filer->readInt32();
  if (count < 0)
    throw QvError(eInvalidInput);
  d->clearRecords();
  // The ids are appended as they are read, so that a damaged count fails at the end of
  // the data instead of reserving memory.
  for (std::int32_t i = 0; i < count; ++i) {
    const QvDbObjectId id = filer->readSoftOwnerId();
    if (!fromFile || !id.isNullId())
      d->appendRecord(id);
  }
  return eOk;
}

void QvDbSymbolTable::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbObject::writeDwgData(filer);
  const QvArray<QvDbObjectId>& items = tableImpl()->items();
  const bool toFile = filer->filerKind() == kFileFiler;
  std::int32_t count = 0;
  for (const QvDbObjectId& id : items)
    count += (!toFile || !id.wasErased()) ? 1 : 0;
  filer->writeInt32(count);
  for (const QvDbObjectId& id : items) {
    if (!toFile || !id.wasErased())
      filer->writeSoftOwnerId(id);
  }
}

// ---- DXF ----

std::int16_t QvDbSymbolTable::liveRecordCount() const
{
  std::int16_t count = 0;
  for (const QvDbObjectId& id : recordIds())
    count = std::int16_t(count + (id.wasErased() ? 0 : 1));
  return count;
}

int QvDbSymbolTable::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbObject::readDxfData(filer))
    return result;
  if (filer->atSubclass(u"AcDbSymbolTable")) {
    while (!filer->atFieldsEnd())
      filer->nextCode();
  }
  return eOk;
}

void QvDbSymbolTable::writeDxfData(QvDbDxfFiler* filer) const
{
  filer->writeName(2, tableImpl()->dxfTableName());
  QvDbObject::writeDxfData(filer);
  filer->writeSubclassMarker(u"AcDbSymbolTable");
  filer->writeInt16(70, liveRecordCount());
}

int QvDbSymbolTable::readDxfR12Data(QvDbDxfFiler* filer)
{
  requireWriteAccess();
  while (!filer->atObjectEnd() && !filer->atExtendedData())
    filer->nextCode();
  return eOk;
}

void QvDbSymbolTable::writeDxfR12Data(QvDbDxfFiler* filer) const
{
  requireReadAccess();
  filer->writeName(2, tableImpl()->dxfTableName());
  filer->writeInt16(70, liveRecordCount());
}

// ---- Iterator ----

QvDbSymbolTableIterator::QvDbSymbolTableIterator(const QvDbSymbolTable* table, bool atBeginning, bool skipErased)
    : m_table(const_cast<QvDbSymbolTable*>(table)), m_ids(table->recordIds())
{
  start(atBeginning, skipErased);
}

bool QvDbSymbolTableIterator::atValid(bool skipErased) const
{
  return done() || !skipErased || !m_ids[std::uint32_t(m_position)].wasErased();
}

void QvDbSymbolTableIterator::start(bool atBeginning, bool skipErased)
{
  m_position = atBeginning ? 0 : std::int64_t(m_ids.length()) - 1;
  while (!atValid(skipErased))
    m_position += atBeginning ? 1 : -1;
}

bool QvDbSymbolTableIterator::done() const
{
  return m_position < 0 || m_position >= std::int64_t(m_ids.length());
}

QvDbObjectId QvDbSymbolTableIterator::getRecordId() const
{
  return done() ? QvDbObjectId() : m_ids[std::uint32_t(m_position)];
}

QvSmartPtr<QvDbSymbolTableRecord> QvDbSymbolTableIterator::getRecord(int mode, bool openErased) const
{
  return QvSmartPtr<QvDbSymbolTableRecord>(getRecordId().openObjectOrThrow(mode, openErased));
}

void QvDbSymbolTableIterator::step(bool forward, bool skipErased)
{
  if (done())
    return;
  do
    m_position += forward ? 1 : -1;
  while (!atValid(skipErased));
}

bool QvDbSymbolTableIterator::seek(const QvDbObjectId& id)
{
  for (std::uint32_t position = 0; position < m_ids.length(); ++position) {
    if (m_ids[position] == id) {
      m_position = position;
      return true;
    }
  }
  return false;
}

// ---- Look-ups by table id ----

QvDbObjectId symbolTableRecordId(const QvDbObjectId& tableId, const QvString& name)
{
  const QvSmartPtr<QvDbSymbolTable> table = QvDbSymbolTable::cast(tableId.fetchObject(kForRead).get());
  return table ? table->getAt(name) : QvDbObjectId();
}

namespace {

// A standard record of the database, or the null id while the database or the table that
// holds the record is missing (as during a load).
QvDbObjectId standardRecordId(const QvDbDatabase* database, QvDbObjectId QvDbDatabaseImpl::*table,
                              QvDbObjectId (QvDbDatabase::*record)() const)
{
  if (!database || (database->databaseImpl()->*table).wasErased())
    return QvDbObjectId();
  return (database->*record)();
}

}

QvDbObjectId modelSpaceRecordId(const QvDbDatabase* database)
{
  return standardRecordId(database, &QvDbDatabaseImpl::blockTableId, &QvDbDatabase::modelSpaceRecordId);
}

QvDbObjectId paperSpaceRecordId(const QvDbDatabase* database)
{
  return standardRecordId(database, &QvDbDatabaseImpl::blockTableId, &QvDbDatabase::paperSpaceRecordId);
}

QvDbObjectId layerZeroRecordId(const QvDbDatabase* database)
{
  return standardRecordId(database, &QvDbDatabaseImpl::layerTableId, &QvDbDatabase::layerZeroId);
}

QvDbObjectId byLayerLinetypeId(const QvDbDatabase* database)
{
  return standardRecordId(database, &QvDbDatabaseImpl::linetypeTableId, &QvDbDatabase::byLayerLinetypeId);
}

QvDbObjectId byBlockLinetypeId(const QvDbDatabase* database)
{
  return standardRecordId(database, &QvDbDatabaseImpl::linetypeTableId, &QvDbDatabase::byBlockLinetypeId);
}

QvDbObjectId continuousLinetypeId(const QvDbDatabase* database)
{
  return standardRecordId(database, &QvDbDatabaseImpl::linetypeTableId, &QvDbDatabase::continuousLinetypeId);
}
