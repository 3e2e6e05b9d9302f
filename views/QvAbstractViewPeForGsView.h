#pragma once
#include "views/QvAbstractViewPE.h"

class QvDbDatabase;

// The view protocol over graphics views (hosts of class QvGsView that are vectorizing
// views): the camera, rectangle, clipping, render mode and frozen layers are the view's
// own. A graphics view has no UCS: it defines none and the UCS setters do nothing.
class QvAbstractViewPeForGsView : public QvAbstractViewPE
{
public:
  QvGePoint2d viewportMinCorner(const QvRxObject* view) const override;
  QvGePoint2d viewportMaxCorner(const QvRxObject* view) const override;
  void setViewportCorners(QvRxObject* view, const QvGePoint2d& minCorner, const QvGePoint2d& maxCorner) const override;
  QvGePoint3d lookAtPoint(const QvRxObject* view) const override;
  QvGeVector3d eyeDirection(const QvRxObject* view) const override;
  QvGeVector3d upDirection(const QvRxObject* view) const override;
  double fieldWidthOf(const QvRxObject* view) const override;
  double fieldHeightOf(const QvRxObject* view) const override;
  bool perspectiveOn(const QvRxObject* view) const override;
  QvGeVector2d centreOffset(const QvRxObject* view) const override { return QvGeVector2d(0.0, 0.0); }
  // The shared copy; then a source clipping at its eye puts the front clip at the
  // source's eye distance.
  void copyViewFrom(QvRxObject* view, const QvRxObject* source) const override;
  // The camera at lookAt + direction; a direction far shorter than the look-at point's
  // distance from the origin (above 1) is lengthened to that distance, so that the
  // camera does not sit on its target in floating point. A field of zero width and
  // height keeps the view's field, a zero direction the view's direction. The centre
  // offset is not used.
  void setViewParameters(QvRxObject* view, const QvGePoint3d& lookAt, const QvGeVector3d& direction,
                         const QvGeVector3d& up, double fieldWidth, double fieldHeight, bool perspective,
                         const QvGeVector2d& centreOffset) const override;
  void setLensLengthOf(QvRxObject* view, double length) const override;
  double lensLengthOf(const QvRxObject* view) const override;
  bool frontClipEnabled(const QvRxObject* view) const override;
  void setFrontClipEnabled(QvRxObject* view, bool on) const override;
  bool backClipEnabled(const QvRxObject* view) const override;
  void setBackClipEnabled(QvRxObject* view, bool on) const override;
  bool frontClipAtEyeOn(const QvRxObject* view) const override { return false; }
  void setFrontClipAtEyeOn(QvRxObject* view, bool atEye) const override {}
  double frontClipDistanceOf(const QvRxObject* view) const override;
  void setFrontClipDistanceOf(QvRxObject* view, double distance) const override;
  double backClipDistanceOf(const QvRxObject* view) const override;
  void setBackClipDistanceOf(QvRxObject* view, double distance) const override;
  // Modes 0 to 6 become the render mode; others change nothing.
  void setShadingMode(QvRxObject* view, std::int32_t mode) const override;
  // The render mode when it is 1 to 6, else 0.
  std::int32_t shadingMode(const QvRxObject* view) const override;
  void frozenLayerIds(const QvRxObject* view, QvArray<QvDbObjectId>& ids) const override {}
  // Thaws every layer in the view, then freezes the given ones.
  void setFrozenLayerIds(QvRxObject* view, const QvArray<QvDbObjectId>& ids) const override;
  bool definesUcs(const QvRxObject* view) const override { return false; }
  std::int32_t orthographicUcsKind(const QvRxObject* view) const override { return 0; }
  void setUcsByAxes(QvRxObject* view, const QvGePoint3d& origin, const QvGeVector3d& xAxis,
                    const QvGeVector3d& yAxis) const override
  {
  }
  bool setUcsByName(QvRxObject* view, const QvDbObjectId& ucsId) const override { return false; }
  bool setUcsByOrthographicKind(QvRxObject* view, std::int32_t kind) const override { return false; }
  QvDbObjectId namedUcsId(const QvRxObject* view) const override { return QvDbObjectId(); }
  // The world axes at the origin.
  void ucsAxesOf(const QvRxObject* view, QvGePoint3d& origin, QvGeVector3d& xAxis,
                 QvGeVector3d& yAxis) const override;
  double ucsElevationOf(const QvRxObject* view) const override { return 0.0; }
  void setUcsElevationOf(QvRxObject* view, double elevation) const override {}
  // The view's own extents of its drawables.
  bool computeViewExtents(const QvRxObject* view, QvGeExtents3d& extents) const override;
  // The view's own matrix.
  QvGeMatrix4x4 worldToEyeTransform(const QvRxObject* view) const override;
};

// The extents, in eye coordinates, of the database's model space (paper space) seen
// through a temporary graphics view that copies the view; false when nothing there has
// extents.
bool graphicsViewExtentsOf(const QvRxObject* view, QvDbDatabase* database, bool paperSpace, QvGeExtents3d& extents);
