#pragma once
#include "geometry/QvGeAngle.h"
#include "geometry/QvGeCurve3d.h"

class QvGeCircArc3d;
class QvGeExtents3d;
class QvGeLinearEnt3d;
class QvGePlanarEnt;

// An elliptical arc or whole ellipse in 3D: the point at t is centre + cos t × major
// + sin t × minor, t running from the start angle to start + sweep. The axes are
// normally perpendicular with the major the longer, but a transformation may leave
// them conjugate; the operations work on conjugate axes unless they say otherwise.
class QvGeEllipArc3d : public QvGeCurve3d
{
public:
  // The unit circle about the origin in the XY plane.
  QvGeEllipArc3d() = default;
  explicit QvGeEllipArc3d(const QvGeCircArc3d& arc);
  // A whole ellipse; zero directions report code 5.
  QvGeEllipArc3d(const QvGePoint3d& centre, const QvGeVector3d& majorDirection, const QvGeVector3d& minorDirection,
                 double majorRadius, double minorRadius);
  // The sweep is end − start, not reduced, and 0 when within 1e-6 of it.
  QvGeEllipArc3d(const QvGePoint3d& centre, const QvGeVector3d& majorDirection, const QvGeVector3d& minorDirection,
                 double majorRadius, double minorRadius, double startAngle, double endAngle);

  bool matchesKind(QvGeKind kind) const override;
  QvGeKind kind() const override;
  QvGeEntity3d* duplicate() const override;
  // Swaps the axes when the minor ends up longer; never re-orthogonalises them.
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
  bool getStartPoint(QvGePoint3d& p) const override;
  bool getEndPoint(QvGePoint3d& p) const override;
  QvGePoint3d evaluateWithDerivatives(double t, int count, QvGeVector3dArray& derivatives) const override;
  QvGePoint3d evaluate(double t) const override;
  // Steps sized for a circle of the major radius; no trigonometry per point.
  void samplePointsBetween(double from, double to, double deviation, QvGePoint3dArray& points,
                           QvGeDoubleArray* params) const override;
  // The projection along direction onto the plane: a new segment when the direction
  // lies in the arc's plane, else a new elliptical arc; the caller owns it. A
  // direction parallel to the plane reports code 83 and gives null.
  virtual QvGeCurve3d* projectOntoPlane(const QvGePlanarEnt& plane, const QvGeVector3d& direction,
                                        const QvGeTolerance& tol = geGlobalTolerance) const;
  virtual QvGeCurve3d* orthoProjectOntoPlane(const QvGePlanarEnt& plane,
                                             const QvGeTolerance& tol = geGlobalTolerance) const;

  QvGeEllipArc3d& assignFromCircArc(const QvGeCircArc3d& arc);
  QvGeEllipArc3d& assignAxesKeepAngles(const QvGePoint3d& centre, const QvGeVector3d& majorDirection,
                                       const QvGeVector3d& minorDirection, double majorRadius, double minorRadius);
  QvGeEllipArc3d& assignAxes(const QvGePoint3d& centre, const QvGeVector3d& majorDirection,
                             const QvGeVector3d& minorDirection, double majorRadius, double minorRadius,
                             double startAngle, double endAngle);
  // Takes the axes as they are, their lengths the radii, even a zero or parallel one (as a
  // transformation that squashes the plane leaves them), and the sweep as end − start
  // unreduced: an arc made again from its own fields is the same arc. Reports nothing.
  QvGeEllipArc3d& assignAxisVectors(const QvGePoint3d& centre, const QvGeVector3d& majorAxis,
                                    const QvGeVector3d& minorAxis, double startAngle, double endAngle);
  // An end below the start is raised by whole turns until it is not.
  QvGeEllipArc3d& assignAngles(double startAngle, double endAngle);
  // Replaces conjugate axes by the principal axes of the same ellipse, keeping its
  // points, end points and orientation; kGeStatusDegenerateAxes leaves it unchanged.
  QvGeEllipArc3d& makePrincipalAxes(const QvGeTolerance& tol, QvGeStatus& status);
  // The same, reporting code 82 when the axes are degenerate.
  QvGeEllipArc3d& makePrincipalAxesChecked(const QvGeTolerance& tol = geGlobalTolerance);

  const QvGePoint3d& centerPoint() const { return m_center; }
  const QvGeVector3d& majorAxis() const { return m_majorAxis; }
  const QvGeVector3d& minorAxis() const { return m_minorAxis; }
  double majorRadius() const { return m_majorAxis.norm(); }
  double minorRadius() const { return m_minorAxis.norm(); }
  double startAngle() const { return m_startAngle; }
  double endAngle() const { return m_startAngle + m_sweep; }
  double sweep() const { return m_sweep; }
  QvGeVector3d majorAxisDirection() const;
  QvGeVector3d minorAxisDirection() const;
  // Unit only for perpendicular axes.
  QvGeVector3d normalVector() const;
  bool isCircle(const QvGeTolerance& tol = geGlobalTolerance) const;
  QvGePoint3d startPointOfArc() const;
  QvGePoint3d endPointOfArc() const;
  QvGeVector3d tangentDirectionAt(double t) const;
  void fillPlane(QvGePlane& plane) const;
  // Grows the extents to contain the arc, from at most eight extreme parameters.
  QvGeExtents3d& extendExtents(QvGeExtents3d& extents) const;
  // Appends the parameters within the arc where its tangent is parallel to w, a
  // vector in its plane. Returns 0, or 82 (appending nothing) when w has no usable
  // component in the plane.
  int addTangentParallelParams(const QvGeVector3d& w, QvGeDoubleArray& params) const;
  // The parameters of the points extreme along the planar entity's normal.
  int addExtremeParams(const QvGePlanarEnt& plane, QvGeDoubleArray& params) const;
  // The points where the arc meets the line taken as unbounded; true when count > 0.
  bool intersectWithLine(const QvGeLinearEnt3d& line, int& count, QvGePoint3d& point1, QvGePoint3d& point2,
                         const QvGeTolerance& tol = geGlobalTolerance) const;

private:
  QvGePoint3d m_center;
  QvGeVector3d m_majorAxis = QvGeVector3d::xAxisVector;
  QvGeVector3d m_minorAxis = QvGeVector3d::yAxisVector;
  double m_startAngle = 0.0;
  double m_sweep = kGeTwoPi;
};

// Roots of a·x² + b·x + c, compared with 0 exactly. Returns 2 (two real roots), 1
// (a double root, in both entries), 0 (complex: real and imaginary part), −1 (a
// linear equation's root), −2 (no solution) or −3 (every value solves it).
int solveQuadratic(double a, double b, double c, double roots[2]);
