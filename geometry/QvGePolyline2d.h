#pragma once
#include "geometry/QvGeCircArc2d.h"
#include "geometry/QvGeLineSeg2d.h"
#include "geometry/QvGeSplineEnt2d.h"

// A 2D curve through a list of vertices whose segments are straight or circular
// arcs given by a bulge, open or closed, parameterised by arc length. bulge[i]
// belongs to the segment from vertex i to vertex i + 1 (for the last vertex of a
// closed polyline, to vertex 0); a missing entry or one within 1e-10 of 0 is
// straight. Copies share both arrays until one of them writes.
class QvGePolyline2d : public QvGeSplineEnt2d
{
public:
  QvGePolyline2d() = default;
  QvGePolyline2d(const QvGePoint2dArray& vertices, const QvGeDoubleArray& bulges, bool closed);

  bool matchesKind(QvGeKind kind) const override;
  QvGeKind kind() const override;
  // A mirroring matrix negates every bulge.
  QvGeEntity2d& applyMatrix(const QvGeMatrix3x3& m) override;
  void getParamRange(QvGeParamRange& range) const override;
  // Reports code 5, with the total length as result, for a point on no segment
  // other than the last vertex.
  double paramAtPoint(const QvGePoint2d& p, const QvGeTolerance& tol = geGlobalTolerance) const override;
  // The closed flag, whatever the tolerance.
  bool isClosedCurve(const QvGeTolerance& tol = geGlobalTolerance) const override;
  bool getStartPoint(QvGePoint2d& p) const override;
  bool getEndPoint(QvGePoint2d& p) const override;
  // A closed polyline wraps a parameter beyond its length around itself; an open
  // one reports code 5 for it and gives its last vertex. A negative or infinite
  // parameter reports code 5 and gives the first vertex.
  QvGePoint2d evaluate(double t) const override;
  // The pieces' own samples, with the pieces' own parameters (arc angles, segment
  // fractions); the point shared by two pieces comes twice.
  void samplePointsBetween(double from, double to, double chordTolerance, QvGePoint2dArray& points,
                           QvGeDoubleArray* params) const override;

  const QvGePoint2dArray& vertices() const { return m_vertices; }
  const QvGeDoubleArray& bulges() const { return m_bulges; }
  bool isClosed() const { return m_closed; }
  void setVertices(const QvGePoint2dArray& vertices) { m_vertices = vertices; }
  void setBulges(const QvGeDoubleArray& bulges) { m_bulges = bulges; }
  void setClosed(bool closed) { m_closed = closed; }
  bool hasBulges() const;

private:
  // The segment from vertex i to the next one; empty when the two coincide.
  struct Piece
  {
    bool empty = true;
    bool isArc = false;
    QvGeCircArc2d arc;
    QvGeLineSeg2d segment;
    double radius = 0.0;
    double length = 0.0;
  };
  unsigned pieceCount() const;
  Piece pieceAt(unsigned i) const;
  double totalLength() const;

  QvGeDoubleArray m_bulges;
  QvGePoint2dArray m_vertices;
  bool m_closed = false;
};
