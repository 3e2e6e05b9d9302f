#pragma once
#include "geometry/QvGeAngle.h"
#include "geometry/QvGeCurve3d.h"

class QvGeExtents3d;

// A circular arc or full circle in 3D. The parameter is the angle itself, counted
// counter-clockwise about the normal from the reference vector, running from the
// start angle to start + sweep.
class QvGeCircArc3d : public QvGeCurve3d
{
public:
  // The unit circle about the origin in the XY plane.
  QvGeCircArc3d() = default;
  // The arc from p1 through p2 to p3; collinear points report code 5.
  QvGeCircArc3d(const QvGePoint3d& p1, const QvGePoint3d& p2, const QvGePoint3d& p3);

  bool matchesKind(QvGeKind kind) const override;
  QvGeKind kind() const override;
  // A zero or whole-turn sweep becomes the full circle; a non-uniform matrix still
  // gives a circle, its radius scaled by the largest axis scale.
  QvGeEntity3d& applyMatrix(const QvGeMatrix4x4& m) override;
  bool containsPoint(const QvGePoint3d& p, const QvGeTolerance& tol = geGlobalTolerance) const override;
  void getParamRange(QvGeParamRange& range) const override;
  bool setParamRange(const QvGeParamRange& range) override;
  QvGeCurve3d& reverseParameter() override;
  void boundingBlock(QvGeBoundBlock3d& block) const override;
  double paramAtPoint(const QvGePoint3d& p, const QvGeTolerance& tol = geGlobalTolerance) const override;
  bool isClosedCurve(const QvGeTolerance& tol = geGlobalTolerance) const override;
  bool containingPlane(QvGePlane& plane, const QvGeTolerance& tol = geGlobalTolerance) const override;
  bool getLine(QvGeLine3d& line, const QvGeTolerance& tol = geGlobalTolerance) const override;
  double lengthBetween(double from, double to, const QvGeTolerance& tol = geGlobalTolerance) const override;
  double paramAtDistance(double datum, double length, bool forward,
                         const QvGeTolerance& tol = geGlobalTolerance) const override;
  bool getStartPoint(QvGePoint3d& p) const override;
  bool getEndPoint(QvGePoint3d& p) const override;
  QvGePoint3d evaluateWithDerivatives(double angle, int count, QvGeVector3dArray& derivatives) const override;
  QvGePoint3d evaluate(double angle) const override;
  // Chords whose height stays within the deviation; parameters are angles.
  void samplePointsBetween(double from, double to, double deviation, QvGePoint3dArray& points,
                           QvGeDoubleArray* params) const override;

  const QvGePoint3d& center() const { return m_center; }
  double radius() const { return m_radius; }
  const QvGeVector3d& normal() const { return m_normal; }
  const QvGeVector3d& refVec() const { return m_refVec; }
  double startAngle() const { return m_startAngle; }
  double sweep() const { return m_sweep; }

  QvGeCircArc3d& assignCircle(const QvGePoint3d& centre, const QvGeVector3d& normal, double radius);
  QvGeCircArc3d& assignArc(const QvGePoint3d& centre, const QvGeVector3d& normal, const QvGeVector3d& reference,
                           double radius, double startAngle, double endAngle);
  // An end below the start is raised by one turn, once.
  QvGeCircArc3d& assignAngles(double startAngle, double endAngle);
  QvGeCircArc3d& assignThroughPoints(const QvGePoint3d& p1, const QvGePoint3d& p2, const QvGePoint3d& p3,
                                     QvGeStatus& status);
  QvGeCircArc3d& assignThroughPointsChecked(const QvGePoint3d& p1, const QvGePoint3d& p2, const QvGePoint3d& p3);
  QvGePoint3d startPoint() const;
  QvGePoint3d endPoint() const;
  // The plane's axes follow the arbitrary-axis rule, not the reference vector.
  void fillPlane(QvGePlane& plane) const;
  QvGeExtents3d& extendExtents(QvGeExtents3d& extents) const;

private:
  QvGePoint3d m_center;
  QvGeVector3d m_normal = QvGeVector3d::zAxisVector;
  QvGeVector3d m_refVec = QvGeVector3d::xAxisVector;
  double m_radius = 1.0;
  double m_startAngle = 0.0;
  double m_sweep = kGeTwoPi;
};
