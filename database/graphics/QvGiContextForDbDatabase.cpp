#include "database/graphics/QvGiContextForDbDatabase.h"

#include "database/core/QvDbHostWarnings.h"
#include "database/core/QvDbObject.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/host/QvDbHostAppServices.h"
#include "runtime/QvError.h"
#include "views/QvDbAbstractViewportData.h"

QV_DEFINE_MEMBERS(QvGiContextForDbDatabase, QvGiContext, u"QvGiContextForDbDatabase")

void QvGiContextForDbDatabase::DatabaseHolder::setDatabase(QvDbDatabase* database)
{
  if (database == m_database)
    return;
  if (m_database)
    m_database->removeReactor(this);
  m_database = database;
  if (m_database)
    m_database->addReactor(this);
}

QvGiContextForDbDatabase::QvGiContextForDbDatabase() = default;

QvGiContextForDbDatabase::~QvGiContextForDbDatabase() = default;

void QvGiContextForDbDatabase::bindDatabase(QvDbDatabase* database)
{
  m_holder.setDatabase(database);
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

void QvGiContextForDbDatabase::reportDrawingFailure(const QvDbObjectId& drawableId, const QvError& error) const
{
  warnHostAboutObject(database(), drawableId, error.messageText());
}

std::int32_t QvGiContextForDbDatabase::defaultLineweight() const
{
  const QvDbDatabase* drawing = database();
  const QvDbHostAppServices* services = drawing ? drawing->hostServices() : nullptr;
  return services ? services->getLWDEFAULT() : 0;
}

bool QvGiContextForDbDatabase::fillTextSetting() const
{
  const QvDbDatabase* drawing = database();
  const QvDbHostAppServices* services = drawing ? drawing->hostServices() : nullptr;
  return services ? services->getTEXTFILL() : true;
}

double QvGiContextForDbDatabase::linetypeScale() const
{
  const QvDbDatabase* drawing = database();
  return drawing ? drawing->databaseImpl()->header().LTSCALE : 1.0;
}

std::int32_t QvGiContextForDbDatabase::isolineCount() const
{
  const QvDbDatabase* drawing = database();
  return drawing ? drawing->databaseImpl()->header().ISOLINES : kDefaultIsolineCount;
}

std::uint16_t QvGiContextForDbDatabase::circleZoomPercent(const QvDbObjectId& viewportId) const
{
  if (viewportId.isNullId())
    return 100;
  const QvSmartPtr<QvDbObject> viewport = viewportId.fetchObject(kForRead);
  if (!viewport)
    return 100;
  const QvSmartPtr<QvDbAbstractViewportData> data = viewHostAs<QvDbAbstractViewportData>(viewport.get());
  return data->circleZoomPercentOf(viewport.get());
}

void QvGiContextForDbDatabase::enableGraphicsCache(bool enable)
{
  m_flags = enable ? (m_flags | kGraphicsCache) : (m_flags & ~kGraphicsCache);
}
