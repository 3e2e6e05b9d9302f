#pragma once
#include "geometry/QvGeAxialSurface.h"

// A circular cylinder about the axis of symmetry. u is the height divided by the
// radius; the sign of the stored radius is the sense of the normal.
class QvGeCylinder : public QvGeAxialSurface
{
public:
  QvGeCylinder(double radius, const QvGePoint3d& origin, const QvGeVector3d& axisOfSymmetry,
               const QvGeVector3d& referenceAxis, const QvGeParamRange& height, double startAngle, double endAngle);

  bool matchesKind(QvGeKind kind) const override;
  QvGeKind kind() const override;
  QvGeEntity3d* duplicate() const override;
  // v in (−π, π] whatever the angle range.
  QvGePoint2d paramAtPoint(const QvGePoint3d& p, const QvGeTolerance& tol = geGlobalTolerance) const override;
  // u is the height range divided by the radius, unbounded unless the height is
  // bounded both ways.
  void getParamRanges(QvGeParamRange& uRange, QvGeParamRange& vRange) const override;
  bool wrapsAlongU(const QvGeTolerance& tol = geGlobalTolerance) const override;
  bool wrapsAlongV(const QvGeTolerance& tol = geGlobalTolerance) const override;
  // False beyond the height range or on the axis.
  bool footOfPoint(const QvGePoint3d& p, QvGePoint3d& foot) const override;
  QvGePoint3d evaluateWithNormal(const QvGePoint2d& uv, int order, QvGeVector3dArray& derivatives,
                                 QvGeVector3d& normal) const override;
  QvGePoint3d evaluate(const QvGePoint2d& uv) const override;

  void set(double radius, const QvGePoint3d& origin, const QvGeVector3d& axisOfSymmetry,
           const QvGeVector3d& referenceAxis, const QvGeParamRange& height, double startAngle, double endAngle);
  double radius() const;
  // The magnitude of the new radius with the sign of the stored one.
  void setRadius(double radius);
  void setHeight(const QvGeParamRange& height) { setOrderedHeight(height); }
  void setOuterNormal(bool outer);
  bool isOuterNormal() const;

private:
  double m_radius = 0.0;
};

// A cylinder over an ellipse: the major axis is the reference axis. u is the height
// in model units; the sign of the stored major radius is the sense of the normal.
class QvGeEllipCylinder : public QvGeAxialSurface
{
public:
  QvGeEllipCylinder(double minorRadius, double majorRadius, const QvGePoint3d& origin,
                    const QvGeVector3d& axisOfSymmetry, const QvGeVector3d& majorAxis, const QvGeParamRange& height,
                    double startAngle, double endAngle);

  bool matchesKind(QvGeKind kind) const override;
  QvGeKind kind() const override;
  QvGeEntity3d* duplicate() const override;
  QvGePoint2d paramAtPoint(const QvGePoint3d& p, const QvGeTolerance& tol = geGlobalTolerance) const override;
  void getParamRanges(QvGeParamRange& uRange, QvGeParamRange& vRange) const override;
  bool wrapsAlongU(const QvGeTolerance& tol = geGlobalTolerance) const override;
  bool wrapsAlongV(const QvGeTolerance& tol = geGlobalTolerance) const override;
  bool footOfPoint(const QvGePoint3d& p, QvGePoint3d& foot) const override;
  // The normal is the radial direction from the axis, not the ellipse's normal.
  QvGePoint3d evaluateWithNormal(const QvGePoint2d& uv, int order, QvGeVector3dArray& derivatives,
                                 QvGeVector3d& normal) const override;
  QvGePoint3d evaluate(const QvGePoint2d& uv) const override;

  // A new elliptical cylinder faces outward, as a new cylinder does.
  void set(double minorRadius, double majorRadius, const QvGePoint3d& origin, const QvGeVector3d& axisOfSymmetry,
           const QvGeVector3d& majorAxis, const QvGeParamRange& height, double startAngle, double endAngle);
  double minorRadius() const { return m_minorRadius; }
  double majorRadius() const;
  void setHeight(const QvGeParamRange& height) { setOrderedHeight(height); }
  void setOuterNormal(bool outer);
  bool isOuterNormal() const;

private:
  double m_minorRadius = 0.0;
  double m_majorRadius = 0.0;
};
