#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbAuditMessages.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "entities/QvDbViewport.h"
#include "geometry/QvGeExtents3d.h"
#include "geometry/QvGeMatrix4x4.h"
#include "graphics/gi/QvGiCommonDraw.h"
#include "graphics/gi/QvGiContext.h"
#include "graphics/gi/QvGiDrawableTraits.h"
#include "graphics/gi/QvGiGeometry.h"
#include "views/QvAbstractViewPE.h"
#include "views/QvDbLayout.h"

#include <cmath>
#include <numbers>

namespace {

// Sizes within this of 0 are degenerate.
constexpr double kSizeTolerance = 1e-10;
// A clip boundary whose size differs from the viewport's by more than this rescales the view.
constexpr double kResizeTolerance = 1e-6;
constexpr double kMinimumSnapSpacing = 1e-13;

constexpr int kMessageSnapX = 270;
constexpr int kMessageSnapY = 271;
constexpr int kMessageWidth = 281;
constexpr int kMessageSavedUcs = 282;

bool isDegenerate(double size)
{
  return std::fabs(size) <= kSizeTolerance;
}

}

// ---- Drawing, extents, transformation ----

bool QvDbViewport::drawInWorld(QvGiWorldDraw* worldDraw) const
{
  requireReadAccess();
  if (statusBit(kViewportNonRectClip) || isOverallViewport())
    return true;
  const QvDbViewportImpl* d = impl();
  QvDbDatabase* database = worldDraw->drawContext() ? worldDraw->drawContext()->database() : nullptr;
  if (!database)
    database = d->database();
  QvGiSubEntityTraits& traits = worldDraw->traitsInterface();
  traits.setLinetypeId(database ? database->continuousLinetypeId() : QvDbObjectId());
  traits.setLwValue(0);
  traits.setFillKind(kFillNever);
  const double halfWidth = d->width / 2.0;
  const double halfHeight = d->height / 2.0;
  const double cx = d->center.x;
  const double cy = d->center.y;
  const QvGePoint3d corners[4] = {{cx - halfWidth, cy - halfHeight, 0.0},
                                  {cx - halfWidth, cy + halfHeight, 0.0},
                                  {cx + halfWidth, cy + halfHeight, 0.0},
                                  {cx + halfWidth, cy - halfHeight, 0.0}};
  worldDraw->geometryInterface().drawPolygon(4, corners);
  return true;
}

int QvDbViewport::geometricExtents(QvGeExtents3d& extents) const
{
  requireReadAccess();
  if (isOverallViewport())
    return eNullExtents;
  const QvDbViewportImpl* d = impl();
  const QvGeVector3d half(d->width / 2.0, d->height / 2.0, 0.0);
  extents = QvGeExtents3d();
  extents.addPoint(d->center - half);
  extents.addPoint(d->center + half);
  return extents.isValidExtents() ? eOk : eNullExtents;
}

int QvDbViewport::transformInPlace(const QvGeMatrix4x4& matrix)
{
  requireReadAccess();
  const QvDbViewportImpl* d = impl();
  const QvGePoint3d center = multiplyMatrixPoint(matrix, d->center);
  const double width = multiplyMatrixVector(matrix, QvGeVector3d(d->width, 0.0, 0.0)).norm();
  const double height = multiplyMatrixVector(matrix, QvGeVector3d(0.0, d->height, 0.0)).norm();
  if (isDegenerate(width) || isDegenerate(height))
    return eInvalidInput;
  setPaperCenter(center);
  setPaperHeight(height);
  setPaperWidth(width);
  transformXData(matrix);
  return eOk;
}

// ---- Following the clip boundary ----

void QvDbViewport::watchChanged(const QvDbObject* object)
{
  if (isUndoing() || object->objectImpl()->objectId() != impl()->clipEntityId)
    return;
  if (const QvSmartPtr<QvDbEntity> boundary = QvDbEntity::cast(object))
    followClipBoundary(boundary.get());
}

