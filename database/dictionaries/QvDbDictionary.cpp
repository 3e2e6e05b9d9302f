#include "database/dictionaries/QvDbDictionary.h"

#include "database/classes/QvDbClassTable.h"
#include "database/core/QvDbDwgFiler.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/drawing/QvDbDatabase.h"

QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbDictionary, QvDbObject, 42)
QV_DEFINE_DB_FACTORY(QvDbDictionary, QvDbDictionaryImpl)
QV_DEFINE_RTTI_MEMBERS(QvDbDictionaryIterator, QvRxIterator, u"QvDbDictionaryIterator")

namespace {

// A file filer keeps the entries soft-owned; other filers follow the dictionary's kind
// of ownership, so that clones follow the entries of a hard-owning dictionary.
bool filesSoftOwned(const QvDbDwgFiler* filer, bool treatAsHard)
{
  return filer->filerKind() == kFileFiler || !treatAsHard;
}

// Entries whose objects DXF files always name as hard-owned.
bool isHardOwnedEntryName(const QvString& name)
{
  return name == u"ACAD_SORTENTS" || name == u"SPATIAL" || name == u"ACAD_FILTER";
}

}

// ---- Implementation ----

std::int64_t QvDbDictionaryImpl::findPlace(const QvString& name)
{
  const std::uint32_t place = lowerBound(name);
  return nameAtPlaceIs(place, name) ? std::int64_t(place) : -1;
}

QvDbObjectId QvDbDictionaryImpl::dropAtPlace(std::uint32_t place)
{
  QvDbDictItem& item = m_items.writableItem(positionAt(place));
  const QvDbObjectId id = item.id;
  item.name.setEmpty();
  item.id = QvDbObjectId();
  m_sortedIndex.removeAt(place);
  return id;
}

bool QvDbDictionaryImpl::dropId(const QvDbObjectId& id)
{
  const std::int64_t place = placeOfId(id);
  if (place < 0)
    return false;
  m_items.writableItem(positionAt(std::uint32_t(place))).id = QvDbObjectId();
  m_sortedIndex.removeAt(std::uint32_t(place));
  return true;
}

std::int64_t QvDbDictionaryImpl::placeOfId(const QvDbObjectId& id) const
{
  for (std::uint32_t place = 0; place < m_sortedIndex.length(); ++place) {
    if (m_items[positionAt(place)].id == id)
      return place;
  }
  return -1;
}

// ---- Lookup ----

QvDbObjectId QvDbDictionary::findEntryId(const QvString& name, int* status) const
{
  requireReadAccess();
  QvDbDictionaryImpl* d = dictionaryImpl();
  const std::int64_t place = d->findPlace(name);
  if (status)
    *status = place < 0 ? eKeyNotFound : eOk;
  return place < 0 ? QvDbObjectId() : d->items()[d->positionAt(std::uint32_t(place))].id;
}

QvSmartPtr<QvDbObject> QvDbDictionary::openEntry(const QvString& name, int mode) const
{
  const QvDbObjectId id = findEntryId(name);
  return id.isNullId() ? QvSmartPtr<QvDbObject>() : id.fetchObject(mode);
}

bool QvDbDictionary::hasEntryNamed(const QvString& name) const
{
  requireReadAccess();
  return dictionaryImpl()->findPlace(name) >= 0;
}

bool QvDbDictionary::hasEntryId(const QvDbObjectId& id) const
{
  requireReadAccess();
  return dictionaryImpl()->placeOfId(id) >= 0;
}

QvString QvDbDictionary::entryNameOf(const QvDbObjectId& id) const
{
  QvSmartPtr<QvDbDictionaryIterator> iterator = makeIterator(true);
  return iterator->setPosition(id) ? iterator->name() : QvString();
}

std::uint32_t QvDbDictionary::entryCount() const
{
  requireReadAccess();
  return dictionaryImpl()->indexLength();
}

const QvArray<QvDbDictItem>& QvDbDictionary::entries() const
{
  requireReadAccess();
  return dictionaryImpl()->items();
}

// ---- Changes ----

QvDbObjectId QvDbDictionary::putEntry(const QvString& name, QvDbObject* object)
{
  requireWriteAccess();
  if (!object)
    throw QvError(eNullObjectPointer);
  QvDbDictionaryImpl* d = dictionaryImpl();
  const QvDbObjectId selfId = d->objectId();
  QvDbObjectId id = object->objectImpl()->objectId();
  if (id.isNullId()) {
    if (!d->database())
      throw QvError(eNoDatabase);
    id = d->database()->addObject(object, selfId);
  }
  else {
    object->assignOwner(selfId);
  }

  if (!name.isEmpty() && name[0] == u'*') {
    d->appendEntry(QvString::format(u"*A%d", int(d->indexLength()) + 1), id);
  }
  else {
    const std::uint32_t place = d->lowerBound(name);
    if (!d->nameAtPlaceIs(place, name)) {
      d->appendAtPlace(QvDbDictItem{name, id}, place);
    }
    else {
      const std::uint32_t position = d->positionAt(place);
      const QvDbObjectId oldId = d->items()[position].id;
      if (oldId != id) {
        // The new id is in place before the old object is erased, so that the erase
        // notification, whenever it arrives, finds no entry of the old id.
        QvSmartPtr<QvDbObject> old = oldId.fetchObject(kForWrite);
        d->m_items.writableItem(position).id = id;
        if (old)
          old->setErased(true);
      }
    }
  }
  if (!object->hasPersistentReactor(selfId))
    object->addPersistentReactor(selfId);
  return id;
}

