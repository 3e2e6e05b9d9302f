#pragma once
#include "geometry/QvGeAngle.h"
#include "geometry/QvGeSurface.h"

// The frame shared by the cylinders and cones: an origin, a unit axis of symmetry, a
// unit reference axis at angle 0 perpendicular to it, an angle range about the axis
// (start never above end) and a height range along the axis in model units. v is
// always the angle about the axis, right-handed from the reference axis.
class QvGeAxialSurface : public QvGeSurface
{
public:
  const QvGePoint3d& origin() const { return m_origin; }
  const QvGeVector3d& axisOfSymmetry() const { return m_axis; }
  const QvGeVector3d& referenceAxis() const { return m_reference; }
  // Axis of symmetry × reference axis.
  QvGeVector3d minorAxisDirection() const { return m_axis.cross(m_reference); }
  double startAngle() const { return m_startAngle; }
  double endAngle() const { return m_endAngle; }
  const QvGeParamRange& heightRange() const { return m_height; }
  // Stored smaller first.
  void setAngles(double a, double b);

protected:
  QvGeAxialSurface() = default;
  // The reference axis is kept, normalised; the axis of symmetry becomes its part
  // perpendicular to it (any perpendicular when the two are parallel). A zero axis
  // reports code 5.
  void setFrame(const QvGePoint3d& origin, const QvGeVector3d& axis, const QvGeVector3d& reference);
  // cos v·reference + sin v·minor axis.
  QvGeVector3d radialDirection(double v) const;
  // The angle of a vector about the axis from the reference axis, in (−π, π], with
  // the reference and minor components scaled first (for ellipses).
  double angleOf(const QvGeVector3d& radial, double referenceScale = 1.0, double minorScale = 1.0) const;
  // A copy of the range, its bounds swapped when both are set and out of order.
  void setOrderedHeight(const QvGeParamRange& range);
  // An unbounded default range becomes the part between 0 and the apex height; a
  // range bounded both ways is clipped to the apex's side and ordered; a range
  // bounded on one side leaves the stored one as it was.
  void clipHeightTowardApex(const QvGeParamRange& range, double apexHeight);
  bool isAngleRangeWhole(double tolerance) const { return m_endAngle - m_startAngle - kGeTwoPi >= -tolerance; }

  QvGePoint3d m_origin;
  QvGeVector3d m_axis = QvGeVector3d::zAxisVector;
  QvGeVector3d m_reference = QvGeVector3d::xAxisVector;
  double m_startAngle = 0.0;
  double m_endAngle = 0.0;
  QvGeParamRange m_height;
};