// The viewport takes the boundary's box. When the size changes, the model view keeps its
// scale on the sheet: the field height grows with the sheet height and the look-at point
// moves with the sheet centre, the centre offset going to zero.
void QvDbViewport::followClipBoundary(const QvDbEntity* boundary)
{
  QvGeExtents3d box;
  if (boundary->geometricExtents(box) != eOk)
    return;
  const QvGeVector3d size = box.maxPoint() - box.minPoint();
  if (isDegenerate(size.x) || isDegenerate(size.y))
    return;
  const QvGePoint3d center = box.minPoint() + size / 2.0;
  upgradeFromNotifyForWrite();
  const QvDbViewportImpl* d = impl();
  const bool resized = std::fabs(size.x - d->width) > kResizeTolerance || std::fabs(size.y - d->height) > kResizeTolerance;
  // A viewport of no height has no scale to keep.
  if (!(d->status & kViewportPerspective) && resized && !isDegenerate(d->height)) {
    const QvSmartPtr<QvAbstractViewPE> view = viewHostAs<QvAbstractViewPE>(this);
    const QvGePoint3d lookAt = view->lookAtPoint(this);
    const QvGeVector3d direction = view->eyeDirection(this);
    const QvGeVector3d up = view->upDirection(this);
    const QvGeVector3d across = up.cross(direction).unitCopy();
    const double fieldHeight = view->fieldHeightOf(this) * size.y / d->height;
    const double fieldWidth = d->width * fieldHeight / d->height;
    const double toModel = fieldHeight / size.y;
    const QvGePoint3d movedLookAt = lookAt + across * ((center.x - d->center.x) * toModel) +
                                    up * ((center.y - d->center.y) * toModel);
    view->setViewParameters(this, movedLookAt, direction, up, fieldWidth, fieldHeight, false, QvGeVector2d());
  }
  setPaperCenter(center);
  setPaperHeight(size.y);
  setPaperWidth(size.x);
}

void QvDbViewport::watchEraseChanged(const QvDbObject* object, bool erased)
{
  if (object->objectImpl()->objectId() != impl()->clipEntityId || object->isUndoing())
    return;
  if (isErased() == erased)
    return;
  upgradeFromNotifyForWrite();
  setErased(erased);
}

// ---- Close ----

void QvDbViewport::closeHook()
{
  QvDbViewportImpl* d = impl();
  QvDbDatabase* database = d->database();
  if (!database || database->isSaving())
    return;
  const QvDbObjectId layoutId = layoutIdOfOwner();
  if (isNewObject() && !layoutId.isNullId())
    QvDbLayout::noteViewportAdded(this);
  if (!isModified() || isUndoing())
    return;
  if (!database->currentTILEMODE() && d->ownerId() == database->paperSpaceRecordId() && statusNumber() == 1 &&
      d->ucsSavedWithViewport)
    syncUcsToHeader(listNumber() == 1);
  if (eraseStateChangedSinceOpen() && !d->clipEntityId.isNullId()) {
    const bool erased = isErased();
    // The boundary that erased the viewport is still telling its watchers: it is asked
    // for write only when its state differs.
    bool differs = false;
    if (const QvSmartPtr<QvDbObject> boundary = d->clipEntityId.fetchObject(kForRead, true))
      differs = boundary->isErased() != erased;
    if (differs)
      d->clipEntityId.openObjectOrThrow(kForWrite, true)->setErased(erased);
  }
}

void QvDbViewport::syncUcsToHeader(bool paperSpace)
{
  QvDbViewportImpl* d = impl();
  QvDbDatabase* database = d->database();
  const QvDbHeaderVariables& header = database->databaseImpl()->header();
  const QvDbObjectId base = paperSpace ? header.PUCSBASE : header.UCSBASE;
  const std::int32_t type = d->baseUcsId == base ? d->orthographicType : std::int32_t(kNonOrthoView);
  if (paperSpace) {
    database->updatePELEVATION(d->ucsElevation);
    if (!database->updatePUCS(d->ucsOrigin, d->ucsXAxis, d->ucsYAxis, d->namedUcsId, type))
      return;
    const QvSmartPtr<QvDbObject> object = layoutIdOfOwner().openObjectOrThrow(kForWrite);
    const QvSmartPtr<QvDbLayout> layout = QvDbLayout::cast(object.get());
    if (!layout)
      throw QvError(eNotThatKindOfClass);
    layout->requireWriteAccess();
    QvDbLayoutImpl* target = layout->layoutImpl();
    target->ucsOrigin = d->ucsOrigin;
    target->ucsXAxis = d->ucsXAxis;
    target->ucsYAxis = d->ucsYAxis;
    target->orthoUcsType = d->orthographicType;
    target->elevation = d->ucsElevation;
    target->baseUcs = d->baseUcsId;
    target->namedUcs = d->namedUcsId;
    return;
  }
  database->updateELEVATION(d->ucsElevation);
  if (!database->updateUCS(d->ucsOrigin, d->ucsXAxis, d->ucsYAxis, d->namedUcsId, type))
    return;
  // The plan view of the UCS: its normal as direction, twisted so that the UCS X axis
  // lies along the screen's, fitted to what the viewport shows of the drawing.
  const QvGeVector3d direction = d->ucsXAxis.cross(d->ucsYAxis).unitCopy();
  QvGeVector3d screenX;
  arbitraryAxisOrthoVector(direction, screenX);
  const QvGeVector3d screenY = direction.cross(screenX);
  const double angle = std::atan2(d->ucsXAxis.dot(screenY), d->ucsXAxis.dot(screenX));
  const double twist = angle > 0.0 ? 2.0 * std::numbers::pi - angle : -angle;
  auto showPlanView = [&](QvDbViewport* viewport) {
    QvDbViewportImpl* other = viewport->impl();
    if (!(other->status & kViewportUcsFollow))
      return;
    other->viewTarget = QvGePoint3d::originPoint;
    other->viewCenter = QvGePoint2d::originPoint;
    other->viewDirection = direction;
    other->twistAngle = twist;
    viewHostAs<QvAbstractViewPE>(viewport)->zoomToExtents(viewport, nullptr);
  };
  showPlanView(this);
  const QvSmartPtr<QvDbBlockTableRecord> block(d->ownerId().openObjectOrThrow(kForRead));
  for (QvSmartPtr<QvDbObjectIterator> it = block->makeEntityIterator(); !it->done(); it->step()) {
    const QvDbObjectId id = it->objectId();
    if (id == d->objectId())
      continue;
    bool follows = false;
    {
      const QvSmartPtr<QvDbObject> object = id.fetchObject(kForRead);
      const QvSmartPtr<QvDbViewport> viewport = QvDbViewport::cast(object.get());
      follows = viewport && (viewport->impl()->status & kViewportUcsFollow);
    }
    if (!follows)
      continue;
    const QvSmartPtr<QvDbObject> writable = id.openObjectOrThrow(kForWrite);
    const QvSmartPtr<QvDbViewport> other = QvDbViewport::cast(writable.get());
    other->requireWriteAccess();
    showPlanView(other.get());
  }
}