QvDbObjectId QvDbDictionary::dropEntryByName(const QvString& name)
{
  requireWriteAccess();
  QvDbDictionaryImpl* d = dictionaryImpl();
  const std::int64_t place = d->findPlace(name);
  return place < 0 ? QvDbObjectId() : d->dropAtPlace(std::uint32_t(place));
}

void QvDbDictionary::dropEntryById(const QvDbObjectId& id)
{
  requireWriteAccess();
  dictionaryImpl()->dropId(id);
}

bool QvDbDictionary::removeId(const QvDbObjectId& id)
{
  requireWriteAccess();
  return dictionaryImpl()->dropId(id);
}

void QvDbDictionary::removeAll()
{
  requireWriteAccess();
  dictionaryImpl()->clearEntries();
}

bool QvDbDictionary::renameEntry(const QvString& oldName, const QvString& newName)
{
  requireWriteAccess();
  QvDbDictionaryImpl* d = dictionaryImpl();
  const std::int64_t oldPlace = d->findPlace(oldName);
  if (oldPlace < 0)
    return false;
  // The entry leaves the index while the new name is looked up, so that a change of
  // letter case alone succeeds.
  const std::uint32_t position = d->positionAt(std::uint32_t(oldPlace));
  d->m_sortedIndex.removeAt(std::uint32_t(oldPlace));
  const std::uint32_t newPlace = d->lowerBound(newName);
  if (d->nameAtPlaceIs(newPlace, newName)) {
    d->m_sortedIndex.insertAt(std::uint32_t(oldPlace), position);
    return false;
  }
  d->m_sortedIndex.insertAt(newPlace, position);
  d->m_items.writableItem(position).name = newName;
  return true;
}

QvSmartPtr<QvDbDictionaryIterator> QvDbDictionary::makeIterator(bool itemOrder) const
{
  requireReadAccess();
  if (!itemOrder)
    dictionaryImpl()->sortIfNeeded();
  return QvRxObjectImpl<QvDbDictionaryIterator>::createObject(this, itemOrder, true);
}

bool QvDbDictionary::treatsAsHard() const
{
  requireReadAccess();
  return dictionaryImpl()->treatAsHard;
}

void QvDbDictionary::setTreatAsHard(bool hard)
{
  requireWriteAccess();
  dictionaryImpl()->treatAsHard = hard;
}

int QvDbDictionary::cloningMergeStyle() const
{
  return dictionaryImpl()->mergeStyle;
}

void QvDbDictionary::setMergeStyle(std::int32_t style)
{
  dictionaryImpl()->mergeStyle = style;
}

void QvDbDictionary::watchEraseChanged(const QvDbObject* object, bool erased)
{
  if (!erased)
    return;
  requireNotifyAccess();
  dictionaryImpl()->dropId(object->objectImpl()->objectId());
}

// ---- DWG ----

int QvDbDictionary::readDwgData(QvDbDwgFiler* filer)
{
  QvDbObject::readDwgData(filer);
  QvDbDictionaryImpl* d = dictionaryImpl();
  const int kind = filer->filerKind();
  const std::int32_t count = filer->readInt32();
  int maintenance = 0;
  const int version = filingVersion(filer, &maintenance);
  if (version > kDwgR14)
    d->mergeStyle = filer->readInt16();
  if (version > kDwgAC1012 && !(version == kDwgAC1013 && maintenance <= 4))
    d->treatAsHard = filer->readUInt8() != 0;
  d->clearEntries();
  // Entries of objects that are gone are dropped, except by undo, which restores holes,
  // and by a bare file stream, which has no objects to ask. The entries are appended as
  // they are read, so that a damaged count fails at the end of the data.
  const bool keepAll = kind == kUndoFiler || (kind == kFileFiler && !filer->controller());
  const bool soft = filesSoftOwned(filer, d->treatAsHard);
  for (std::int32_t i = 0; i < count; ++i) {
    const QvString name = filer->readString();
    const QvDbObjectId id = soft ? filer->readSoftOwnerId() : filer->readHardOwnerId();
    if (keepAll || !id.wasErased())
      d->appendEntry(name, id);
  }
  return eOk;
}

