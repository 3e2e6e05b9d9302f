#include "entities/table/QvBlockEntityReuse.h"

#include "database/core/QvDbEntity.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbBlockTableRecord.h"

QvBlockEntityReuse::QvBlockEntityReuse(QvDbBlockTableRecord* block)
    : m_block(block)
    , m_old(block->makeEntityIterator(true, true))
{
}

QvDbObjectId QvBlockEntityReuse::put(QvDbEntity* entity)
{
  if (m_old->done())
    return m_block->appendEntity(entity);
  const QvDbObjectId id = m_old->objectId();
  const QvSmartPtr<QvDbObject> old = id.openObjectOrThrow(kForWrite);
  m_old->step(true, true);
  old->handOverIdentityTo(entity, true, true);
  return id;
}

void QvBlockEntityReuse::eraseRest()
{
  while (!m_old->done()) {
    const QvDbObjectId id = m_old->objectId();
    m_old->step(true, true);
    id.openObjectOrThrow(kForWrite)->setErased(true);
  }
}
