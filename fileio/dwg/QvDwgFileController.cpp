#include "fileio/dwg/QvDwgFileController.h"

#include "database/classes/QvDbClassTable.h"
#include "database/classes/QvDbDwgClassMap.h"
#include "database/classes/QvDbPendingClasses.h"
#include "database/core/QvDbColor.h"
#include "database/core/QvDbFiler.h"
#include "entities/proxy/QvDbProxyEntity.h"
#include "objects/proxy/QvDbProxyObject.h"

QV_DEFINE_RTTI_MEMBERS(QvDwgFileController, QvDbFilerController, u"QvDwgFileController")
QV_DEFINE_RTTI_MEMBERS(QvDwgInController, QvDwgFileController, u"QvDwgInController")

namespace {

constexpr int kColorTypeNumber = 83;

}

QvStreamWithCrc16* QvDwgFileController::crc16StreamOf() const
{
  return queryCrc16Stream(stream());
}

QvRxClass* QvDwgInController::classForTypeNumber(int typeNumber) const
{
  if (typeNumber == 0)
    throw QvError(eInvalidInput);
  QvRxClass* found = nullptr;
  const QvDbDwgClassMap* classMap = databaseModule();
  int maintenance = 0;
  const int version = dwgVersion(&maintenance);
  if (typeNumber > 0 && typeNumber < QvDbDwgClassMap::kEntryCount) {
    if (classMap) {
      const QvDbDwgClassMap::Entry& entry = classMap->entryAt(typeNumber);
      if (!entry.className().isEmpty())
        found = const_cast<QvDbDwgClassMap::Entry*>(&entry);
    }
  }
  else if (typeNumber == kColorTypeNumber && version == kDwgR2004 && maintenance == 0) {
    found = QvDbColor::classDescriptor();
  }
  else if (typeNumber == QvDbDwgClassMap::kProxyEntityType) {
    found = QvDbProxyEntity::classDescriptor();
  }
  else if (typeNumber == QvDbDwgClassMap::kProxyObjectType) {
    found = QvDbProxyObject::classDescriptor();
  }
  else if (typeNumber >= kFirstClassNumber) {
    found = classByNumber(typeNumber);
  }
  if (!found)
    throw QvError(eDwgNeedsRecovery);
  return found;
}

std::uint32_t QvDwgInController::bytesLeft() const
{
  QvStreamBuf* in = stream();
  if (!in)
    return 0;
  const std::uint32_t size = in->size();
  const std::uint32_t position = in->position();
  return position < size ? size - position : 0;
}

const std::vector<std::uint8_t>& QvDwgInController::readChunkToBuffer(std::uint32_t count, QvStreamBuf* from)
{
  if (count > bytesLeft())
    throw QvError(eEndOfFile);
  m_scratch.resize(count);
  readChunk(m_scratch.data(), count, from);
  return m_scratch;
}

void QvDwgInController::readChunk(std::uint8_t* into, std::uint32_t count, QvStreamBuf* from)
{
  if (count > bytesLeft())
    throw QvError(eEndOfFile);
  if (count)
    (from ? from : stream())->readBlock(into, count);
}