void QvDbDictionary::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbObject::writeDwgData(filer);
  const QvDbDictionaryImpl* d = dictionaryImpl();
  const int kind = filer->filerKind();
  const int version = filingVersion(filer);
  // A wblock clone does not carry the entries of a soft-owning dictionary.
  const std::uint32_t count = (kind == kWblockCloneFiler && !d->treatAsHard) ? 0 : d->items().length();
  filer->writeInt32(std::int32_t(count));
  if (version > kDwgR14)
    filer->writeInt16(std::int16_t(d->mergeStyle));
  if (version > kDwgAC1012)
    filer->writeUInt8(d->treatAsHard ? 1 : 0);
  const bool soft = filesSoftOwned(filer, d->treatAsHard);
  for (std::uint32_t i = 0; i < count; ++i) {
    const QvDbDictItem& item = d->items()[i];
    // Holes and entries of objects that are gone go out empty, except to undo, which
    // restores them exactly.
    const bool hole = kind != kUndoFiler && item.id.wasErased();
    filer->writeString(hole ? QvString() : item.name);
    const QvDbObjectId id = hole ? QvDbObjectId() : item.id;
    if (soft)
      filer->writeSoftOwnerId(id);
    else
      filer->writeHardOwnerId(id);
  }
}

// ---- DXF ----

int QvDbDictionary::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbObject::readDxfData(filer))
    return result;
  if (!filer->atSubclass(u"AcDbDictionary"))
    return eOk;
  QvDbDictionaryImpl* d = dictionaryImpl();
  // An id without a name before it takes the last name read; equal names all stay.
  QvString name;
  while (!filer->atFieldsEnd()) {
    switch (filer->nextCode()) {
    case 3:
      name = filer->readString();
      break;
    case 280:
      d->treatAsHard = filer->readUInt8() != 0;
      break;
    case 281:
      d->mergeStyle = filer->readUInt8();
      break;
    case 350:
    case 360:
      d->appendEntry(name, filer->readObjectId());
      break;
    default:
      break;
    }
  }
  return eOk;
}

void QvDbDictionary::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbObject::writeDxfData(filer);
  filer->writeSubclassMarker(u"AcDbDictionary");
  const QvDbDictionaryImpl* d = dictionaryImpl();
  const int version = filer->dwgVersion();
  if (version > kDwgAC1012 && d->treatAsHard)
    filer->writeUInt8(280, 1);
  if (version > kDwgR14 && d->mergeStyle != 0)
    filer->writeUInt8(281, std::uint8_t(d->mergeStyle));
  for (QvSmartPtr<QvDbDictionaryIterator> it = makeIterator(); !it->done(); it->next()) {
    const QvString name = it->name();
    filer->writeString(3, name);
    filer->writeObjectId(d->treatAsHard || isHardOwnedEntryName(name) ? 360 : 350, it->objectId());
  }
}

// ---- Iterator ----

QvDbDictionaryIterator::QvDbDictionaryIterator(const QvDbDictionary* dictionary, bool itemOrder, bool skipErased)
    : m_dictionary(const_cast<QvDbDictionary*>(dictionary)), m_itemOrder(itemOrder), m_skipErased(skipErased)
{
  skipErasedEntries();
}

std::uint32_t QvDbDictionaryIterator::length() const
{
  const QvDbDictionaryImpl* d = m_dictionary->dictionaryImpl();
  return m_itemOrder ? d->items().length() : d->indexLength();
}

const QvDbDictItem& QvDbDictionaryIterator::itemAt(std::uint32_t position) const
{
  const QvDbDictionaryImpl* d = m_dictionary->dictionaryImpl();
  if (position >= length())
    throw QvError_InvalidIndex();
  return d->items()[m_itemOrder ? position : d->positionAt(position)];
}

void QvDbDictionaryIterator::skipErasedEntries()
{
  if (!m_skipErased)
    return;
  while (m_position < length() && itemAt(m_position).id.wasErased())
    ++m_position;
}

bool QvDbDictionaryIterator::done() const
{
  return m_position >= length();
}

bool QvDbDictionaryIterator::next()
{
  if (done())
    return false;
  ++m_position;
  skipErasedEntries();
  return !done();
}

QvString QvDbDictionaryIterator::name() const
{
  return itemAt(m_position).name;
}

QvDbObjectId QvDbDictionaryIterator::objectId() const
{
  return itemAt(m_position).id;
}

QvSmartPtr<QvDbObject> QvDbDictionaryIterator::getObject(int mode) const
{
  return objectId().fetchObject(mode);
}

QvRxObjectPtr QvDbDictionaryIterator::currentObject() const
{
  return QvRxObjectPtr(getObject(kForRead));
}

bool QvDbDictionaryIterator::setPosition(const QvDbObjectId& id)
{
  for (std::uint32_t position = 0; position < length(); ++position) {
    if (itemAt(position).id == id) {
      m_position = position;
      return true;
    }
  }
  return false;
}
