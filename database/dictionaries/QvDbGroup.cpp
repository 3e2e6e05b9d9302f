#include "database/dictionaries/QvDbGroup.h"

#include "database/classes/QvDbClassTable.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDwgFieldIo.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabase.h"

QV_DEFINE_TABLE_CLASS_MEMBERS(QvDbGroup, QvDbObject, 72)
QV_DEFINE_DB_FACTORY(QvDbGroup, QvDbGroupImpl)
QV_DEFINE_RTTI_MEMBERS(QvDbGroupIterator, QvRxObject, u"QvDbGroupIterator")

QvString QvDbGroup::name() const
{
  requireReadAccess();
  const QvSmartPtr<QvDbDictionary> owner = QvDbDictionary::cast(groupImpl()->ownerId().fetchObject(kForRead).get());
  return owner ? owner->entryNameOf(groupImpl()->objectId()) : QvString();
}

void QvDbGroup::setName(const QvString& name)
{
  requireWriteAccess();
  QvDbGroupImpl* d = groupImpl();
  if (QvSmartPtr<QvDbDictionary> owner = QvDbDictionary::cast(d->ownerId().fetchObject(kForWrite).get())) {
    const QvString current = owner->entryNameOf(d->objectId());
    if (!current.isEmpty()) {
      owner->renameEntry(current, name);
      return;
    }
  }
  QvDbDatabase* database = d->database();
  if (!database)
    throw QvError(eNoDatabase);
  QvSmartPtr<QvDbDictionary> groups(database->databaseImpl()->groupDictionaryId.openObjectOrThrow(kForWrite));
  groups->putEntry(name, this);
}

QvString QvDbGroup::description() const
{
  requireReadAccess();
  return groupImpl()->description;
}

void QvDbGroup::setDescription(const QvString& description)
{
  requireWriteAccess();
  groupImpl()->description = description;
}

bool QvDbGroup::isSelectable() const
{
  requireReadAccess();
  return groupImpl()->selectable;
}

void QvDbGroup::setSelectable(bool selectable)
{
  requireWriteAccess();
  groupImpl()->selectable = selectable;
}

bool QvDbGroup::isAnonymous() const
{
  requireReadAccess();
  return groupImpl()->anonymous;
}

void QvDbGroup::setAnonymous(bool anonymous)
{
  requireWriteAccess();
  groupImpl()->anonymous = anonymous;
}

std::uint32_t QvDbGroup::numEntities() const
{
  requireReadAccess();
  return groupImpl()->entityIds.length();
}

bool QvDbGroup::has(const QvDbObjectId& id) const
{
  requireReadAccess();
  for (const QvDbObjectId& member : groupImpl()->entityIds) {
    if (member == id)
      return true;
  }
  return false;
}

void QvDbGroup::append(const QvDbObjectId& id)
{
  requireWriteAccess();
  if (id.isNullId())
    throw QvError(eNullObjectId);
  groupImpl()->entityIds.append(id);
  const QvDbObjectId self = groupImpl()->objectId();
  if (QvSmartPtr<QvDbObject> entity = id.fetchObject(kForWrite); entity && !self.isNullId()) {
    if (!entity->hasPersistentReactor(self))
      entity->addPersistentReactor(self);
  }
}

bool QvDbGroup::remove(const QvDbObjectId& id)
{
  requireWriteAccess();
  QvArray<QvDbObjectId>& ids = groupImpl()->entityIds;
  for (std::uint32_t i = 0; i < ids.length(); ++i) {
    if (ids[i] == id) {
      ids.removeAt(i);
      if (QvSmartPtr<QvDbObject> entity = id.fetchObject(kForWrite))
        entity->removePersistentReactor(groupImpl()->objectId());
      return true;
    }
  }
  return false;
}

void QvDbGroup::clear()
{
  requireWriteAccess();
  const QvArray<QvDbObjectId> ids = groupImpl()->entityIds;
  for (const QvDbObjectId& id : ids)
    remove(id);
}

QvArray<QvDbObjectId> QvDbGroup::allEntityIds() const
{
  requireReadAccess();
  return groupImpl()->entityIds;
}

QvSmartPtr<QvDbGroupIterator> QvDbGroup::makeIterator() const
{
  requireReadAccess();
  return QvRxObjectImpl<QvDbGroupIterator>::createObject(this);
}

// ---- Filing ----

int QvDbGroup::readDwgData(QvDbDwgFiler* filer)
{
  QvDbObject::readDwgData(filer);
  QvDbGroupImpl* d = groupImpl();
  QvDwgIn io(filer);
  io.string(d->description);
  io.int16As(d->anonymous);
  io.int16As(d->selectable);
  const std::int32_t count = filer->readInt32();
  if (count < 0)
    throw QvError(eInvalidInput);
  d->entityIds.clear();
  for (std::int32_t i = 0; i < count; ++i)
    d->entityIds.append(filer->readHardPointerId());
  return eOk;
}

void QvDbGroup::writeDwgData(QvDbDwgFiler* filer) const
{
  QvDbObject::writeDwgData(filer);
  const QvDbGroupImpl* d = groupImpl();
  QvDwgOut io(filer);
  io.string(d->description);
  io.int16As(d->anonymous);
  io.int16As(d->selectable);
  filer->writeInt32(std::int32_t(d->entityIds.length()));
  for (const QvDbObjectId& id : d->entityIds)
    filer->writeHardPointerId(id);
}

int QvDbGroup::readDxfData(QvDbDxfFiler* filer)
{
  if (const int result = QvDbObject::readDxfData(filer))
    return result;
  if (!filer->atSubclass(u"AcDbGroup"))
    return eOk;
  QvDbGroupImpl* d = groupImpl();
  d->entityIds.clear();
  while (!filer->atFieldsEnd()) {
    switch (filer->nextCode()) {
    case 300:
      d->description = filer->readString();
      break;
    case 70:
      d->anonymous = filer->readInt16() != 0;
      break;
    case 71:
      d->selectable = filer->readInt16() != 0;
      break;
    case 340:
      d->entityIds.append(filer->readObjectId());
      break;
    default:
      break;
    }
  }
  return eOk;
}

void QvDbGroup::writeDxfData(QvDbDxfFiler* filer) const
{
  QvDbObject::writeDxfData(filer);
  const QvDbGroupImpl* d = groupImpl();
  filer->writeSubclassMarker(u"AcDbGroup");
  filer->writeString(300, d->description);
  filer->writeInt16(70, d->anonymous ? 1 : 0);
  filer->writeInt16(71, d->selectable ? 1 : 0);
  for (const QvDbObjectId& id : d->entityIds)
    filer->writeObjectId(340, id);
}

// ---- Iterator ----

QvDbGroupIterator::QvDbGroupIterator(const QvDbGroup* group)
    : m_group(const_cast<QvDbGroup*>(group))
{
}

bool QvDbGroupIterator::done() const
{
  return m_position >= m_group->groupImpl()->entityIds.length();
}

bool QvDbGroupIterator::next()
{
  if (done())
    return false;
  ++m_position;
  return !done();
}

QvDbObjectId QvDbGroupIterator::objectId() const
{
  return done() ? QvDbObjectId() : m_group->groupImpl()->entityIds[m_position];
}

QvSmartPtr<QvDbObject> QvDbGroupIterator::getObject(int mode) const
{
  return objectId().fetchObject(mode);
}
