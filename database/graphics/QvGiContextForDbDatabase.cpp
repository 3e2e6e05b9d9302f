#include "database/graphics/QvGiContextForDbDatabase.h"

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
