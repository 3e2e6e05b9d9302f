#include "fileio/dxf/QvDbCommonDxfFilerImpl.h"

#include "database/core/QvDxfGroupCodes.h"
#include "database/drawing/QvDbDatabase.h"
#include "fileio/dxf/QvDbDxfWriter.h"

namespace {

// The code page of a database without one: "ANSI_1252".
constexpr int kAnsi1252CodePage = 30;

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
  const QvDbDatabase* owner = database();
  return owner ? owner->databaseImpl()->header().DWGCODEPAGE : kAnsi1252CodePage;
}

QvDbObjectId QvDbCommonDxfFilerImpl::resolveReference(QvDbHandleValue handle, int code) const
{
  if (handle.isNull())
    return QvDbObjectId();
  QvDbDatabase* owner = database();
  if (!owner)
    throw QvError(eNoDatabase);
  const QvDbObjectId id = owner->idFromHandle(handle, true);
  if (m_controller && isOwnerReference(code)) {
    const QvDbObjectId reading = m_controller->currentObjectId();
    if (!reading.isNullId())
      id.stub()->ownerId = reading;
    id.fetchObject(kForRead);
  }
  return id;
}

void QvDbCommonDxfFilerImpl::noteReferenceWritten(int code, const QvDbObjectId& id) const
{
  if (id.isNullId() || !isOwnerReference(code) || !m_controller)
    return;
  if (QvSmartPtr<QvDbDxfWriter> writer = QvDbDxfWriter::cast(m_controller))
    writer->appendObjectToWrite(id);
}
