#pragma once
#include "geometry/QvGeAngle.h"
#include "geometry/QvGeCurve2d.h"

// A circular arc in the plane. The reference vector gives angle 0 and, by its
// length, the radius. The parameter t runs from 0 to |sweep|: the point at t is the
// reference vector turned by start + t, or by start − t when the sweep is negative
// (a clockwise arc, which stores its start angle negated).
class QvGeCircArc2d : public QvGeCurve2d
{
public:
  // The unit circle about the origin.
  QvGeCircArc2d() = default;

  bool matchesKind(QvGeKind kind) const override;
  QvGeKind kind() const override;
  QvGeEntity2d* duplicate() const override;
  // A mirroring matrix negates the start and the sweep.
  QvGeEntity2d& applyMatrix(const QvGeMatrix3x3& m) override;
  bool containsPoint(const QvGePoint2d& p, const QvGeTolerance& tol = geGlobalTolerance) const override;
  void getParamRange(QvGeParamRange& range) const override;
  QvGeCurve2d& reverseParameter() override;
  // The angle from the start; a point at the centre reports code 5.
  double paramAtPoint(const QvGePoint2d& p, const QvGeTolerance& tol = geGlobalTolerance) const override;
  bool isClosedCurve(const QvGeTolerance& tol = geGlobalTolerance) const override;
  bool getStartPoint(QvGePoint2d& p) const override;
  bool getEndPoint(QvGePoint2d& p) const override;
  QvGePoint2d evaluate(double t) const override;
  // from and to are parameters; both 0 sample the whole arc. The parameters handed
  // out are angles from the reference vector.
  void samplePointsBetween(double from, double to, double deviation, QvGePoint2dArray& points,
                           QvGeDoubleArray* params) const override;
  // The area between the arc over |to − from| and its chord.
  virtual bool areaBetween(double from, double to, double& area, const QvGeTolerance& tol = geGlobalTolerance) const;

  const QvGePoint2d& center() const { return m_center; }
  const QvGeVector2d& refVec() const { return m_refVec; }
  double radius() const { return m_refVec.norm(); }
  double startAngle() const { return m_startAngle; }
  double sweep() const { return m_sweep; }

  // Angles measured clockwise from the reference direction when clockwise is set.
  QvGeCircArc2d& assignArc(const QvGePoint2d& centre, double radius, double startAngle, double endAngle,
                           const QvGeVector2d& referenceDirection, bool clockwise);
  // The arc from start to end whose bulge is tan(sweep / 4), or whose height above
  // the chord is value when valueIsHeight. Coincident ends or a zero bulge report
  // code 5 and leave the arc unchanged.
  QvGeCircArc2d& assignByBulge(const QvGePoint2d& start, const QvGePoint2d& end, double value, bool valueIsHeight);
  QvGeCircArc2d& assignThroughPoints(const QvGePoint2d& p1, const QvGePoint2d& p2, const QvGePoint2d& p3,
                                     QvGeStatus& status);
  // The start and end angles as the caller of assignArc gave them.
  double startAngleOfArc() const;
  double endAngleOfArc() const;
  double startAngleFromXAxis() const;
  double endAngleFromXAxis() const;
  QvGePoint2d startPoint() const;
  QvGePoint2d endPoint() const;
  QvGeVector2d referenceDirection() const;

private:
  // The angle of v from the reference vector in [−π, π].
  double signedAngleOf(const QvGeVector2d& v) const;

  QvGePoint2d m_center;
  QvGeVector2d m_refVec = QvGeVector2d::xAxisVector;
  double m_startAngle = 0.0;
  double m_sweep = kGeTwoPi;
};
