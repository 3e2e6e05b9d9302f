#include "graphics/gi/QvGiSegmentClipping.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Whether the point lies within the distance of the segment from a to b.
bool nearSegment(const QvGePoint2d& point, const QvGePoint2d& a, const QvGePoint2d& b, double distance)
{
  const QvGeVector2d along = b - a;
  const QvGeVector2d from = point - a;
  const double lengthSquared = along.dot(along);
  const double t = lengthSquared > 0.0 ? std::clamp(from.dot(along) / lengthSquared, 0.0, 1.0) : 0.0;
  const QvGeVector2d off = from - along * t;
  return off.dot(off) <= distance * distance;
}

} // namespace

QvGiPointPlace pointInPolygon(const QvGePoint2d& point, const QvGePoint2d* vertices, std::uint32_t count,
                              const QvGeTolerance& tol)
{
  bool inside = false;
  for (std::uint32_t i = 0; i < count; ++i) {
    const QvGePoint2d& p1 = vertices[i];
    const QvGePoint2d& p2 = vertices[(i + 1) % count];
    // Horizontal edges and the upper ends of the others stand outside the parity count.
    if (nearSegment(point, p1, p2, tol.equalPoint))
      return kGiPointOnEdge;
    const bool counts = (p1.y <= point.y && point.y < p2.y) || (p2.y <= point.y && point.y < p1.y);
    if (!counts)
      continue;
    const double xAt = p2.x + (p1.x - p2.x) * (point.y - p2.y) / (p1.y - p2.y);
    if (std::fabs(point.x - xAt) <= tol.equalPoint)
      return kGiPointOnEdge;
    if (point.x < xAt)
      inside = !inside;
  }
  return inside ? kGiPointInside : kGiPointOutside;
}

namespace {

// Where two segments meet, the ends included within the tolerance; parallel
// segments never meet.
bool segmentsMeet(const QvGePoint2d& a0, const QvGePoint2d& a1, const QvGePoint2d& b0, const QvGePoint2d& b1,
                  const QvGeTolerance& tol, QvGePoint2d& meeting)
{
  const QvGeVector2d da = a1 - a0;
  const QvGeVector2d db = b1 - b0;
  const double lengthA = da.norm();
  const double lengthB = db.norm();
  if (lengthA <= tol.equalPoint || lengthB <= tol.equalPoint)
    return false;
  const double denominator = da.cross(db);
  if (std::fabs(denominator) <= tol.equalVector * lengthA * lengthB)
    return false;
  const QvGeVector2d w = b0 - a0;
  const double t = w.cross(db) / denominator;
  const double s = w.cross(da) / denominator;
  const double slackA = tol.equalPoint / lengthA;
  const double slackB = tol.equalPoint / lengthB;
  if (t < -slackA || t > 1.0 + slackA || s < -slackB || s > 1.0 + slackB)
    return false;
  meeting = a0 + da * std::clamp(t, 0.0, 1.0);
  return true;
}

QvGePoint2d midpoint(const QvGePoint2d& a, const QvGePoint2d& b)
{
  return {0.5 * (a.x + b.x), 0.5 * (a.y + b.y)};
}

} // namespace

void sortByDistanceFrom(QvGePoint2d* first, QvGePoint2d* last, const QvGePoint2d& reference)
{
  std::stable_sort(first, last, [&](const QvGePoint2d& a, const QvGePoint2d& b) {
    return (a - reference).normSquared() < (b - reference).normSquared();
  });
}

bool splitSegmentByBoundary(const QvGiSegment2d& segment, const QvGePoint2dArray& boundary,
                            QvArray<QvGiSegment2d>& pieces, const QvGeTolerance& tol)
{
  const std::uint32_t n = boundary.length();
  const QvGePoint2d* vertices = boundary.begin();
  std::vector<QvGePoint2d> points;
  points.reserve(n + 2);
  points.push_back(segment.start);
  bool crossed = false;
  for (std::uint32_t e = 0; e < n; ++e) {
    // An edge along the segment meets it nowhere: its start on the segment cuts it all
    // the same.
    QvGePoint2d meeting;
    const bool meets =
        segmentsMeet(vertices[e], vertices[(e + 1) % n], segment.start, segment.end, geGlobalTolerance, meeting);
    if (meets || nearSegment(vertices[e], segment.start, segment.end, geGlobalTolerance.equalPoint)) {
      points.push_back(meets ? meeting : vertices[e]);
      crossed = true;
    }
  }
  points.push_back(segment.end);
  sortByDistanceFrom(points.data(), points.data() + points.size(), segment.start);

  // The crossings cut the segment into stretches. A stretch is kept when its middle is
  // not outside: where the segment only touches the boundary (at a vertex, or running
  // along an edge) inside and outside do not alternate. Kept neighbours join.
  std::vector<QvGePoint2d> cuts{segment.start};
  for (std::size_t i = 1; i + 1 < points.size(); ++i)
    if (points[i].distance(cuts.back()) > tol.equalPoint)
      cuts.push_back(points[i]);
  if (segment.end.distance(cuts.back()) > tol.equalPoint)
    cuts.push_back(segment.end);
  else if (cuts.size() > 1)
    cuts.back() = segment.end;
  if (cuts.size() == 1)
    return crossed || pointInPolygon(segment.start, vertices, n, tol) == kGiPointOutside;
  bool kept = false;
  bool joining = false;
  for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
    const bool inside = pointInPolygon(midpoint(cuts[i], cuts[i + 1]), vertices, n, tol) != kGiPointOutside;
    if (inside && joining)
      pieces.setAt(pieces.length() - 1, {pieces.last().start, cuts[i + 1]});
    else if (inside)
      pieces.append({cuts[i], cuts[i + 1]});
    joining = inside;
    kept |= inside;
  }
  return crossed || !kept;
}

bool clipSegmentByHalfSpace(QvGePoint3d& a, QvGePoint3d& b, const QvGePoint3d& planePoint,
                            const QvGeVector3d& planeNormal)
{
  const double scale = planeNormal.normSquared();
  const double da = (a - planePoint).dot(planeNormal) / scale;
  const double db = (b - planePoint).dot(planeNormal) / scale;
  if (da >= 0.0 && db >= 0.0)
    return false;
  if (da < 0.0 && db < 0.0) {
    a = QvGePoint3d();
    b = QvGePoint3d();
    return true;
  }
  const QvGePoint3d meeting = a + (b - a) * (da / (da - db));
  (da < 0.0 ? a : b) = meeting;
  return true;
}

QvGePoint2dArray expandedBoundary(const QvGePoint2dArray& boundary)
{
  if (boundary.length() != 2)
    return boundary;
  const QvGePoint2d& p0 = boundary[0];
  const QvGePoint2d& p1 = boundary[1];
  return {p0, {p0.x, p1.y}, p1, {p1.x, p0.y}};
}
