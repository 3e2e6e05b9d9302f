#include "database/core/QvDbFilerController.h"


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
