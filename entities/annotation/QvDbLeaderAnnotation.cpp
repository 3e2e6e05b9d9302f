#include "database/conversion/QvDbVersionConversion.h"
#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbAuditMessages.h"
#include "database/core/QvDbEvalWatcherPE.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbDimStyleTableRecord.h"
#include "entities/annotation/QvDbLeader.h"
#include "entities/block/QvDbBlockReference.h"
#include "entities/text/QvDbMText.h"
#include "entities/tolerance/QvDbFcf.h"

#include <algorithm>
#include <cmath>
#include <optional>

// The tie between a leader and its annotation: the leader keeps the annotation's id and
// kind, the annotation keeps the leader among its persistent reactors and tells it when
// it changes or is erased, and the leader then moves its last vertex to it.

namespace {

constexpr int kMessageDisparity = 192;

// The leader's id off the reactors of its old annotation (erased ones too).
void untie(const QvDbObjectId& annotationId, const QvDbObjectId& leaderId)
{
  if (const QvSmartPtr<QvDbObject> annotation = annotationId.fetchObject(kForWrite, true))
    annotation->removePersistentReactor(leaderId);
}

// The last vertex's offset from a block reference's insertion point, kept so that the
// leader's end moves with the reference.
void takeBlockOffset(QvDbLeaderImpl* d, const QvDbObject* annotation)
{
  const std::uint32_t count = d->vertices.length();
  if (count == 0)
    throw QvError_InvalidIndex();
  d->blockOffset = d->vertices[count - 1] - QvDbBlockReference::cast(annotation)->position();
}

// How far the point lies along the direction from the second-to-last vertex.
double alongFromSecondToLast(const QvDbLeaderImpl* d, const QvGePoint3d& point, const QvGeVector3d& direction)
{
  const std::uint32_t count = d->vertices.length();
  if (count < 2)
    throw QvError_InvalidIndex();
  return (point - d->vertices[count - 2]).dot(direction.unitCopy());
}

// The end at an MText in the leader's plane: on its side nearer the second-to-last
// vertex, |DIMGAP| away, raised over the text line with DIMTAD; the text's attachment
// turns to that side when it is open for write.
std::optional<QvGePoint3d> endAtMText(QvDbLeaderImpl* d, QvDbObject* annotation, double gap, bool aboveLine)
{
  const QvSmartPtr<QvDbMText> text = QvDbMText::cast(annotation);
  if (!text || !text->normalVector().parallelWithin(d->normal))
    return std::nullopt;
  const QvGeVector3d direction = text->xDirectionVector();
  double x = alongFromSecondToLast(d, text->locationPoint(), direction);
  d->horizontalDirection = direction;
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
  if (aboveLine) {
    const double rise = attachment <= 3 ? d->annotationHeight : attachment <= 6 ? d->annotationHeight / 2.0 : 0.0;
    end = end + direction.cross(d->normal).unitCopy() * (rise + gap);
  }
  return end;
}

// The end at a tolerance frame in the leader's plane: its left edge, or its right edge
// when its middle lies before the second-to-last vertex.
std::optional<QvGePoint3d> endAtFrame(QvDbLeaderImpl* d, QvDbObject* annotation)
{
  const QvSmartPtr<QvDbFcf> frame = QvDbFcf::cast(annotation);
  if (!frame || !frame->normal().parallelWithin(d->normal))
    return std::nullopt;
  QvGePoint3dArray corners;
  frame->getBoundingPoints(corners);
  const QvGeVector3d direction = frame->direction();
  double x = alongFromSecondToLast(d, frame->location(), direction);
  if (corners.length() < 4)
    throw QvError_InvalidIndex();
  d->horizontalDirection = direction;
  // Corners run top left, top right, bottom right, bottom left.
  const double width = corners[1].distance(corners[0]);
  x += width / 2.0;
  // Files keep a frame's width as the annotation height and its height as the width.
  d->annotationHeight = width;
  d->annotationWidth = corners[3].distance(corners[0]);
  d->hookAlongDirection = x <= 0.0;
  const QvGePoint3d end = frame->location() + d->annotationOffset;
  return d->hookAlongDirection ? end + direction.unitCopy() * width : end;
}

// The end at a block reference: its insertion point and the offsets kept at attaching.
std::optional<QvGePoint3d> endAtBlockReference(QvDbLeaderImpl* d, const QvDbObject* annotation)
{
  const QvSmartPtr<QvDbBlockReference> reference = QvDbBlockReference::cast(annotation);
  if (!reference)
    return std::nullopt;
  d->annotationHeight = 0.0;
  d->annotationWidth = 0.0;
  return reference->position() + d->blockOffset + d->annotationOffset;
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

QvDbLeaderAnnotationType QvDbLeaderImpl::annotationTypeOf(const QvDbObject* object)
{
  if (QvDbMText::cast(object))
    return kLeaderAnnotationMText;
  if (QvDbFcf::cast(object))
    return kLeaderAnnotationTolerance;
  if (QvDbBlockReference::cast(object))
    return kLeaderAnnotationBlockReference;
  return kLeaderAnnotationNone;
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
  const QvSmartPtr<QvDbObject> annotation = annotationId.openObjectOrThrow(kForWrite);
  annotation->addPersistentReactor(self);
  if (kind == kLeaderAnnotationBlockReference)
    takeBlockOffset(d, annotation.get());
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
  std::optional<QvGePoint3d> end;
  switch (d->annotationType) {
  case kLeaderAnnotationMText:
    end = endAtMText(d, annotation, std::fabs(getEffectiveDimgap()), getEffectiveDimtad() != 0);
    break;
  case kLeaderAnnotationTolerance:
    end = endAtFrame(d, annotation);
    break;
  case kLeaderAnnotationBlockReference:
    end = endAtBlockReference(d, annotation);
    break;
  default:
    break;
  }
  if (!end)
    return eNotApplicable;
  if (const std::uint32_t count = d->vertices.length())
    d->vertices.setAt(count - 1, *end);
  else
    d->vertices.append(*end);
  d->recomputeHookline();
  return eOk;
}

void QvDbLeader::watchGraphicsChanged(const QvDbObject* object)
{
  requireNotifyAccess();
  const QvDbLeaderImpl* d = impl();
  if (object->objectImpl()->objectId() == d->annotationId && !watcherIgnoresChange(d->database(), object))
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
  if (kind == kLeaderAnnotationBlockReference)
    takeBlockOffset(d, object);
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
