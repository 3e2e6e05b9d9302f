#pragma once
#include "geometry/QvGeCircArc3d.h"
#include "geometry/QvGeSurface.h"

// A torus: a tube of the minor radius about the major circle, whose centre, normal
// (the axis), reference vector and angle range give the torus's centre, axis, v = 0
// and v range. u is the angle around the tube, from the outward direction towards
// the axis. The major radius may be negative; the sign of the minor radius is the
// sense of the normal.
class QvGeTorus : public QvGeSurface
{
public:
  // A ring of major radius 1 about the Z axis with no tube (minor radius 0), whole in
  // u and v.
  QvGeTorus() = default;
  // The major circle (centre, axis, reference, radius) over the v angles, with the
  // given minor radius and u angles. Only the reference's part across the axis
  // counts; a zero axis or reference reports code 5.
  QvGeTorus(const QvGePoint3d& centre, const QvGeVector3d& axis, const QvGeVector3d& reference, double majorRadius,
            double minorRadius, double uStart = -kGePi, double uEnd = kGePi, double vStart = 0.0,
            double vEnd = kGeTwoPi);

  bool matchesKind(QvGeKind kind) const override;
  QvGeKind kind() const override;
  // The copy starts with the normal not reversed.
  QvGeEntity3d* duplicate() const override;
  // v within the major circle's range, u within the u angles.
  QvGePoint2d paramAtPoint(const QvGePoint3d& p, const QvGeTolerance& tol = geGlobalTolerance) const override;
  void getParamRanges(QvGeParamRange& uRange, QvGeParamRange& vRange) const override;
  bool wrapsAlongU(const QvGeTolerance& tol = geGlobalTolerance) const override;
  bool wrapsAlongV(const QvGeTolerance& tol = geGlobalTolerance) const override;
  QvGePoint3d evaluateWithNormal(const QvGePoint2d& uv, int order, QvGeVector3dArray& derivatives,
                                 QvGeVector3d& normal) const override;
  QvGePoint3d evaluate(const QvGePoint2d& uv) const override;

  const QvGeCircArc3d& majorCircle() const { return m_majorCircle; }
  QvGeCircArc3d& majorCircle() { return m_majorCircle; }
  double majorRadius() const { return m_majorCircle.radius(); }
  double minorRadius() const { return m_minorRadius; }
  void setMinorRadius(double radius) { m_minorRadius = radius; }
  void getUAngles(double& lower, double& upper) const;
  // Stored as given.
  void setUAngles(double lower, double upper);
  void getVAngles(double& start, double& end) const;
  // An end below the start is raised by one turn.
  void setVAngles(double start, double end);
  bool isOuterNormal() const;
  bool isOuterSpindle() const;
  bool isInnerSpindle() const;
  bool isRingShaped() const;
  bool isTubeTouchingAxis() const;

private:
  // The unit direction from the centre to the tube's centre at v, reversed for an
  // inner spindle.
  QvGeVector3d tubeDirection(const QvGePoint3d& tubeCentre) const;

  QvGeCircArc3d m_majorCircle;
  double m_minorRadius = 0.0;
  double m_uLower = -kGePi;
  double m_uUpper = kGePi;
};
