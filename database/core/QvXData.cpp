#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbAuditMessages.h"
#include "database/core/QvDbDwgFiler.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDbFilerController.h"
#include "database/core/QvDbHostWarnings.h"
#include "database/core/QvDbObject.h"
#include "database/core/QvDxfGroupCodes.h"
#include "database/core/QvErrorContextWithId.h"
#include "database/core/QvXDataIterator.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbSymbolTable.h"
#include "geometry/QvGeMatrix4x4.h"

namespace {

// A section set through setXData holds at most this many bytes less one.
constexpr std::uint32_t kSectionSizeLimit = 0x4000;
// What the 16-bit data length of an entry can hold.
constexpr std::uint32_t kEntryDataLimit = 0xFFFF;
// Codes of the items that follow a transformation.
constexpr int kWorldPositionCode = 1011;
constexpr int kWorldDisplacementCode = 1012;
constexpr int kWorldDirectionCode = 1013;
constexpr int kDistanceCode = 1041;
constexpr int kScaleFactorCode = 1042;

// The name of an entry's application: its record's, for an entry by id.
QvString entryAppName(const QvXDataEntry& entry, bool appsById)
{
  return appsById ? symbolTableRecordName(entry.appId) : entry.appName;
}

// The offset and size of the application's entry, or the block's end and 0 when it has none.
void findEntry(const QvXDataBlock& block, const QvString& appName, std::uint32_t& offset, std::uint32_t& size)
{
  QvXDataEntry entry;
  for (std::uint32_t at = 0; block.entryAt(at, entry); at = entry.end()) {
    if (entryAppName(entry, block.appsById).compareNoCase(appName) == 0) {
      offset = entry.offset;
      size = entry.end() - entry.offset;
      return;
    }
  }
  offset = block.bytes.length();
  size = 0;
}

}

QvDbObjectId registeredAppId(const QvDbDatabase* database, const QvString& name)
{
  return database ? symbolTableRecordId(database->databaseImpl()->regAppTableId, name) : QvDbObjectId();
}

QvSmartPtr<QvResBuf> QvDbObjectImpl::getXData(const QvString& appName, bool rawReferences) const
{
  if (!m_xdata)
    return nullptr;
  QvResBufChainBuilder chain;
  QvXDataEntry entry;
  for (std::uint32_t at = 0; m_xdata->entryAt(at, entry); at = entry.end()) {
    const QvString name = entryAppName(entry, m_xdata->appsById);
    if (!appName.isEmpty() && name.compareNoCase(appName) != 0)
      continue;
    chain.append(newResBufString(kXDataAppNameCode, name));
    QvXDataIterator items(m_xdata->classicLayout, &m_xdata->bytes, m_database, rawReferences);
    items.setRange(entry.dataOffset, entry.end());
    while (!items.atEnd())
      chain.append(items.getCurResbuf());
    if (!appName.isEmpty())
      break;
  }
  return chain.head();
}

void QvDbObjectImpl::setXData(const QvResBuf* chain, bool rawReferences)
{
  if (!chain)
    return;
  if (chain->restype() != kXDataAppNameCode)
    throw QvError_InvalidResBuf();
  if (!m_xdata)
    m_xdata = std::make_unique<QvXDataBlock>();
  QvDbDatabase* namesDatabase = hasStatus(kStatusCloned) ? nullptr : m_database;
  const QvResBuf* section = chain;
  while (section) {
    const QvString appName = section->getString();
    QvBinaryData data;
    QvXDataIterator items(m_xdata->classicLayout, &data, m_database, rawReferences);
    const QvResBuf* item = section->nextInChain();
    for (; item && item->restype() != kXDataAppNameCode; item = item->nextInChain()) {
      items.setFromResbuf(item);
      if (data.length() >= kSectionSizeLimit)
        throw QvError_XdataSizeExceeded(m_id);
    }
    if (m_xdata->bytes.isEmpty())
      m_xdata->appsById = namesDatabase != nullptr;
    QvDbObjectId appId;
    if (!data.isEmpty()) {
      if (m_xdata->appsById)
        appId = registeredAppId(namesDatabase, appName);
      if (m_xdata->appsById ? appId.isNullId() : appName.isEmpty())
        throw QvError(eInvalidRegApp);
    }
    std::uint32_t offset;
    std::uint32_t size;
    findEntry(*m_xdata, appName, offset, size);
    m_xdata->replaceEntry(offset, size, appId, appName, data);
    section = item;
  }
}

