#pragma once
#include "geometry/QvGeArrays.h"
#include "geometry/QvGeTolerance.h"

#include <cstdint>

// The point and segment tests of the prism clipping. A boundary is an open ring of
// 2D vertices (the closing edge is implied), either turn, possibly concave.

enum QvGiPointPlace : int
{
  kGiPointOutside = 0,
  kGiPointInside = 1,
  kGiPointOnEdge = 2,
};

// Crossing parity (horizontal edges never count) with an on-edge band of
// tol.equalPoint about every edge. count must be at least 1.
QvGiPointPlace pointInPolygon(const QvGePoint2d& point, const QvGePoint2d* vertices, std::uint32_t count,
                              const QvGeTolerance& tol);

struct QvGiSegment2d
{
  QvGePoint2d start;
  QvGePoint2d end;
};

// Sorts the points of [first, last) by increasing distance from the reference; points at
// equal distance keep their order.
void sortByDistanceFrom(QvGePoint2d* first, QvGePoint2d* last, const QvGePoint2d& reference);

// Appends the pieces of the segment inside the (non-empty) boundary, in order from
// the segment's start. True when an edge met the segment or it lies wholly
// outside.
bool splitSegmentByBoundary(const QvGiSegment2d& segment, const QvGePoint2dArray& boundary,
                            QvArray<QvGiSegment2d>& pieces, const QvGeTolerance& tol);

// Keeps the part of a-b on the side the normal points to (the plane included).
// False when nothing changed; true when shortened, or removed, in which case both
// ends become the origin.
bool clipSegmentByHalfSpace(QvGePoint3d& a, QvGePoint3d& b, const QvGePoint3d& planePoint,
                            const QvGeVector3d& planeNormal);

// The working form of a prism boundary: two points stand for the axis-parallel
// rectangle they span, as its four corners (x0, y0), (x0, y1), (x1, y1), (x1, y0).
QvGePoint2dArray expandedBoundary(const QvGePoint2dArray& boundary);
