#include "fileio/dwg/QvDwgR18FileRecover.h"

#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvObjLoadResolver.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbBlockTable.h"
#include "fileio/dwg/QvDwgStream.h"

#include <algorithm>

QV_DEFINE_MEMBERS(QvDwgR18FileRecover, QvDwgR18FileLoader, u"QvDwgR18FileRecover")

void QvDwgR18FileRecover::setAuditInfo(QvDbAuditInfo* info)
{
  keepRecoverAudit(info);
  QvDwgR18FileLoader::setAuditInfo(info);
}

void QvDwgR18FileRecover::attachDatabase(QvDbDatabase* database, QvDbHostAppProgressMeter* meter)
{
  beginRecover(database);
  QvDwgR18FileLoader::attachDatabase(database, meter);
  for (const MapEntry& entry : objectMap())
    m_idsOfOffset.emplace(entry.address, entry.id);
}

void QvDwgR18FileRecover::noteDamagedPages(const std::vector<QvDwgPagedContainer::DamagedPage>& pages)
{
  for (const QvDwgPagedContainer::DamagedPage& page : pages) {
    const QvString where = message(kRecoverAddress, QvString::fromUtf8(page.section).text(), std::uint32_t(page.address));
    if (page.mended)
      reportFinding(where, QvString(), message(kRecoverMended));
    else if (page.lost)
      reportFinding(where, QvString(), message(kRecoverSkip));
    else
      reportFinding(message(kRecoverCrcMismatch, where.text()), QvString(), QvString());
  }
}

void QvDwgR18FileRecover::sectionCheckFailed(int section)
{
  const int names[] = {kRecoverHeader, kRecoverClasses, kRecoverObjectMap};
  reportFinding(message(kRecoverCrcMismatch, message(names[section]).text()), QvString(), QvString());
}

// A record whose size runs past the objects' data is read to their end, its check
// value then left unchecked (the bytes where it would lie are the record's own).
std::vector<std::uint8_t> QvDwgR18FileRecover::readObjectRecord(std::uint64_t offset)
{
  const std::vector<std::uint8_t>& objects = objectsData();
  if (offset == 0 || offset >= objects.size())
    throw QvError(eDwgNeedsRecovery);
  const std::uint8_t* record = objects.data() + offset;
  const std::size_t available = objects.size() - std::size_t(offset);
  const std::uint32_t sizeBytes = recordSizeBytes(record, available);
  const std::uint32_t size = recordSize(record, sizeBytes);
  const std::uint32_t shrunk = recordSizeWithin(size, available - sizeBytes,
                                                message(kRecoverInvalidSizeAt, std::uint32_t(offset), int(size)));
  if (shrunk == size)
    return checkedRecord(record, available);
  return std::vector<std::uint8_t>(record + sizeBytes, record + sizeBytes + shrunk);
}

void QvDwgR18FileRecover::discardFailedObject(QvDbObject* object, const QvDbObjectId& id)
{
  m_failedObject = auditObjectText(object);
  settleLoadedObject(object, id);
  id.stub()->flags |= kStubErased;
}

QvSmartPtr<QvDbObject> QvDwgR18FileRecover::loadObjectAt(std::uint64_t offset)
{
  m_failedObject = QvString();
  try {
    return QvDwgR18FileLoader::loadObjectAt(offset);
  } catch (const QvError&) {
    // Every id of the address that still waits for the record loses it; the first names
    // a record that failed before its object was made.
    QvDbObjectId lost;
    const auto [first, last] = m_idsOfOffset.equal_range(offset);
    for (auto it = first; it != last; ++it) {
      QvIdStub* stub = it->second.stub();
      const auto* resolver = dynamic_cast<const QvObjLoadResolver*>(stub->object.get());
      if (stub->object && !resolver)
        continue;
      if (lost.isNullId())
        lost = it->second;
      stub->object = nullptr;
      stub->flags = (stub->flags & ~kStubInFile) | kStubLost | kStubErased;
    }
    const QvString object = m_failedObject.isEmpty() ? failedRecordText(offset, lost) : m_failedObject;
    reportFinding(message(kRecoverInvalidData, object.text()), QvString(), message(kRecoverRemoved));
  }
  return nullptr;
}

// A record that failed before its object was made is named all the same, so that the
// report says what was lost: by the class of its type when that much can be read, and by
// the handle of the id that lost it ("Null" only where no id waited for it).
QvString QvDwgR18FileRecover::failedRecordText(std::uint64_t offset, const QvDbObjectId& lost) const
{
  if (lost.isNullId())
    return QvString(u"Null");
  QvString className;
  try {
    const std::vector<std::uint8_t>& objects = objectsData();
    const std::uint8_t* record = objects.data() + offset;
    const std::size_t available = objects.size() - std::size_t(offset);
    const std::uint32_t sizeBytes = recordSizeBytes(record, available);
    QvDwgStream bits;
    bits.attachBuffer(record + sizeBytes, std::uint32_t(std::min<std::size_t>(available - sizeBytes, 4)));
    if (const QvRxClass* recordClass = classForTypeNumber(bits.readBitShort()))
      className = recordClass->className();
  }
  catch (const QvError&) {
  }
  return className + lost.handleOf().auditText();
}

void QvDwgR18FileRecover::finish()
{
  QvDwgR18FileLoader::finish();
  endRecover();
}

void QvDwgR18FileRecover::completeLoad()
{
  if (errorCount() != 0) {
    QvSmartPtr<QvDbBlockTable> blocks(kQvNoCheck, database()->blockTableId().fetchObject(kForWrite).get());
    if (blocks)
      ensureSpaceBlocks(blocks.get(), true);
    appendStrayEntities(objectMap());
  }
  QvDwgR18FileLoader::completeLoad();
}

void QvDwgR18FileRecover::endRecover()
{
  reportInfo(message(kRecoverTotalErrors, errorCount()));
}
