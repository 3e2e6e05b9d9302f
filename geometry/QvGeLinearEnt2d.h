#pragma once
#include "geometry/QvGeCurve2d.h"

// The base of the 2D straight curves, held as two points: p1 at parameter 0 and p2
// at parameter 1.
class QvGeLinearEnt2d : public QvGeCurve2d
{
public:
  bool matchesKind(QvGeKind kind) const override;
  QvGeKind kind() const override;

  QvGeEntity2d& applyMatrix(const QvGeMatrix3x3& m) override;
  // Within equalPoint of the unbounded line.
  bool containsPoint(const QvGePoint2d& p, const QvGeTolerance& tol = geGlobalTolerance) const override;
  QvGeCurve2d& reverseParameter() override;
  double paramAtPoint(const QvGePoint2d& p, const QvGeTolerance& tol = geGlobalTolerance) const override;
  bool isClosedCurve(const QvGeTolerance& tol = geGlobalTolerance) const override;
  QvGePoint2d evaluate(double t) const override;
  void samplePointsBetween(double from, double to, double chordTolerance, QvGePoint2dArray& points,
                           QvGeDoubleArray* params) const override;
  // Whether the parameter of the point lies in the interval, widened by equalPoint.
  virtual bool isOnByParameter(const QvGePoint2d& p, const QvGeTolerance& tol = geGlobalTolerance) const;
  // Writes the meeting point of the unbounded lines unless they are parallel; true
  // when it lies within both entities' intervals.
  virtual bool intersect(const QvGeLinearEnt2d& other, QvGePoint2d& point,
                         const QvGeTolerance& tol = geGlobalTolerance) const;

  const QvGePoint2d& firstPoint() const { return m_p1; }
  const QvGePoint2d& secondPoint() const { return m_p2; }
  // Distance to the foot of the point on the unbounded line.
  double distanceToFoot(const QvGePoint2d& p, const QvGeTolerance& tol = geGlobalTolerance) const;

protected:
  QvGeLinearEnt2d() = default;
  QvGeLinearEnt2d(const QvGePoint2d& p1, const QvGePoint2d& p2)
      : m_p1(p1)
      , m_p2(p2)
  {
  }

  QvGePoint2d m_p1;
  QvGePoint2d m_p2;
};