bool QvDbObjectImpl::hasXDataToFile() const
{
  return m_xdata && !m_xdata->bytes.isEmpty();
}

// ---- DWG form ----

void QvDbObjectImpl::writeXDataDwg(QvDbDwgFiler* filer)
{
  if (m_xdata && !m_xdata->bytes.isEmpty()) {
    const bool fileClassic = filer->dwgVersion() < kDwgAC701a;
    if (m_xdata->classicLayout != fileClassic) {
      QvXDataBlock converted;
      converted.appsById = m_xdata->appsById;
      converted.classicLayout = fileClassic;
      QvXDataEntry entry;
      for (std::uint32_t at = 0; m_xdata->entryAt(at, entry); at = entry.end()) {
        QvBinaryData items;
        items.setLength(entry.dataLength);
        std::copy(m_xdata->bytes.begin() + entry.dataOffset, m_xdata->bytes.begin() + entry.end(),
                  items.writableData());
        converted.replaceEntry(converted.bytes.length(), 0, entry.appId, entry.appName,
                               convertXDataItems(items, m_xdata->classicLayout, m_database));
      }
      *m_xdata = converted;
    }
    QvXDataEntry entry;
    for (std::uint32_t at = 0; m_xdata->entryAt(at, entry); at = entry.end()) {
      filer->writeInt16(std::int16_t(entry.dataLength));
      filer->writeHardPointerId(m_xdata->appsById ? entry.appId : registeredAppId(m_database, entry.appName));
      filer->writeBytes(m_xdata->bytes.begin() + entry.dataOffset, entry.dataLength);
    }
  }
  filer->writeInt16(0);
}

void QvDbObjectImpl::readXDataDwg(QvDbDwgFiler* filer)
{
  std::uint32_t length = std::uint16_t(filer->readInt16());
  if (length == 0) {
    m_xdata.reset();
    return;
  }
  auto block = std::make_unique<QvXDataBlock>();
  block->classicLayout = filer->dwgVersion() < kDwgAC701a;
  block->appsById = m_database != nullptr;
  const bool fileFiler = filer->filerKind() == kFileFiler;
  for (; length != 0; length = std::uint16_t(filer->readInt16())) {
    QvDbObjectId appId;
    if (fileFiler)
      appId = m_database ? m_database->idFromHandle(filer->readHandle(), false) : QvDbObjectId();
    else
      appId = filer->readHardPointerId();
    QvBinaryData data;
    filer->readBinary(data, std::int32_t(length));
    const QvString appName = block->appsById ? QvString() : symbolTableRecordName(appId);
    if (block->appsById ? appId.isNullId() : appName.isEmpty())
      throw QvError(eInvalidRegApp);
    block->replaceEntry(block->bytes.length(), 0, appId, appName, data);
  }
  m_xdata = std::move(block);
}

// ---- DXF form ----

void QvDbObjectImpl::writeXDataDxf(QvDbDxfFiler* filer) const
{
  if (!m_xdata)
    return;
  QvXDataEntry entry;
  for (std::uint32_t at = 0; m_xdata->entryAt(at, entry); at = entry.end()) {
    filer->writeString(kXDataAppNameCode, entryAppName(entry, m_xdata->appsById));
    QvXDataIterator items(m_xdata->classicLayout, &m_xdata->bytes, m_database);
    items.setRange(entry.dataOffset, entry.end());
    while (!items.atEnd()) {
      if (!items.writeCurrentToDxf(filer)) {
        warnHostForCode(m_database, eInvalidGroupCode, m_id);
        break;
      }
    }
  }
}

