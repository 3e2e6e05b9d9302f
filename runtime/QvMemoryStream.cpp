#include "runtime/QvMemoryStream.h"

#include "runtime/QvMemoryStreamImpl.h"
#include "runtime/QvRxClass.h"

QV_DEFINE_RTTI_MEMBERS(QvMemoryStream, QvStreamBuf, u"QvMemoryStream")

namespace {

// The runtime's memory stream: the only one that names itself.
class RuntimeMemoryStream : public QvMemoryStreamImpl<QvMemoryStream>
{
public:
  QvString streamName() const override
  {
    return QvString::format(u"MemoryStream0x%p.TMP", static_cast<const void*>(this));
  }
};

}

QvSmartPtr<QvMemoryStream> QvMemoryStream::makeStream(std::uint32_t pageSize)
{
  QvSmartPtr<QvMemoryStream> stream = QvRxObjectImpl<RuntimeMemoryStream>::createObject();
  stream->assignPageSize(pageSize);
  return stream;
}
