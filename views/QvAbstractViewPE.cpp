#include "views/QvAbstractViewPE.h"

#include <algorithm>

QV_DEFINE_RTTI_MEMBERS(QvAbstractViewPE, QvRxObject, u"QvAbstractViewPE")

namespace {

constexpr double kExtentsLimit = 1e101;
constexpr double kZoomMargin = 1.02;

// The protocol of the source, counted; eNotThatKindOfClass without one.
QvSmartPtr<QvAbstractViewPE> viewProtocolOf(const QvRxObject* source)
{
  return viewHostAs<QvAbstractViewPE>(source);
}

}

void QvAbstractViewPE::copyViewFrom(QvRxObject* view, const QvRxObject* source) const
{
  const QvSmartPtr<QvAbstractViewPE> from = viewProtocolOf(source);
  setViewParameters(view, from->lookAtPoint(source), from->eyeDirection(source), from->upDirection(source),
                    from->fieldWidthOf(source), from->fieldHeightOf(source), from->perspectiveOn(source),
                    from->centreOffset(source));
  setLensLengthOf(view, from->lensLengthOf(source));
  setViewportCorners(view, from->viewportMinCorner(source), from->viewportMaxCorner(source));
  setFrontClipEnabled(view, from->frontClipEnabled(source));
  setBackClipEnabled(view, from->backClipEnabled(source));
  setFrontClipAtEyeOn(view, from->frontClipAtEyeOn(source));
  setFrontClipDistanceOf(view, from->frontClipDistanceOf(source));
  setBackClipDistanceOf(view, from->backClipDistanceOf(source));
  setUcsElevationOf(view, from->ucsElevationOf(source));
  setShadingMode(view, from->shadingMode(source));
}

void QvAbstractViewPE::copyUcsFrom(QvRxObject* view, const QvRxObject* source) const
{
  const QvSmartPtr<QvAbstractViewPE> from = viewProtocolOf(source);
  if (!from->definesUcs(source))
    return;
  const std::int32_t kind = from->orthographicUcsKind(source);
  if (kind < 1) {
    const QvDbObjectId named = from->namedUcsId(source);
    if (named.wasErased()) {
      QvGePoint3d origin;
      QvGeVector3d xAxis;
      QvGeVector3d yAxis;
      from->ucsAxesOf(source, origin, xAxis, yAxis);
      setUcsByAxes(view, origin, xAxis, yAxis);
    }
    else {
      setUcsByName(view, named);
    }
  }
  else {
    setUcsByOrthographicKind(view, kind);
  }
  setUcsElevationOf(view, from->ucsElevationOf(source));
}

bool QvAbstractViewPE::zoomToExtents(QvRxObject* view, const QvGeExtents3d* extents) const
{
  QvGeExtents3d box;
  if (extents) {
    // Made axis-aligned: each axis from its smaller to its larger value.
    const QvGePoint3d& a = extents->minPoint();
    const QvGePoint3d& b = extents->maxPoint();
    box = QvGeExtents3d(QvGePoint3d(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)),
                        QvGePoint3d(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)));
  }
  else if (!computeViewExtents(view, box)) {
    return false;
  }
  const QvGePoint3d low(std::max(box.minPoint().x, -kExtentsLimit), std::max(box.minPoint().y, -kExtentsLimit),
                        std::max(box.minPoint().z, -kExtentsLimit));
  const QvGePoint3d high(std::min(box.maxPoint().x, kExtentsLimit), std::min(box.maxPoint().y, kExtentsLimit),
                         std::min(box.maxPoint().z, kExtentsLimit));

  const QvGePoint3d lookAt = lookAtPoint(view);
  const QvGeVector3d direction = eyeDirection(view);
  QvGePoint3d centre(low.x + (high.x - low.x) * 0.5, low.y + (high.y - low.y) * 0.5, low.z + (high.z - low.z) * 0.5);
  centre.applyMatrix(eyeToWorldTransform(view));
  // Along the direction onto the plane through the look-at point.
  const QvGeVector3d unit = direction.unitCopy();
  const QvGePoint3d newLookAt = centre - unit * (centre - lookAt).dot(unit);
  setViewParameters(view, newLookAt, direction, upDirection(view), (high.x - low.x) * kZoomMargin,
                    (high.y - low.y) * kZoomMargin, perspectiveOn(view), QvGeVector2d(0.0, 0.0));
  return true;
}

QvGeMatrix4x4 QvAbstractViewPE::worldToEyeTransform(const QvRxObject* view) const
{
  return eyeToWorldTransform(view).inverseCopy();
}

QvGeMatrix4x4 QvAbstractViewPE::eyeToWorldTransform(const QvRxObject* view) const
{
  const QvGeVector3d up = upDirection(view).unitCopy();
  const QvGeVector3d direction = eyeDirection(view).unitCopy();
  QvGeMatrix4x4 matrix;
  matrix.assignAxes(lookAtPoint(view), up.cross(direction), up, direction);
  return matrix;
}