// ---- Audit ----

void QvDbViewportImpl::audit(QvDbAuditInfo* info)
{
  QvDbEntityImpl::audit(info);
  const QvDbDatabase* owner = database();
  const QvSmartPtr<QvDbObject> self = objectId().fetchObject(kForRead, true);
  const bool repair = info->repairsErrors();
  int findings = 0;
  auto report = [&](const QvString& name, const QvString& validation, const QvString& fix) {
    ++findings;
    info->printError(self.get(), name, validation, fix);
  };
  if (width <= kSizeTolerance) {
    report(auditMessage(owner, kMessageWidth, width), auditMessage(owner, kMessageNotPositive),
           auditMessage(owner, kMessageSetToReal, 1.0));
    if (repair)
      width = 1.0;
  }
  if (height <= kSizeTolerance) {
    report(auditMessage(owner, kMessageHeight, height), auditMessage(owner, kMessageNotPositive),
           auditMessage(owner, kMessageSetToReal, 1.0));
    if (repair)
      height = 1.0;
  }
  const double spacing = owner && owner->currentMEASUREMENT() == 1 ? 10.0 : 0.5;
  if (snapSpacing.x < kMinimumSnapSpacing) {
    report(auditMessage(owner, kMessageSnapX, snapSpacing.x), auditMessage(owner, kMessageNotPositive),
           auditMessage(owner, kMessageSetToReal, spacing));
    if (repair)
      snapSpacing.x = snapSpacing.y >= kMinimumSnapSpacing ? snapSpacing.y : spacing;
  }
  if (snapSpacing.y < kMinimumSnapSpacing) {
    report(auditMessage(owner, kMessageSnapY, snapSpacing.y), auditMessage(owner, kMessageNotPositive),
           auditMessage(owner, kMessageSetToReal, spacing));
    if (repair)
      snapSpacing.y = snapSpacing.x;
  }
  const QvSmartPtr<QvDbViewport> viewport = QvDbViewport::cast(self.get());
  if (owner && viewport && viewport->isOverallViewport() && layerId != owner->layerZeroId()) {
    const QvString fix = auditMessage(owner, kMessageSetToDefaultLayer, u"0");
    report(auditMessage(owner, kMessageLayerId, auditIdText(layerId).text()), fix, fix);
    if (repair)
      layerId = owner->layerZeroId();
  }
  if (ucsSavedWithViewport && (ucsXAxis.isZeroLength() || ucsYAxis.isZeroLength())) {
    report(auditMessage(owner, kMessageSavedUcs), auditMessage(owner, kMessageInvalid), QvString());
    if (repair) {
      if (!ucsXAxis.isZeroLength()) {
        ucsYAxis = ucsXAxis.orthogonalVector();
      }
      else if (ucsYAxis.isZeroLength()) {
        ucsXAxis = QvGeVector3d::xAxisVector;
        ucsYAxis = QvGeVector3d::yAxisVector;
      }
      else {
        ucsXAxis = ucsYAxis.orthogonalVector();
      }
    }
  }
  info->addErrorsFound(findings);
  if (repair)
    info->addErrorsFixed(findings);
}
