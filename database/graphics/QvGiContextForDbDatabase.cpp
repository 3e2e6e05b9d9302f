#include "database/graphics/QvGiContextForDbDatabase.h"

#include "database/core/QvDbObject.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/host/QvDbHostAppServices.h"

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

QvSmartPtr<QvGiDrawable> QvGiContextForDbDatabase::openDrawable(const QvDbObjectId& id) const
{
  if (id.isNullId())
    return nullptr;
  const QvSmartPtr<QvDbObject> object = id.fetchObject(kForRead);
  if (!object)
    return nullptr;
  return QvSmartPtr<QvGiDrawable>(object);
}

std::int32_t QvGiContextForDbDatabase::defaultLineweight() const
{
  const QvDbHostAppServices* services = m_database ? m_database->hostServices() : nullptr;
  return services ? services->getLWDEFAULT() : 0;
}
