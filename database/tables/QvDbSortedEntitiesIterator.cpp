#include "database/tables/QvDbSortedEntitiesIterator.h"

#include "database/core/QvDbEntity.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbSortentsTable.h"

#include <algorithm>

QvDbSortedEntitiesIterator::QvDbSortedEntitiesIterator(const QvDbSortentsTable* table,
                                                       const QvDbBlockTableRecord* block, bool atBeginning,
                                                       bool skipErased)
    : m_table(const_cast<QvDbSortentsTable*>(table))
{
  table->sortentsImpl()->blockId = block->selfId();
  start(atBeginning, skipErased);
}

void QvDbSortedEntitiesIterator::start(bool atBeginning, bool skipErased)
{
  QvDbSortentsTableImpl* d = m_table->sortentsImpl();
  d->buildDrawOrder();
  m_forward = atBeginning;
  m_skipErased = skipErased;
  m_position = atBeginning ? 0 : std::int64_t(d->drawOrder.size()) - 1;
  skipUnwanted(m_forward, m_skipErased);
}

bool QvDbSortedEntitiesIterator::done() const
{
  return m_position < 0 || m_position >= std::int64_t(m_table->sortentsImpl()->drawOrder.size());
}

QvDbObjectId QvDbSortedEntitiesIterator::objectId() const
{
  return done() ? QvDbObjectId() : m_table->sortentsImpl()->drawOrder[std::size_t(m_position)].id;
}

QvSmartPtr<QvDbEntity> QvDbSortedEntitiesIterator::entity(int mode, bool openErased) const
{
  const QvDbObjectId id = objectId();
  if (id.isNullId())
    return nullptr;
  const QvSmartPtr<QvDbObject> object = id.fetchObject(mode, openErased);
  if (!object)
    return nullptr;
  QvSmartPtr<QvDbEntity> found = QvDbEntity::cast(object.get());
  if (!found)
    throw QvError_NotThatKindOfClass(object->classOf(), QvDbEntity::classDescriptor());
  return found;
}

void QvDbSortedEntitiesIterator::step(bool forward, bool skipErased)
{
  if (done())
    return;
  m_position += forward ? 1 : -1;
  skipUnwanted(forward, skipErased);
}

void QvDbSortedEntitiesIterator::skipUnwanted(bool forward, bool skipErased)
{
  const std::vector<QvDbSortEntry>& order = m_table->sortentsImpl()->drawOrder;
  for (; !done(); m_position += forward ? 1 : -1) {
    const QvDbObjectId& id = order[std::size_t(m_position)].id;
    if (!id.isNullId() && (!skipErased || !id.wasErased()))
      return;
  }
}

bool QvDbSortedEntitiesIterator::seekObject(const QvDbObject* object)
{
  return seek(object ? object->selfId() : QvDbObjectId());
}

bool QvDbSortedEntitiesIterator::seek(const QvDbObjectId& id)
{
  QvDbSortentsTableImpl* d = m_table->sortentsImpl();
  if (id.isNullId()) {
    m_position = 0;
  } else {
    d->flushDrawOrder();
    const QvDbHandleValue sortHandle = d->sortHandleOf(id);
    const auto first = std::lower_bound(
        d->drawOrder.begin(), d->drawOrder.end(), sortHandle,
        [](const QvDbSortEntry& entry, const QvDbHandleValue& value) { return entry.sortHandle < value; });
    m_position = first - d->drawOrder.begin();
  }
  skipUnwanted(m_forward, m_skipErased);
  return true;
}

void QvDbSortedEntitiesIterator::positionAt(const QvDbObjectId& id, bool forward, bool skipErased)
{
  m_table->sortentsImpl()->buildDrawOrder();
  m_forward = forward;
  m_skipErased = skipErased;
  seek(id);
}
