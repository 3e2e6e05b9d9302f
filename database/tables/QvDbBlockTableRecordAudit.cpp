#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbAuditMessages.h"
#include "database/core/QvDbObjectIterator.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "entities/QvDbBlockBegin.h"
#include "entities/QvDbBlockEnd.h"
#include "entities/text/QvDbAttributeDefinition.h"
#include "database/tables/QvDbSortentsTable.h"

namespace {

constexpr int kMessageRecordComment = 289;
constexpr int kMessageLayoutWithAttributeDefinitionsFlag = 290;
constexpr int kMessageFlagWithoutAttributeDefinitions = 291;
constexpr int kMessageAttributeDefinitionsWithoutFlag = 293;
constexpr int kMessageNotSortentsTable = 294;
constexpr int kMessageDisparity = 192;

// The messages of one of the two marker entities.
struct MarkerMessages
{
  int erased;
  int invalid;
  int foreignOwner;
};

constexpr MarkerMessages kBlockBeginMessages{283, 284, 285};
constexpr MarkerMessages kBlockEndMessages{286, 287, 288};

// Checks the BLOCK or ENDBLK entity of the record; answers whether it was found wrong.
// A repair unerases an erased marker, or makes a new one in place of a missing one or
// one of another class or owner.
template <class Marker>
bool auditMarker(QvDbBlockTableRecord* record, QvDbObjectId& markerId, const MarkerMessages& messages,
                 QvDbAuditInfo* info, QvSmartPtr<Marker> (QvDbBlockTableRecord::*make)(int))
{
  const QvDbDatabase* database = record->objectImpl()->database();
  const bool repair = info->repairsErrors();
  const QvSmartPtr<QvDbObject> marker = markerId.fetchObject(kForRead, true);
  const bool ofClass = marker && Marker::cast(marker.get());
  if (ofClass && markerId.wasErased()) {
    info->printError(record, auditMessage(database, messages.erased), auditMessage(database, kMessageInvalid),
                     auditMessage(database, kMessageUnerased));
    if (repair)
      markerId.openObjectOrThrow(kForWrite, true)->setErased(false);
    return true;
  }
  QvString finding;
  if (!ofClass) {
    finding = auditMessage(database, messages.invalid);
  }
  else {
    const QvDbObjectId owner = marker->objectImpl()->ownerId();
    if (owner.isNullId() || owner == record->objectImpl()->objectId())
      return false;
    finding = auditMessage(database, messages.foreignOwner, auditIdText(owner).text());
  }
  info->printError(record, finding, auditMessage(database, kMessageInvalid), auditMessage(database, kMessageCreated));
  if (repair) {
    markerId = QvDbObjectId();
    (record->*make)(kForRead);
  }
  return true;
}

}

void QvDbBlockTableRecordImpl::audit(QvDbAuditInfo* info)
{
  QvDbSymbolTableRecordImpl::audit(info);
  const QvSmartPtr<QvDbBlockTableRecord> record(objectId().openObjectOrThrow(kForRead));
  const bool repair = info->repairsErrors();
  std::int32_t errors = 0;

  if (auditMarker(record.get(), blockBeginId, kBlockBeginMessages, info, &QvDbBlockTableRecord::blockBeginEntity))
    ++errors;
  if (auditMarker(record.get(), blockEndId, kBlockEndMessages, info, &QvDbBlockTableRecord::blockEndEntity))
    ++errors;

  if (description.findOneOf(u"\r\n") >= 0) {
    QvString repaired = description;
    repaired.replaceChar(u'\r', u' ');
    repaired.replaceChar(u'\n', u' ');
    ++errors;
    info->printError(record.get(), auditMessage(database(), kMessageRecordComment),
                     auditMessage(database(), kMessageInvalid), repaired);
    if (repair)
      description = repaired;
  }

  checkAndRepairList(info);

  if (layoutId.isNullId()) {
    bool hasDefinitions = false;
    for (QvSmartPtr<QvDbObjectIterator> it = record->makeEntityIterator(); !it->done() && !hasDefinitions; it->step())
      hasDefinitions = bool(QvDbAttributeDefinition::cast(it->objectId().fetchObject(kForRead).get()));
    if (hasDefinitions != hasFlag(kBlockHasAttributeDefinitions)) {
      ++errors;
      info->printError(record.get(),
                       auditMessage(database(), hasDefinitions ? kMessageAttributeDefinitionsWithoutFlag
                                                               : kMessageFlagWithoutAttributeDefinitions),
                       auditMessage(database(), kMessageDisparity),
                       auditMessage(database(), hasDefinitions ? kMessageSetToTrue : kMessageSetToFalse));
      if (repair)
        setFlag(kBlockHasAttributeDefinitions, hasDefinitions);
    }
  }

  // Appending never sets the flag on a layout's block: a set flag came from the file.
  if (!layoutId.isNullId() && hasFlag(kBlockHasAttributeDefinitions)) {
    ++errors;
    const QvString setToFalse = auditMessage(database(), kMessageSetToFalse);
    info->printError(record.get(), auditMessage(database(), kMessageLayoutWithAttributeDefinitionsFlag), setToFalse,
                     setToFalse);
    if (repair)
      setFlag(kBlockHasAttributeDefinitions, false);
  }

  // A draw order kept under the record must be a sort-entities table. An extension
  // dictionary that does not open as one is the object audit's to report.
  const QvDbObjectId extensionId = record->extensionDictionaryId();
  if (const QvSmartPtr<QvDbDictionary> extension(kQvNoCheck, extensionId.fetchObject(kForRead).get()); extension) {
    const QvDbObjectId orderId = extension->getAt(kSortentsEntryName);
    if (!orderId.isNullId() && !QvDbSortentsTable::cast(orderId.fetchObject(kForRead).get())) {
      ++errors;
      info->printError(record.get(), auditMessage(database(), kMessageNotSortentsTable, auditIdText(orderId).text()),
                       auditMessage(database(), kMessageInvalid), auditMessage(database(), kMessageRemoved));
      if (repair)
        QvSmartPtr<QvDbDictionary>(extensionId.openObjectOrThrow(kForWrite))->removeId(orderId);
    }
  }

  if (errors > 0) {
    info->addErrorsFound(errors);
    if (repair)
      info->addErrorsFixed(errors);
  }
}
