#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbEvalWatcherPE.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbDimStyleTableRecord.h"
#include "entities/annotation/QvDbLeader.h"
#include "entities/text/QvDbMText.h"

#include <algorithm>
#include <cmath>

// The tie between a leader and its annotation: the leader keeps the annotation's id and
// kind, the annotation keeps the leader among its persistent reactors and tells it when
// it changes or is erased, and the leader then moves its last vertex to it.

namespace {

constexpr int kMessageInvalid = 188;
constexpr int kMessageDisparity = 192;
constexpr int kMessageSetToNull = 204;

// The leader's id off the reactors of its old annotation (erased ones too).
void untie(const QvDbObjectId& annotationId, const QvDbObjectId& leaderId)
{
  if (const QvSmartPtr<QvDbObject> annotation = annotationId.fetchObject(kForWrite, true))
    annotation->removePersistentReactor(leaderId);
}

// The one watcher of every leader: a changed annotation moves the leader's last vertex.
class LeaderWatcher : public QvStaticRxObject<QvDbEvalWatcherPE>
{
public:
  void watchedObjectModified(QvDbObject* watcher, const QvDbObject* changed) override
  {
    const QvSmartPtr<QvDbLeader> leader = QvDbLeader::cast(watcher);
    if (!leader || changed->isErased())
      return;
    leader->upgradeFromNotifyForWrite();
    // The annotation tells its watchers while it closes, still open as it was changed:
    // it is evaluated as it is, and may not be opened again.
    leader->evaluateAnnotation(const_cast<QvDbObject*>(changed));
  }
};

LeaderWatcher& leaderWatcher()
{
  static LeaderWatcher watcher;
  return watcher;
}

}

void attachLeaderWatcher()
{
  QvDbLeader::classDescriptor()->setProtocolExtension(QvDbEvalWatcherPE::classDescriptor(), &leaderWatcher());
}

void detachLeaderWatcher()
{
  if (QvRxClass* leaderClass = QvDbLeader::classDescriptor())
    leaderClass->removeProtocolExtension(QvDbEvalWatcherPE::classDescriptor());
}

void QvDbLeader::attachAnnotation(const QvDbObjectId& annotationId)
{
  requireWriteAccess();
  QvDbLeaderImpl* d = impl();
  const QvDbObjectId self = d->objectId();
  if (!d->annotationId.isNullId()) {
    untie(d->annotationId, self);
    d->annotationType = kLeaderAnnotationNone;
    d->annotationId = QvDbObjectId();
  }
  if (annotationId.isNullId())
    return;
  const QvDbLeaderAnnotationType kind = QvDbLeaderImpl::annotationTypeOf(annotationId.fetchObject(kForRead).get());
  if (kind == kLeaderAnnotationNone)
    throw QvError(eInvalidInput);
  d->annotationType = kind;
  d->annotationId = annotationId;
  annotationId.openObjectOrThrow(kForWrite)->addPersistentReactor(self);
}

void QvDbLeader::attachAnnotationPlaced(const QvDbObjectId& annotationId, const QvGeVector3d& direction, double width,
                                        double height, bool hookAlongDirection)
{
  attachAnnotation(annotationId);
  QvDbLeaderImpl* d = impl();
  d->horizontalDirection = direction;
  d->annotationWidth = width;
  d->annotationHeight = height;
  d->hookAlongDirection = hookAlongDirection;
}

void QvDbLeader::detachAnnotation()
{
  QvDbLeaderImpl* d = impl();
  if (d->annotationId.isNullId())
    return;
  requireWriteAccess();
  untie(d->annotationId, d->objectId());
  d->annotationType = kLeaderAnnotationNone;
  d->annotationId = QvDbObjectId();
}

int QvDbLeader::followAnnotation()
{
  requireWriteAccess();
  const QvDbLeaderImpl* d = impl();
  if (d->annotationType == kLeaderAnnotationNone || d->annotationId.isNullId())
    return eNotApplicable;
  const QvSmartPtr<QvDbObject> annotation = d->annotationId.fetchObject(kForWrite);
  return evaluateAnnotation(annotation.get());
}

