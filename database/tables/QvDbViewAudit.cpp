#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbAuditMessages.h"
#include "database/tables/QvDbViewTableRecord.h"

namespace {

constexpr double kWidthFloor = 1e-10;
constexpr double kPaperSpaceLens = 50.0;

constexpr int kMessageNotReal = 177;
constexpr int kMessageViewWidth = 274;

// Counts one finding of the record and, when repairing, its repair.
void countFinding(QvDbAuditInfo* info)
{
  info->addErrorsFound(1);
  if (info->repairsErrors())
    info->addErrorsFixed(1);
}

}

void QvDbAbstractViewTableRecordImpl::audit(QvDbAuditInfo* info)
{
  QvDbSymbolTableRecordImpl::audit(info);
  auditViInfo(info, objectId(), *this);
  if (viewWidth > kWidthFloor)
    return;
  const QvSmartPtr<QvDbObject> self = objectId().openObjectOrThrow(kForRead);
  info->printError(self.get(), auditMessage(database(), kMessageViewWidth, viewWidth),
                   auditMessage(database(), kMessageNotPositive), auditMessage(database(), kMessageSetToReal, 1.0));
  countFinding(info);
  if (info->repairsErrors())
    viewWidth = 1.0;
}

void QvDbViewTableRecordImpl::audit(QvDbAuditInfo* info)
{
  QvDbAbstractViewTableRecordImpl::audit(info);
  if (!(flags & kViewPaperSpace) || lensLength == kPaperSpaceLens)
    return;
  const QvSmartPtr<QvDbObject> self = objectId().openObjectOrThrow(kForRead);
  info->printError(self.get(), auditMessage(database(), kMessageLensLength, lensLength),
                   auditMessage(database(), kMessageNotReal, kPaperSpaceLens),
                   auditMessage(database(), kMessageSetToReal, kPaperSpaceLens));
  countFinding(info);
  if (info->repairsErrors())
    lensLength = kPaperSpaceLens;
}
