#pragma once
#include "views/QvDbAbstractViewportData.h"

// Viewport entities: the whole device, a field width that follows the view height in the
// proportions of the viewport on the sheet, the clip, perspective and viewport settings
// kept as status bits, the frozen layers and a UCS that is the viewport's own while it
// is saved with it and otherwise the drawing's current one of the viewport's space.
class QvDbAbstractViewportDataForDbViewport : public QvDbAbstractViewportData
{
public:
  QvGePoint2d viewportMinCorner(const QvRxObject* view) const override;
  QvGePoint2d viewportMaxCorner(const QvRxObject* view) const override;
  void setViewportCorners(QvRxObject* view, const QvGePoint2d& minCorner, const QvGePoint2d& maxCorner) const override;
  QvGePoint3d lookAtPoint(const QvRxObject* view) const override;
  // (0, 0, 1) for a stored direction not longer than 1e-10.
  QvGeVector3d eyeDirection(const QvRxObject* view) const override;
  QvGeVector3d upDirection(const QvRxObject* view) const override;
  double fieldWidthOf(const QvRxObject* view) const override;
  double fieldHeightOf(const QvRxObject* view) const override;
  bool perspectiveOn(const QvRxObject* view) const override;
  QvGeVector2d centreOffset(const QvRxObject* view) const override;
  // A field wider than the viewport's proportions raises the stored view height so that
  // the width fits; the width itself is not stored.
  void setViewParameters(QvRxObject* view, const QvGePoint3d& lookAt, const QvGeVector3d& direction,
                         const QvGeVector3d& up, double fieldWidth, double fieldHeight, bool perspective,
                         const QvGeVector2d& centreOffset) const override;
  void setLensLengthOf(QvRxObject* view, double length) const override;
  double lensLengthOf(const QvRxObject* view) const override;
  bool frontClipEnabled(const QvRxObject* view) const override;
  void setFrontClipEnabled(QvRxObject* view, bool on) const override;
  bool backClipEnabled(const QvRxObject* view) const override;
  void setBackClipEnabled(QvRxObject* view, bool on) const override;
  bool frontClipAtEyeOn(const QvRxObject* view) const override;
  void setFrontClipAtEyeOn(QvRxObject* view, bool atEye) const override;
  double frontClipDistanceOf(const QvRxObject* view) const override;
  void setFrontClipDistanceOf(QvRxObject* view, double distance) const override;
  double backClipDistanceOf(const QvRxObject* view) const override;
  void setBackClipDistanceOf(QvRxObject* view, double distance) const override;
  // A mode outside 0..6 is stored as 0.
  void setShadingMode(QvRxObject* view, std::int32_t mode) const override;
  std::int32_t shadingMode(const QvRxObject* view) const override;
  void frozenLayerIds(const QvRxObject* view, QvArray<QvDbObjectId>& ids) const override;
  // Thaws every layer, then freezes the given ones.
  void setFrozenLayerIds(QvRxObject* view, const QvArray<QvDbObjectId>& ids) const override;
  bool definesUcs(const QvRxObject* view) const override { return true; }
  // The stored kind while the UCS is saved with the viewport, else 0.
  std::int32_t orthographicUcsKind(const QvRxObject* view) const override;
  // Axes that are not perpendicular throw eInvalidAxis.
  void setUcsByAxes(QvRxObject* view, const QvGePoint3d& origin, const QvGeVector3d& xAxis,
                    const QvGeVector3d& yAxis) const override;
  bool setUcsByName(QvRxObject* view, const QvDbObjectId& ucsId) const override;
  // eNoDatabase for a viewport of no database.
  bool setUcsByOrthographicKind(QvRxObject* view, std::int32_t kind) const override;
  QvDbObjectId namedUcsId(const QvRxObject* view) const override;
  void ucsAxesOf(const QvRxObject* view, QvGePoint3d& origin, QvGeVector3d& xAxis,
                 QvGeVector3d& yAxis) const override;
  double ucsElevationOf(const QvRxObject* view) const override;
  void setUcsElevationOf(QvRxObject* view, double elevation) const override;
  // Model space (paper space for the overall viewport) drawn through a graphics view of
  // the viewport's camera; the limits of that space at z = 0 when it has no extents.
  // eNoDatabase for a viewport of no database.
  bool computeViewExtents(const QvRxObject* view, QvGeExtents3d& extents) const override;
  bool ucsSavedWithViewport(const QvRxObject* view) const override;
  void setUcsSavedWithViewport(QvRxObject* view, bool on) const override;
  bool ucsFollowOn(const QvRxObject* view) const override;
  void setUcsFollowOn(QvRxObject* view, bool on) const override;
  std::uint16_t circleZoomPercentOf(const QvRxObject* view) const override;
  void setCircleZoomPercentOf(QvRxObject* view, std::uint16_t percent) const override;
  bool gridOn(const QvRxObject* view) const override;
  void setGridOn(QvRxObject* view, bool on) const override;
  QvGeVector2d gridSpacingOf(const QvRxObject* view) const override;
  void setGridSpacingOf(QvRxObject* view, const QvGeVector2d& spacing) const override;
  bool ucsIconShown(const QvRxObject* view) const override;
  void setUcsIconShown(QvRxObject* view, bool on) const override;
  bool ucsIconAtOriginOn(const QvRxObject* view) const override;
  void setUcsIconAtOriginOn(QvRxObject* view, bool on) const override;
  bool snapOn(const QvRxObject* view) const override;
  void setSnapOn(QvRxObject* view, bool on) const override;
  bool isometricSnapOn(const QvRxObject* view) const override;
  void setIsometricSnapOn(QvRxObject* view, bool on) const override;
  double snapAngleOf(const QvRxObject* view) const override;
  void setSnapAngleOf(QvRxObject* view, double angle) const override;
  QvGePoint2d snapBaseOf(const QvRxObject* view) const override;
  void setSnapBaseOf(QvRxObject* view, const QvGePoint2d& base) const override;
  QvGeVector2d snapSpacingOf(const QvRxObject* view) const override;
  // A component below 1e-13 throws eInvalidInput.
  void setSnapSpacingOf(QvRxObject* view, const QvGeVector2d& spacing) const override;
  std::int16_t isoPlaneOf(const QvRxObject* view) const override;
  void setIsoPlaneOf(QvRxObject* view, std::int16_t plane) const override;
  std::uint32_t transientTagOf(const QvRxObject* view) const override;
  void setTransientTagOf(QvRxObject* view, std::uint32_t tag) const override;
};
