#pragma once
#include "geometry/QvGeCurve3d.h"

// A 3D curve of straight segments through a list of points, parameterised by arc
// length from 0 to the total length. The curve base builds one from any bounded
// curve to answer its plane, line and area queries.
class QvGePolyline3d : public QvGeCurve3d
{
public:
  QvGePolyline3d();
  // Shares the array's buffer.
  explicit QvGePolyline3d(const QvGePoint3dArray& points);
  // A negative count reports code 5 and leaves the polyline empty.
  QvGePolyline3d(int count, const QvGePoint3d* points);
  // The curve sampled from its lower to its upper bound within the chord tolerance.
  // A curve not bounded on both sides reports code 5 and leaves the polyline empty.
  QvGePolyline3d(const QvGeCurve3d& curve, double chordTolerance);

  bool matchesKind(QvGeKind kind) const override;
  QvGeKind kind() const override;
  void getParamRange(QvGeParamRange& range) const override;
  void boundingBlock(QvGeBoundBlock3d& block) const override;
  double paramAtPoint(const QvGePoint3d& p, const QvGeTolerance& tol = geGlobalTolerance) const override;
  bool containingPlane(QvGePlane& plane, const QvGeTolerance& tol = geGlobalTolerance) const override;
  bool getLine(QvGeLine3d& line, const QvGeTolerance& tol = geGlobalTolerance) const override;
  double lengthBetween(double from, double to, const QvGeTolerance& tol = geGlobalTolerance) const override;
  double paramAtDistance(double datum, double length, bool forward,
                         const QvGeTolerance& tol = geGlobalTolerance) const override;
  // Unsigned; the point list is closed from its last point back to its first.
  bool areaBetween(double from, double to, double& area, const QvGeTolerance& tol = geGlobalTolerance) const override;
  bool getStartPoint(QvGePoint3d& p) const override;
  bool getEndPoint(QvGePoint3d& p) const override;
  QvGePoint3d evaluateWithDerivatives(double t, int count, QvGeVector3dArray& derivatives) const override;
  QvGePoint3d evaluate(double t) const override;
  // The points at from and to and the vertices between; the chord tolerance is not
  // needed.
  void samplePointsBetween(double from, double to, double chordTolerance, QvGePoint3dArray& points,
                           QvGeDoubleArray* params) const override;

  const QvGePoint3dArray& points() const { return m_points; }
  // Throws QvError_InvalidIndex beyond the last vertex.
  const QvGePoint3d& vertexAt(unsigned index) const;
  // The point at arc length t and the index of its segment. A t below 0 or beyond
  // the end reports code 5 and gives the origin.
  QvGePoint3d pointAtLength(double t, int* segment) const;

private:
  void computeSegmentLengths();
  double updateParamRange();
  void appendSample(const QvGePoint3d& p, double t, QvGePoint3dArray& points, QvGeDoubleArray* params) const;

  QvGeParamRange m_range;
  QvGePoint3dArray m_points;
  // lengths[i] is the distance from vertex i to vertex i + 1.
  QvGeDoubleArray m_lengths;
};