void QvDbObjectImpl::readXDataDxf(QvDbDxfFiler* filer)
{
  if (filer->atObjectEnd())
    return;
  while (!filer->atExtendedData() && !filer->atObjectEnd())
    filer->nextCode();
  while (filer->atExtendedData()) {
    filer->nextCode();
    const QvString appName = filer->readString();
    QvBinaryData data;
    QvXDataIterator items(false, &data, m_database);
    bool sectionFull = false;
    while (!filer->atObjectEnd() && !filer->atExtendedData()) {
      if (sectionFull) {
        filer->nextCode();
        continue;
      }
      const std::uint32_t before = data.length();
      int code = 0;
      if (!items.appendFromDxf(filer, &code)) {
        // The group is dropped: a recovering load records it, any other warns the host.
        const QvDbFilerController* controller = filer->controller();
        if (QvDbAuditInfo* audit = controller ? controller->auditInfo() : nullptr)
          reportRepair(audit, m_id, auditMessage(m_database, kMessageXDataGroupCode, code),
                       auditMessage(m_database, kMessageInvalid), auditMessage(m_database, kMessageRemoved));
        else
          warnHostForCode(m_database, eInvalidGroupCode, m_id);
      }
      else if (data.length() > kEntryDataLimit) {
        // The entry's 16-bit length cannot hold more: the rest of the section is dropped.
        data.setLength(before);
        sectionFull = true;
        warnHostForCode(m_database, eXdataSizeExceeded, m_id);
      }
    }
    if (data.isEmpty())
      continue;
    if (!m_xdata)
      m_xdata = std::make_unique<QvXDataBlock>();
    if (m_xdata->bytes.isEmpty()) {
      m_xdata->appsById = m_database && !m_database->databaseImpl()->regAppTableId.isNullId();
      m_xdata->classicLayout = false;
    }
    else if (m_xdata->classicLayout) {
      data = convertXDataItems(data, false, m_database);
    }
    const QvDbObjectId appId = m_xdata->appsById ? registeredAppId(m_database, appName) : QvDbObjectId();
    if (m_xdata->appsById ? appId.isNullId() : appName.isEmpty())
      throw QvError(eInvalidRegApp);
    std::uint32_t offset;
    std::uint32_t size;
    findEntry(*m_xdata, appName, offset, size);
    m_xdata->replaceEntry(offset, size, appId, appName, data);
  }
}

// ---- Transformation ----

void QvDbObjectImpl::transformXData(const QvGeMatrix4x4& matrix)
{
  if (!m_xdata)
    return;
  const double scale = matrix.axisScale();
  QvXDataEntry entry;
  for (std::uint32_t at = 0; m_xdata->entryAt(at, entry); at = entry.end()) {
    QvXDataIterator items(m_xdata->classicLayout, &m_xdata->bytes, m_database);
    items.setRange(entry.dataOffset, entry.end());
    for (; !items.atEnd(); items.next()) {
      QvXDataIteratorImpl& item = items.impl();
      const int code = item.curRestype();
      if (code == kWorldPositionCode) {
        item.setPoint(code, multiplyMatrixPoint(matrix, item.getPoint()));
      }
      else if (code == kWorldDisplacementCode || code == kWorldDirectionCode) {
        const QvGePoint3d stored = item.getPoint();
        QvGeVector3d vector(stored.x, stored.y, stored.z);
        vector.applyMatrix(matrix);
        if (code == kWorldDirectionCode && !vector.isZeroLength())
          vector.makeUnit();
        item.setPoint(code, QvGePoint3d(vector.x, vector.y, vector.z));
      }
      else if (code == kDistanceCode || code == kScaleFactorCode) {
        item.setDouble(code, item.getDouble() * scale);
      }
    }
  }
}
