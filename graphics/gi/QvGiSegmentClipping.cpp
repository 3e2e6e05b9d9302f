#include "graphics/gi/QvGiSegmentClipping.h"

#include <algorithm>
#include <cmath>
#include <vector>

QvGiPointPlace pointInPolygon(const QvGePoint2d& point, const QvGePoint2d* vertices, std::uint32_t count,
                              const QvGeTolerance& tol)
{
  bool inside = false;
  for (std::uint32_t i = 0; i < count; ++i) {
    const QvGePoint2d& p1 = vertices[i];
    const QvGePoint2d& p2 = vertices[(i + 1) % count];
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
    QvGePoint2d meeting;
    if (segmentsMeet(vertices[e], vertices[(e + 1) % n], segment.start, segment.end, geGlobalTolerance, meeting)) {
      points.push_back(meeting);
      crossed = true;
    }
  }
  points.push_back(segment.end);
  std::stable_sort(points.begin(), points.end(), [&](const QvGePoint2d& a, const QvGePoint2d& b) {
    return a.distance(segment.start) < b.distance(segment.start);
  });

  const std::size_t last = points.size() - 1;
  auto same = [&](std::size_t i, std::size_t j) { return points[i].distance(points[j]) <= tol.equalPoint; };
  // Moves an index to the end of the run of points coinciding with it; true when
  // it moved.
  auto skipRun = [&](std::size_t& i) {
    const std::size_t from = i;
    while (i < last && same(i, i + 1))
      ++i;
    return i != from;
  };
  auto placeOf = [&](const QvGePoint2d& p) { return pointInPolygon(p, vertices, n, tol); };

  bool whollyOutside = false;
  std::size_t v = 0;
  skipRun(v);
  switch (placeOf(points[v])) {
  case kGiPointOutside:
    ++v;
    whollyOutside = points.size() == 2;
    break;
  case kGiPointOnEdge:
    if (v == last)
      return crossed;
    if (placeOf(midpoint(points[v], points[v + 1])) == kGiPointOutside)
      ++v;
    break;
  case kGiPointInside:
    break;
  }
  if (v <= last)
    skipRun(v);

  std::size_t j = v;
  while (j < last) {
    skipRun(j);
    std::size_t g = j + 1;
    if (g > last)
      break;
    bool passedRun = skipRun(g);
    while (passedRun && g != last) {
      if (placeOf(midpoint(points[g], points[g + 1])) == kGiPointOutside)
        break;
      ++g;
      passedRun = skipRun(g);
    }
    pieces.append({points[j], points[g]});
    j = g + 1;
    if (g + 2 >= points.size())
      break;
  }
  return crossed || whollyOutside;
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
