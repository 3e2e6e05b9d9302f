#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbAuditMessages.h"
#include "database/core/QvDbObject.h"
#include "database/core/QvDxfGroupCodes.h"
#include "database/core/QvXDataBlock.h"
#include "database/core/QvXDataIterator.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbRegAppTable.h"

#include <algorithm>

namespace {

constexpr int kMessageReactorId = 226;
constexpr int kMessageExtensionDictionaryId = 227;
constexpr int kMessageXDataRegApp = 230;
constexpr int kMessageXDataHandle = 232;

// Whether the extension dictionary reference is sound: a dictionary other than the
// database's named-objects dictionary.
bool isUsableExtensionDictionary(const QvDbObject* object, const QvDbDatabase* database)
{
  return object && QvDbDictionary::cast(object) &&
         !(database && object->objectImpl()->objectId() == database->databaseImpl()->namedObjectsDictionaryId);
}

// The registered application an xdata entry should have: its record when that is a live
// record of the table whose name leads back to it.
bool isRegisteredApp(const QvDbDatabase* database, const QvDbObjectId& appId)
{
  if (appId.isNullId() || appId.wasErased())
    return false;
  const QvString name = symbolTableRecordName(appId);
  return !name.isEmpty() && registeredAppId(database, name) == appId;
}

// A copy of the packed items of an entry.
QvBinaryData entryItems(const QvXDataBlock& block, const QvXDataEntry& entry)
{
  QvBinaryData items;
  items.setLength(entry.dataLength);
  std::copy(block.bytes.begin() + entry.dataOffset, block.bytes.begin() + entry.end(), items.writableData());
  return items;
}

// Unerases the registered application an entry names when it is only erased; false when
// it cannot be had back that way.
bool reviveRegApp(const QvDbObjectId& appId)
{
  if (appId.isNullId() || !appId.wasErased() || !appId.hasObjectInMemory())
    return false;
  const QvSmartPtr<QvDbObject> record = appId.fetchObject(kForWrite, true);
  return record && record->setErased(false) == eOk;
}

}

void QvDbObject::auditObject(QvDbAuditInfo* info)
{
  if (!info->repairsErrors()) {
    requireReadAccess();
    m_impl->audit(info);
    return;
  }
  const bool wasModified = isModified();
  requireWriteAccess();
  const std::int32_t found = info->errorsFound();
  m_impl->audit(info);
  if (info->errorsFound() == found && !wasModified)
    m_impl->setModifiedFlag(false);
}

void QvDbObjectImpl::audit(QvDbAuditInfo* info)
{
  const QvSmartPtr<QvDbObject> self = m_id.openObjectOrThrow(kForRead);
  const bool repair = info->repairsErrors();
  std::int32_t errors = 0;

  if (!m_extensionDictionary.isNullId() && !m_extensionDictionary.wasErased()) {
    const QvSmartPtr<QvDbObject> dictionary = m_extensionDictionary.fetchObject(kForRead);
    if (!isUsableExtensionDictionary(dictionary.get(), m_database)) {
      ++errors;
      const QvString text = dictionary ? auditObjectText(dictionary.get()) : auditIdText(m_extensionDictionary);
      info->printError(self.get(), auditMessage(m_database, kMessageExtensionDictionaryId, text.text()),
                       auditMessage(m_database, kMessageInvalid), auditMessage(m_database, kMessageSetToNull));
      if (repair)
        m_extensionDictionary = QvDbObjectId();
    }
  }

  // A reactor fetched may change this list as it closes: the walk covers the reactors
  // the list held when it began.
  const QvArray<QvDbObjectId> reactors = m_persistentReactors;
  for (const QvDbObjectId& reactorId : reactors) {
    if (reactorId.fetchObject(kForRead, true))
      continue;
    ++errors;
    info->printError(self.get(), auditMessage(m_database, kMessageReactorId, auditIdText(reactorId).text()),
                     auditMessage(m_database, kMessageInvalid), auditMessage(m_database, kMessageRemoved));
    if (repair)
      m_persistentReactors.removeFirst(reactorId);
  }

  if (errors > 0) {
    info->addErrorsFound(errors);
    if (repair)
      info->addErrorsFixed(errors);
  }
  auditXData(info);
}

void QvDbObjectImpl::auditXData(QvDbAuditInfo* info)
{
  if (!m_xdata)
    return;
  const QvSmartPtr<QvDbObject> self = m_id.openObjectOrThrow(kForRead);
  const bool repair = info->repairsErrors();
  const QvString invalid = auditMessage(m_database, kMessageInvalid);
  std::int32_t errors = 0;

  QvXDataEntry entry;
  for (std::uint32_t at = 0; m_xdata->entryAt(at, entry);) {
    const QvString appName = m_xdata->appsById ? symbolTableRecordName(entry.appId) : entry.appName;
    const QvDbObjectId appId = m_xdata->appsById ? entry.appId : registeredAppId(m_database, appName);
    if (!isRegisteredApp(m_database, appId)) {
      ++errors;
      const QvString shown = appName.isEmpty() ? entry.appId.handleOf().toText() : appName;
      info->printError(self.get(), auditMessage(m_database, kMessageXDataRegApp, shown.text()), invalid,
                       auditMessage(m_database, kMessageCreated));
      if (repair) {
        if (!reviveRegApp(entry.appId)) {
          if (!m_xdata->appsById && appName.isEmpty()) {
            m_xdata->replaceEntry(entry.offset, entry.end() - entry.offset, QvDbObjectId(), QvString(),
                                  QvBinaryData());
            continue;
          }
          // A lost record comes back under its own name, or a generated one.
          const QvString name = appName.isEmpty() ? auditGeneratedNameForId(entry.appId) : appName;
          const QvSmartPtr<QvDbRegAppTable> table(
              m_database->databaseImpl()->regAppTableId.openObjectOrThrow(kForWrite));
          const QvDbObjectId madeId = table->ensureRecord(name);
          if (m_xdata->appsById) {
            m_xdata->replaceEntry(entry.offset, entry.end() - entry.offset, madeId, QvString(),
                                  entryItems(*m_xdata, entry));
          }
        }
        m_xdata->entryAt(at, entry);
      }
    }

    bool entryRemoved = false;
    QvXDataIterator items(m_xdata->classicLayout, &m_xdata->bytes, m_database);
    items.setRange(entry.dataOffset, entry.end());
    while (!items.atEnd()) {
      QvXDataIteratorImpl& item = items.impl();
      const int code = item.curRestype();
      if (item.packedType(code) == kDxfNoValue) {
        ++errors;
        info->printError(self.get(), auditMessage(m_database, kMessageXDataGroupCode, code), invalid,
                         auditMessage(m_database, kMessageRemoved));
        if (repair) {
          m_xdata->replaceEntry(entry.offset, entry.end() - entry.offset, QvDbObjectId(), QvString(), QvBinaryData());
          entryRemoved = true;
        }
        break;
      }
      if (code == kXDataLayerNameCode || code == kXDataHandleCode) {
        const QvDbHandleValue handle = item.getHandle();
        if (!handle.isNull() && !(m_database && m_database->idFromHandle(handle).fetchObject(kForRead))) {
          ++errors;
          info->printError(self.get(), auditMessage(m_database, kMessageXDataHandle, handle.toText().text()),
                           invalid, auditMessage(m_database, kMessageSetToNull));
          if (repair)
            item.setHandle(code, QvDbHandleValue());
        }
      }
      items.next();
    }
    if (!entryRemoved)
      at = entry.end();
  }

  if (errors > 0) {
    info->addErrorsFound(errors);
    if (repair)
      info->addErrorsFixed(errors);
  }
}
