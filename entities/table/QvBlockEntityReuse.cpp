#include "entities/table/QvBlockEntityReuse.h"

#include "database/core/QvDbEntity.h"
#include "database/core/QvDbObjectIterator.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbBlockTableRecord.h"

QvBlockEntityReuse::QvBlockEntityReuse(QvDbBlockTableRecord* block)
    : m_block(block)
{
  for (QvSmartPtr<QvDbObjectIterator> it = block->makeEntityIterator(true, true); !it->done(); it->step(true, true))
    m_old.push_back(it->objectId());
}

QvDbObjectId QvBlockEntityReuse::put(QvDbEntity* entity)
{
  if (m_next == m_old.size())
    return m_block->appendEntity(entity);
  const QvDbObjectId id = m_old[m_next];
  id.openObjectOrThrow(kForWrite)->handOverIdentityTo(entity, true, true);
  ++m_next;
  return id;
}

void QvBlockEntityReuse::eraseRest()
{
  for (; m_next < m_old.size(); ++m_next) {
    const QvSmartPtr<QvDbObject> old = m_old[m_next].openObjectOrThrow(kForWrite, true);
    if (!old->isErased())
      old->setErased(true);
  }
}
