#include "fileio/dxf/QvDbCommonDxfFilerImpl.h"

#include "database/core/QvDbFilerController.h"
#include "database/core/QvDxfGroupCodes.h"
#include "database/drawing/QvDbDatabase.h"
#include "fileio/dxf/QvDbDxfWriter.h"

namespace {

bool isOwnerReference(int code)
{
  const int type = groupCodeValueType(code);
  return type == kDxfSoftOwner || type == kDxfHardOwner;
}

}

std::int32_t QvDbCommonDxfFilerImpl::tell() const
{
  return std::int32_t(stream()->position());
}

QvStreamBuf* QvDbCommonDxfFilerImpl::stream() const
{
  QvStreamBuf* controllerStream = m_controller ? m_controller->stream() : nullptr;
  if (!controllerStream)
    throw QvError(eNotApplicable);
  return controllerStream;
}

int QvDbCommonDxfFilerImpl::drawingCodePage() const
{
  return drawingTextCodePage(database());
}

QvDbObjectId QvDbCommonDxfFilerImpl::resolveReference(QvDbHandleValue handle, int code) const
{
  const bool ownership = isOwnerReference(code);
  const QvDbObjectId id = resolveReadReference(database(), m_controller, handle, ownership);
  if (ownership && m_controller && !id.isNullId())
    id.fetchObject(kForRead);
  return id;
}

void QvDbCommonDxfFilerImpl::noteReferenceWritten(int code, const QvDbObjectId& id) const
{
  if (id.isNullId() || !isOwnerReference(code) || !m_controller)
    return;
  if (QvSmartPtr<QvDbDxfWriter> writer = QvDbDxfWriter::cast(m_controller))
    writer->appendObjectToWrite(id);
}
