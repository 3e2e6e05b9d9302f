#include "fileio/dxf/QvDbCommonDxfFilerImpl.h"

#include "database/core/QvDbFilerController.h"
#include "database/core/QvDxfGroupCodes.h"
#include "database/drawing/QvDbDatabase.h"
#include "runtime/QvAnsiString.h"
#include "fileio/dxf/QvDbDxfWriter.h"

#include <algorithm>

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

bool QvDbCommonDxfFilerImpl::atMissingMarker()
{
  if (m_markerlessStart < 0)
    return false;
  seek(m_markerlessStart, kSeekFromStart);
  return true;
}

QvString QvDbCommonDxfFilerImpl::plainTextString(std::string_view bytes)
{
  const auto make = [](std::string_view plain) {
    QvString text;
    if (!plain.empty())
      std::copy(plain.begin(), plain.end(), text.lockBufferSetLength(int(plain.size())));
    return text;
  };
  if (bytes.empty() || bytes.size() > kSharedTextLength)
    return make(bytes);
  std::uint32_t hash = 2166136261u;
  for (const char ch : bytes)
    hash = (hash ^ std::uint8_t(ch)) * 16777619u;
  SharedText& shared = m_sharedTexts[hash % kSharedTexts];
  if (shared.bytes != bytes) {
    shared.bytes.assign(bytes);
    shared.text = make(bytes);
  }
  return shared.text;
}

bool QvDbCommonDxfFilerImpl::plainTextEquals(std::string_view bytes, const QvString& text)
{
  const char16_t* chars = text.text();
  return std::size_t(text.length()) == bytes.size() &&
         std::equal(bytes.begin(), bytes.end(), chars, [](char byte, char16_t ch) { return char16_t(byte) == ch; });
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

std::string QvDbCommonDxfFilerImpl::textInCodePage(const QvString& text, int codePage)
{
  const QvAnsiString narrow(text, codePage);
  return std::string(narrow.text(), std::size_t(narrow.length()));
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
