#include "entities/annotation/QvDimStyleRef.h"

#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbAuditMessages.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbDimStyleTableRecord.h"
#include "database/tables/QvDbSymbolTableRecord.h"

namespace {

constexpr int kMessageDimensionStyle = 329;

}

QvString dimStyleNameOf(const QvDbObjectId& styleId)
{
  return recordNameFromId(styleId);
}

void fillEffectiveDimVars(const QvDbObject* entity, const QvDbObjectId& styleId, QvDbDimStyleTableRecord* record)
{
  entity->requireReadAccess();
  record->requireWriteAccess();
  fillEffectiveDimVarsRecord(styleId, entity, record);
}

void applyDimStyleRecordAsOverrides(QvDbObject* entity, const QvDbObjectId& styleId,
                                    const QvDbDimStyleTableRecord* record)
{
  entity->requireWriteAccess();
  record->requireReadAccess();
  writeDimStyleOverrides(styleId, entity, record);
}

void auditDimStyleReference(QvDbEntityImpl* record, QvDbObjectId& styleId, QvDbAuditInfo* info)
{
  const QvSmartPtr<QvDbObject> style = styleId.fetchObject(kForRead);
  if (!QvDbDimStyleTableRecord::cast(style.get())) {
    const QvDbDatabase* database = record->database();
    const QvDbObjectId standard = database ? standardDimStyleId(database) : QvDbObjectId();
    info->addErrorsFound(1);
    info->printError(record->objectId().fetchObject(kForRead, true).get(),
                     auditMessage(database, kMessageDimensionStyle, auditIdText(styleId).text()),
                     auditMessage(database, kMessageInvalid), recordNameFromId(standard));
    if (info->repairsErrors() && !standard.isNullId()) {
      styleId = standard;
      info->addErrorsFixed(1);
    }
  }
  auditDimStyleOverrides(info, record->objectId());
}