int QvDbLeader::evaluateAnnotation(QvDbObject* annotation)
{
  QvDbLeaderImpl* d = impl();
  if (d->annotationType != kLeaderAnnotationMText)
    return eNotApplicable;
  const QvSmartPtr<QvDbMText> text = QvDbMText::cast(annotation);
  if (!text || !text->normalVector().parallelWithin(d->normal))
    return eNotApplicable;
  const std::uint32_t count = d->vertices.length();
  if (count < 2)
    throw QvError_InvalidIndex();
  const double gap = std::fabs(getEffectiveDimgap());
  const QvGeVector3d direction = text->xDirectionVector();
  d->horizontalDirection = direction;
  double x = (text->locationPoint() - d->vertices[count - 2]).dot(direction.unitCopy());
  const double width = std::max(text->width(), text->actualWidth());
  d->annotationHeight = text->actualHeight();
  d->annotationWidth = text->actualWidth();
  const std::uint8_t attachment = text->attachment();
  std::uint8_t newAttachment = attachment;
  switch ((attachment - 1) % 3) {
  case 0:
    x += width / 2.0;
    d->hookAlongDirection = x < 0.0;
    if (x < 0.0)
      newAttachment = 6;
    break;
  case 2:
    x -= width / 2.0;
    d->hookAlongDirection = x <= 0.0;
    if (x > 0.0)
      newAttachment = 4;
    break;
  default:
    d->hookAlongDirection = x <= 0.0;
    newAttachment = x > 0.0 ? 4 : 6;
    break;
  }
  if (newAttachment != attachment && text->canWrite())
    text->putAttachment(newAttachment);
  QvGePoint3d end = text->locationPoint() + d->annotationOffset;
  end = x < 0.0 ? end + direction * gap : end - direction * gap;
  if (getEffectiveDimtad() != 0) {
    const double rise = attachment <= 3 ? d->annotationHeight : attachment <= 6 ? d->annotationHeight / 2.0 : 0.0;
    end = end + direction.cross(d->normal).unitCopy() * (rise + gap);
  }
  d->vertices.setAt(count - 1, end);
  d->recomputeHookline();
  return eOk;
}

void QvDbLeader::watchGraphicsChanged(const QvDbObject* object)
{
  requireNotifyAccess();
  const QvDbLeaderImpl* d = impl();
  const QvDbDatabase* database = d->database();
  if (object->objectImpl()->objectId() != d->annotationId || (database && database->isSaving()) || object->isUndoing())
    return;
  notifyEvalWatcher(this, object);
}

void QvDbLeader::watchEraseChanged(const QvDbObject* object, bool erased)
{
  requireNotifyAccess();
  QvDbLeaderImpl* d = impl();
  const QvDbDatabase* database = d->database();
  if ((database && database->isSaving()) || object->isUndoing())
    return;
  const QvDbObjectId objectId = object->objectImpl()->objectId();
  if (erased) {
    if (objectId != d->annotationId)
      return;
    upgradeFromNotifyForWrite();
    requireWriteAccess();
    d->annotationType = kLeaderAnnotationNone;
    d->annotationId = QvDbObjectId();
    return;
  }
  if (!d->annotationId.isNullId() || d->annotationType != kLeaderAnnotationNone ||
      !object->hasPersistentReactor(d->objectId()))
    return;
  const QvDbLeaderAnnotationType kind = QvDbLeaderImpl::annotationTypeOf(object);
  if (kind == kLeaderAnnotationNone)
    return;
  upgradeFromNotifyForWrite();
  requireWriteAccess();
  d->annotationType = kind;
  d->annotationId = objectId;
}

void QvDbLeaderImpl::audit(QvDbAuditInfo* info)
{
  DimStyleRef<QvDbEntityImpl>::audit(info);
  const QvDbDatabase* owner = database();
  const QvSmartPtr<QvDbObject> self = objectId().fetchObject(kForRead, true);
  const bool fix = info->repairsErrors();
  const QvString invalid = auditMessage(owner, kMessageInvalid);
  const QvString disparity = auditMessage(owner, kMessageDisparity);
  const QvString setToNull = auditMessage(owner, kMessageSetToNull);
  const auto report = [&](const QvString& value, const QvString& validation, const QvString& repair) {
    info->addErrorsFound(1);
    info->printError(self.get(), value, validation, repair);
    if (fix)
      info->addErrorsFixed(1);
  };
  if (annotationType != kLeaderAnnotationNone && annotationId.isNullId()) {
    report(u"Annotation enabled but Id is Null", disparity, u"Disable annotation");
    if (fix)
      annotationType = kLeaderAnnotationNone;
  }
  if (annotationType == kLeaderAnnotationNone && !annotationId.isNullId()) {
    report(u"Annotation disabled but Id is Not Null", disparity, setToNull);
    if (fix) {
      untie(annotationId, objectId());
      annotationId = QvDbObjectId();
    }
  }
  if (annotationType != kLeaderAnnotationNone && !annotationId.isNullId() && !annotationId.fetchObject(kForRead)) {
    report(QvString::format(u"Annotation Id %ls", auditIdText(annotationId).text()), invalid, setToNull);
    if (fix) {
      annotationId = QvDbObjectId();
      annotationType = kLeaderAnnotationNone;
    }
  }
  if (!self)
    return;
  const QvSmartPtr<QvDbDimStyleTableRecord> record = QvDbDimStyleTableRecord::makeObject();
  fillEffectiveDimVarsRecord(dimStyleId, self.get(), record.get());
  const QvDbObjectId arrow = record->getDimldrblk();
  // An arrow block that is gone is as invalid as one that is no block.
  if (arrow.isNullId() || QvDbBlockTableRecord::cast(arrow.fetchObject(kForRead).get()))
    return;
  report(u"Arrow head block", invalid, setToNull);
  if (fix) {
    record->setDimldrblk(QvDbObjectId());
    record->setDimblk(QvDbObjectId());
    writeDimStyleOverrides(dimStyleId, self.get(), record.get());
  }
}
