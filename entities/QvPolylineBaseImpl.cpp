#include "entities/QvPolylineBaseImpl.h"

#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDbFilerController.h"
#include "database/core/QvDbHostWarnings.h"
#include "entities/QvDbLoadChecks.h"

namespace {

constexpr int kMessageInvalidSubentity = 356;
constexpr int kMessageInvalid = 188;
constexpr int kMessageRemoved = 207;
// Filer kind 3 reads the header alone.
constexpr int kHeaderOnlyFiler = 3;

}

void QvPolylineBaseImpl::audit(QvDbAuditInfo* info)
{
  QvDbEntityImpl::audit(info);
  checkAndRepairList(info);
}

std::vector<QvSmartPtr<QvDbEntity>> QvPolylineBaseImpl::openMembers(int mode) const
{
  // The iterator also walks a list held in pointer form, outside any database.
  std::vector<QvSmartPtr<QvDbEntity>> members;
  for (const QvSmartPtr<QvDbObjectIterator> it = makeIterator(); !it->done(); it->step()) {
    if (QvSmartPtr<QvDbEntity> member = it->entity(mode))
      members.push_back(std::move(member));
  }
  return members;
}

void QvPolylineBaseImpl::readVertexSequence(QvDbDxfFiler* filer)
{
  if (filer->filerKind() == kHeaderOnlyFiler)
    return;
  readDxfSequence(filer, [&](const QvSmartPtr<QvDbObject>& object, bool end) {
    if (end) {
      if (object) {
        sequenceEndId = object->objectImpl()->objectId();
        object->assignOwner(objectId());
      }
      return;
    }
    if (!object)
      return;
    // A loaded object that is not an entity throws QvError_NotThatKindOfClass here.
    const QvSmartPtr<QvDbEntity> entity(object.get());
    if (acceptsEntityClass(entity->classOf())) {
      entity->assignOwner(QvDbObjectId());
      addEntityId(entity.get());
    }
    else {
      const QvString value = auditMessage(database(), kMessageInvalidSubentity, auditObjectText(entity.get()).text());
      if (QvDbAuditInfo* info = loadAuditOf(this)) {
        info->addErrorsFound(1);
        info->addErrorsFixed(1);
        info->printError(objectId().fetchObject(kForRead, true).get(), value,
                         auditMessage(database(), kMessageInvalid), auditMessage(database(), kMessageRemoved));
      }
      else {
        warnHost(database(), value);
      }
    }
  });
}
