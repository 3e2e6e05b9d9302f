#pragma once
#include "geometry/QvGeAngle.h"
#include "geometry/QvGeCurve2d.h"

class QvGeCircArc2d;

// An elliptical arc in the plane: centre and two axis vectors whose lengths are the
// radii. The parameter t runs from 0 to |sweep|; the angle is start + t, or start − t
// for a negative sweep, and the point is centre + cos(angle) × major + sin(angle) ×
// minor. Left-handed axes (major × minor < 0) mirror the sense of the angle.
class QvGeEllipArc2d : public QvGeCurve2d
{
public:
  // Zero centre and axes, sweep 2π: callers set the axes before use.
  QvGeEllipArc2d() = default;
  explicit QvGeEllipArc2d(const QvGeCircArc2d& arc);
  // Directions made unit under the global tolerance (code 5 when too short).
  QvGeEllipArc2d(const QvGePoint2d& centre, const QvGeVector2d& majorDirection, const QvGeVector2d& minorDirection,
                 double majorRadius, double minorRadius);
  QvGeEllipArc2d(const QvGePoint2d& centre, const QvGeVector2d& majorDirection, const QvGeVector2d& minorDirection,
                 double majorRadius, double minorRadius, double startAngle, double endAngle);

  bool matchesKind(QvGeKind kind) const override;
  QvGeKind kind() const override;
  QvGeEntity2d* duplicate() const override;
  QvGeEntity2d& applyMatrix(const QvGeMatrix3x3& m) override;
  void getParamRange(QvGeParamRange& range) const override;
  QvGeCurve2d& reverseParameter() override;
  double paramAtPoint(const QvGePoint2d& p, const QvGeTolerance& tol = geGlobalTolerance) const override;
  bool isClosedCurve(const QvGeTolerance& tol = geGlobalTolerance) const override;
  bool getStartPoint(QvGePoint2d& p) const override;
  bool getEndPoint(QvGePoint2d& p) const override;
  QvGePoint2d evaluate(double t) const override;
  // from and to are angle offsets from the start (equal values take the whole arc);
  // the parameters handed out are angles of the ellipse's own frame.
  void samplePointsBetween(double from, double to, double deviation, QvGePoint2dArray& points,
                           QvGeDoubleArray* params) const override;

  // Only an exactly zero direction reports code 5.
  QvGeEllipArc2d& assignAxes(const QvGePoint2d& centre, const QvGeVector2d& majorDirection,
                             const QvGeVector2d& minorDirection, double majorRadius, double minorRadius,
                             double startAngle, double endAngle);
  QvGeEllipArc2d& setCenter(const QvGePoint2d& centre);
  // An end below the start is raised by whole turns until it is not.
  QvGeEllipArc2d& assignAngles(double startAngle, double endAngle);

  const QvGePoint2d& centerPoint() const { return m_center; }
  const QvGeVector2d& majorAxis() const { return m_majorAxis; }
  const QvGeVector2d& minorAxis() const { return m_minorAxis; }
  double majorRadius() const { return m_majorAxis.norm(); }
  double minorRadius() const { return m_minorAxis.norm(); }
  double startAngle() const { return m_startAngle; }
  double sweep() const { return m_sweep; }
  QvGeVector2d unitMajorAxis() const;
  double startAngleOfArc() const;
  double endAngleOfArc() const;
  bool isLeftHanded() const;
  QvGePoint2d startPoint() const;
  QvGePoint2d endPoint() const;

private:
  // The ellipse angle of the point centre + v; v zero reports code 5.
  double angleOfVector(const QvGeVector2d& v) const;

  QvGePoint2d m_center;
  QvGeVector2d m_majorAxis;
  QvGeVector2d m_minorAxis;
  double m_startAngle = 0.0;
  double m_sweep = kGeTwoPi;
};
