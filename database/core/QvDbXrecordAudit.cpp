#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbAuditMessages.h"
#include "database/core/QvDbXrecord.h"

namespace {

constexpr int kHighestMergeStyle = 5;

constexpr int kMessageSetToInteger = 194;
constexpr int kMessageInvalidGroupCode = 233;

}

void QvDbXrecordImpl::audit(QvDbAuditInfo* info)
{
  QvDbObjectImpl::audit(info);
  const QvSmartPtr<QvDbXrecord> self(objectId().openObjectOrThrow(kForRead));
  const QvDbDatabase* owner = database();
  const bool repair = info->repairsErrors();
  std::int32_t errors = 0;

  const int mergeStyle = cloningFlags & kMergeStyleBits;
  if (mergeStyle > kHighestMergeStyle) {
    ++errors;
    info->printError(self.get(), auditMessage(owner, kMessageMergeStyle, mergeStyle),
                     auditMessage(owner, kMessageNotInRange, 0, kHighestMergeStyle),
                     auditMessage(owner, kMessageSetToInteger, kDefaultMergeStyle));
    if (repair)
      cloningFlags = std::uint8_t((cloningFlags & ~kMergeStyleBits) | kDefaultMergeStyle);
  }

  try {
    self->dataChain();
  }
  catch (const QvError& error) {
    if (error.resultCode() != eInvalidGroupCode)
      throw;
    ++errors;
    info->printError(self.get(), auditMessage(owner, kMessageInvalidGroupCode), auditMessage(owner, kMessageInvalid),
                     auditMessage(owner, kMessageRemoved));
    if (repair)
      data.clear();
  }

  if (errors > 0) {
    info->addErrorsFound(errors);
    if (repair)
      info->addErrorsFixed(errors);
  }
}
