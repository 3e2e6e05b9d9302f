#include "entities/QvPolylineBaseImpl.h"

#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbAuditMessages.h"
#include "database/core/QvDbDxfFiler.h"
#include "database/core/QvDbFilerController.h"
#include "database/core/QvDbHostWarnings.h"
#include "entities/QvDbFaceRecord.h"
#include "entities/QvDbLoadChecks.h"

namespace {

constexpr int kMessageLayerMismatch = 335;
constexpr int kMessageLinetypeMismatch = 336;
constexpr int kMessageColorMismatch = 337;
constexpr int kMessageShouldMatchOwner = 338;
constexpr int kMessageSetToLayer = 339;
constexpr int kMessageSetToLinetype = 340;
constexpr int kMessageSetToNumber = 194;
constexpr int kMessageCurveType = 360;
constexpr int kMessageCurveTypes = 361;
// Filer kind 3 reads the header alone.
constexpr int kHeaderOnlyFiler = 3;

}

void QvPolylineBaseImpl::audit(QvDbAuditInfo* info)
{
  QvDbEntityImpl::audit(info);
  checkAndRepairList(info);
  const bool repair = info->repairsErrors();
  const QvSmartPtr<QvDbEntity> self(kQvNoCheck, objectId().fetchObject(kForRead, true).get());
  if (!self)
    return;
  const QvDbObjectId layer = self->getLayerId();
  const QvDbObjectId linetype = self->getLinetypeId();
  QvDbDatabase* db = database();
  std::int32_t errors = 0;
  for (const QvSmartPtr<QvDbEntity>& member : openMembers(kForRead)) {
    if (classInherits(member->classOf(), QvDbFaceRecord::classDescriptor()))
      continue;
    QvDbEntityImpl* m = member->entityImpl();
    if (member->getLayerId() != layer) {
      ++errors;
      info->printError(member.get(), auditMessage(db, kMessageLayerMismatch, auditIdText(member->getLayerId()).text()),
                       auditMessage(db, kMessageShouldMatchOwner),
                       auditMessage(db, kMessageSetToLayer, auditIdText(layer).text()));
      if (repair)
        m->layerId = layer;
    }
    if (member->getLinetypeId() != linetype) {
      ++errors;
      info->printError(member.get(),
                       auditMessage(db, kMessageLinetypeMismatch, auditIdText(member->getLinetypeId()).text()),
                       auditMessage(db, kMessageShouldMatchOwner),
                       auditMessage(db, kMessageSetToLinetype, auditIdText(linetype).text()));
      if (repair)
        m->linetypeId = linetype;
    }
    if (m->color != color) {
      ++errors;
      info->printError(member.get(), auditMessage(db, kMessageColorMismatch, int(member->colorIndex())),
                       auditMessage(db, kMessageShouldMatchOwner),
                       auditMessage(db, kMessageSetToNumber, int(self->colorIndex())));
      if (repair)
        m->color = color;
    }
  }
  if (curveType != 0 && curveType != 5 && curveType != 6 && curveType != 8) {
    ++errors;
    info->printError(self.get(), auditMessage(db, kMessageCurveType, int(curveType)),
                     auditMessage(db, kMessageCurveTypes, 0, 5, 6, 8), auditMessage(db, kMessageSetToNumber, 0));
    if (repair)
      curveType = 0;
  }
  info->addErrorsFound(errors);
  if (repair)
    info->addErrorsFixed(errors);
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
