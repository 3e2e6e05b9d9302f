#include "database/core/QvDbFilerController.h"

#include "database/drawing/QvDbDatabase.h"


QV_DEFINE_RTTI_MEMBERS(QvDbFilerController, QvRxObject, u"QvDbFilerController")

int QvDbFilerController::dwgVersion(int* maintenanceVersion) const
{
  if (maintenanceVersion)
    *maintenanceVersion = m_maintenanceVersion;
  return m_fileVersion;
}

void QvDbFilerController::setStream(QvStreamBuf* stream)
{
  m_stream = stream;
}

void QvDbFilerController::setStreamWithFlag(QvStreamBuf* stream, std::int32_t flag)
{
  setStream(stream);
  m_streamFlag = flag;
}

QvSmartPtr<QvDbObject> QvDbFilerController::loadObjectAt(std::uint64_t)
{
  return nullptr;
}

void QvDbFilerController::setFileVersion(int version, int maintenanceVersion)
{
  m_fileVersion = version;
  m_maintenanceVersion = maintenanceVersion;
}

void QvDbFilerController::appendPendingReference(const QvDbObjectId& id, int referenceType)
{
  m_pending.append(QvDbTypedId{id, referenceType});
}

int drawingTextCodePage(const QvDbDatabase* database)
{
  constexpr int kAnsi1252CodePage = 30;
  return database ? database->databaseImpl()->header().DWGCODEPAGE : kAnsi1252CodePage;
}

QvDbObjectId resolveReadReference(QvDbDatabase* database, const QvDbFilerController* controller,
                                  const QvDbHandleValue& handle, bool ownership)
{
  if (handle.isNull())
    return QvDbObjectId();
  if (!database)
    throw QvError(eNoDatabase);
  const QvDbObjectId id = database->idFromHandle(handle, true);
  if (ownership && controller) {
    const QvDbObjectId reading = controller->currentObjectId();
    if (!reading.isNullId())
      id.stub()->ownerId = reading;
  }
  return id;
}
