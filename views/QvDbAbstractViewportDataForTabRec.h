#pragma once
#include "views/QvDbAbstractViewportData.h"

// The view protocol over the view block that VIEW and VPORT records share: the camera,
// clipping, shading and UCS setters work on the record's own fields. Frozen layers and
// the place on the device are not a record's: their operations do nothing.
class QvDbAbstractViewportDataForAbstractViewTabRec : public QvDbAbstractViewportData
{
public:
  QvGePoint3d lookAtPoint(const QvRxObject* view) const override;
  // (0, 0, 1) for a stored zero vector.
  QvGeVector3d eyeDirection(const QvRxObject* view) const override;
  QvGeVector3d upDirection(const QvRxObject* view) const override;
  double fieldWidthOf(const QvRxObject* view) const override;
  double fieldHeightOf(const QvRxObject* view) const override;
  bool perspectiveOn(const QvRxObject* view) const override;
  QvGeVector2d centreOffset(const QvRxObject* view) const override;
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
  // A mode above 6 is stored as 0.
  void setShadingMode(QvRxObject* view, std::int32_t mode) const override;
  std::int32_t shadingMode(const QvRxObject* view) const override;
  void frozenLayerIds(const QvRxObject* view, QvArray<QvDbObjectId>& ids) const override {}
  void setFrozenLayerIds(QvRxObject* view, const QvArray<QvDbObjectId>& ids) const override {}
  // Axes that are not perpendicular throw eInvalidAxis.
  void setUcsByAxes(QvRxObject* view, const QvGePoint3d& origin, const QvGeVector3d& xAxis,
                    const QvGeVector3d& yAxis) const override;
  bool setUcsByName(QvRxObject* view, const QvDbObjectId& ucsId) const override;
  // eNoDatabase for a record of no database.
  bool setUcsByOrthographicKind(QvRxObject* view, std::int32_t kind) const override;
  void setUcsElevationOf(QvRxObject* view, double elevation) const override;
  bool ucsSavedWithViewport(const QvRxObject* view) const override;
};

// VIEW records: the whole device, a UCS of their own only while it is saved with the
// view, and no viewport settings (fixed answers, setters without effect).
class QvDbAbstractViewportDataForDbViewTabRec : public QvDbAbstractViewportDataForAbstractViewTabRec
{
public:
  QvGePoint2d viewportMinCorner(const QvRxObject* view) const override;
  QvGePoint2d viewportMaxCorner(const QvRxObject* view) const override;
  void setViewportCorners(QvRxObject* view, const QvGePoint2d& minCorner, const QvGePoint2d& maxCorner) const override;
  bool definesUcs(const QvRxObject* view) const override;
  // The stored kind while it is relative to the database's base UCS of the view's space;
  // 0 otherwise, and for a view of no database.
  std::int32_t orthographicUcsKind(const QvRxObject* view) const override;
  QvDbObjectId namedUcsId(const QvRxObject* view) const override;
  void ucsAxesOf(const QvRxObject* view, QvGePoint3d& origin, QvGeVector3d& xAxis,
                 QvGeVector3d& yAxis) const override;
  double ucsElevationOf(const QvRxObject* view) const override;
  bool computeViewExtents(const QvRxObject* view, QvGeExtents3d& extents) const override;
  // Only clearing: a VIEW record gets a UCS of its own through the UCS setters.
  void setUcsSavedWithViewport(QvRxObject* view, bool on) const override;
  bool ucsFollowOn(const QvRxObject* view) const override;
  void setUcsFollowOn(QvRxObject* view, bool on) const override {}
  std::uint16_t circleZoomPercentOf(const QvRxObject* view) const override;
  void setCircleZoomPercentOf(QvRxObject* view, std::uint16_t percent) const override {}
  bool gridOn(const QvRxObject* view) const override;
  void setGridOn(QvRxObject* view, bool on) const override {}
  QvGeVector2d gridSpacingOf(const QvRxObject* view) const override;
  void setGridSpacingOf(QvRxObject* view, const QvGeVector2d& spacing) const override {}
  bool ucsIconShown(const QvRxObject* view) const override;
  void setUcsIconShown(QvRxObject* view, bool on) const override {}
  bool ucsIconAtOriginOn(const QvRxObject* view) const override;
  void setUcsIconAtOriginOn(QvRxObject* view, bool on) const override {}
  bool snapOn(const QvRxObject* view) const override;
  void setSnapOn(QvRxObject* view, bool on) const override {}
  bool isometricSnapOn(const QvRxObject* view) const override;
  void setIsometricSnapOn(QvRxObject* view, bool on) const override {}
  double snapAngleOf(const QvRxObject* view) const override;
  void setSnapAngleOf(QvRxObject* view, double angle) const override {}
  QvGePoint2d snapBaseOf(const QvRxObject* view) const override;
  void setSnapBaseOf(QvRxObject* view, const QvGePoint2d& base) const override {}
  QvGeVector2d snapSpacingOf(const QvRxObject* view) const override;
  void setSnapSpacingOf(QvRxObject* view, const QvGeVector2d& spacing) const override {}
  std::int16_t isoPlaneOf(const QvRxObject* view) const override;
  void setIsoPlaneOf(QvRxObject* view, std::int16_t plane) const override {}
  std::uint32_t transientTagOf(const QvRxObject* view) const override;
  void setTransientTagOf(QvRxObject* view, std::uint32_t tag) const override {}
};

// VPORT records: their corners on the display, the database's current UCS unless the
// record keeps one, and their grid, snap, UCS icon and circle settings.
class QvDbAbstractViewportDataForDbVpTabRec : public QvDbAbstractViewportDataForAbstractViewTabRec
{
public:
  QvGePoint2d viewportMinCorner(const QvRxObject* view) const override;
  QvGePoint2d viewportMaxCorner(const QvRxObject* view) const override;
  // Lower-left first: an upper-right corner out of 0..1 throws eInvalidInput after the
  // lower-left one is stored.
  void setViewportCorners(QvRxObject* view, const QvGePoint2d& minCorner, const QvGePoint2d& maxCorner) const override;
  bool definesUcs(const QvRxObject* view) const override { return true; }
  // The stored kind while the record keeps its UCS, else 0.
  std::int32_t orthographicUcsKind(const QvRxObject* view) const override;
  QvDbObjectId namedUcsId(const QvRxObject* view) const override;
  void ucsAxesOf(const QvRxObject* view, QvGePoint3d& origin, QvGeVector3d& xAxis,
                 QvGeVector3d& yAxis) const override;
  double ucsElevationOf(const QvRxObject* view) const override;
  // Model space drawn through a graphics view of the record's camera; the drawing's
  // limits at z = 0 when it has no extents. eNoDatabase for a record of no database.
  bool computeViewExtents(const QvRxObject* view, QvGeExtents3d& extents) const override;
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
