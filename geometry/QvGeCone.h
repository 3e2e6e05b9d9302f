#pragma once
#include "geometry/QvGeAxialSurface.h"

// A circular cone: the base circle about the origin and the half angle given by its
// sine and cosine. u is the distance along a generator divided by the base radius;
// the sign of the cosine is the sense of the normal.
class QvGeCone : public QvGeAxialSurface
{
public:
  QvGeCone(double cosine, double sine, const QvGePoint3d& origin, double baseRadius, const QvGeVector3d& axisOfSymmetry,
           const QvGeVector3d& referenceAxis, const QvGeParamRange& height, double startAngle, double endAngle);

  bool matchesKind(QvGeKind kind) const override;
  QvGeKind kind() const override;
  QvGeEntity3d* duplicate() const override;
  // v is 0 at the apex and on the axis.
  QvGePoint2d paramAtPoint(const QvGePoint3d& p, const QvGeTolerance& tol = geGlobalTolerance) const override;
  void getParamRanges(QvGeParamRange& uRange, QvGeParamRange& vRange) const override;
  bool wrapsAlongU(const QvGeTolerance& tol = geGlobalTolerance) const override;
  bool wrapsAlongV(const QvGeTolerance& tol = geGlobalTolerance) const override;
  // The foot on the generator through the point's side; false on the axis.
  bool footOfPoint(const QvGePoint3d& p, QvGePoint3d& foot) const override;
  // The axis of symmetry at the apex.
  QvGePoint3d evaluateWithNormal(const QvGePoint2d& uv, int order, QvGeVector3dArray& derivatives,
                                 QvGeVector3d& normal) const override;
  QvGePoint3d evaluate(const QvGePoint2d& uv) const override;

  void set(double cosine, double sine, const QvGePoint3d& origin, double baseRadius, const QvGeVector3d& axisOfSymmetry,
           const QvGeVector3d& referenceAxis, const QvGeParamRange& height, double startAngle, double endAngle);
  double sine() const { return m_sine; }
  double cosine() const { return m_cosine; }
  double baseRadius() const { return m_baseRadius; }
  double halfAngle() const;
  double heightToParam(double height) const;
  double paramToHeight(double u) const;
  QvGePoint3d apex() const;
  // Clipped toward the apex: an unbounded default range becomes the part between the
  // base and the apex.
  void setHeight(const QvGeParamRange& height);
  bool isOuterNormal() const;

private:
  double m_sine = 0.0;
  double m_cosine = 0.0;
  double m_baseRadius = 0.0;
};

// A cone over an ellipse: the base ellipse about the origin, its major axis the
// reference axis. u is the height in model units; the sign of the cosine is the
// sense of the normal.
class QvGeEllipCone : public QvGeAxialSurface
{
public:
  QvGeEllipCone(double cosine, double sine, const QvGePoint3d& origin, double minorRadius, double majorRadius,
                const QvGeVector3d& axisOfSymmetry, const QvGeVector3d& majorAxis, const QvGeParamRange& height,
                double startAngle, double endAngle);

  bool matchesKind(QvGeKind kind) const override;
  QvGeKind kind() const override;
  QvGeEntity3d* duplicate() const override;
  // v in [−π, π], 0 at the origin.
  QvGePoint2d paramAtPoint(const QvGePoint3d& p, const QvGeTolerance& tol = geGlobalTolerance) const override;
  void getParamRanges(QvGeParamRange& uRange, QvGeParamRange& vRange) const override;
  bool wrapsAlongU(const QvGeTolerance& tol = geGlobalTolerance) const override;
  bool wrapsAlongV(const QvGeTolerance& tol = geGlobalTolerance) const override;
  // The normal lies in the plane through the axis and the point, across the
  // generator; the axis of symmetry at the apex.
  QvGePoint3d evaluateWithNormal(const QvGePoint2d& uv, int order, QvGeVector3dArray& derivatives,
                                 QvGeVector3d& normal) const override;
  QvGePoint3d evaluate(const QvGePoint2d& uv) const override;

  void set(double cosine, double sine, const QvGePoint3d& origin, double minorRadius, double majorRadius,
           const QvGeVector3d& axisOfSymmetry, const QvGeVector3d& majorAxis, const QvGeParamRange& height,
           double startAngle, double endAngle);
  double sine() const { return m_sine; }
  double cosine() const { return m_cosine; }
  double minorRadius() const { return m_minorRadius; }
  double majorRadius() const { return m_majorRadius; }
  QvGePoint3d apex() const;
  // Clipped toward the apex as the circular cone's.
  void setHeight(const QvGeParamRange& height);
  bool isOuterNormal() const;

private:
  double apexHeight() const;

  double m_sine = 0.0;
  double m_cosine = 0.0;
  double m_minorRadius = 0.0;
  double m_majorRadius = 0.0;
};
