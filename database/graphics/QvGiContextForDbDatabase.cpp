#include "database/graphics/QvGiContextForDbDatabase.h"

#include "database/core/QvDbObject.h"
#include "database/drawing/QvDbDatabase.h"

QV_DEFINE_MEMBERS(QvGiContextForDbDatabase, QvGiContext, u"QvGiContextForDbDatabase")

QvGiContextForDbDatabase::~QvGiContextForDbDatabase()
{
  bindDatabase(nullptr);
}

void QvGiContextForDbDatabase::bindDatabase(QvDbDatabase* database)
{
  if (database == m_database)
    return;
  if (database)
    database->retain();
  QvDbDatabase* old = m_database;
  m_database = database;
  if (old)
    old->releaseRef();
}

// Only objects of the bound database open; an id of another drawing gives null.
QvSmartPtr<QvGiDrawable> QvGiContextForDbDatabase::openDrawable(const QvDbObjectId& id) const
{
  if (!m_database || id.isNullId() || id.databaseOf() != m_database)
    return QvSmartPtr<QvGiDrawable>();
  QvSmartPtr<QvDbObject> object = id.fetchObject(kForRead);
  return object;
}
