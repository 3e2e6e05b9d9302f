#include "graphics/gi/QvGiContourCuts.h"

#include "graphics/gi/QvGiSegmentClipping.h"

#include <cmath>

namespace {

// One cut of a ring by a plane (3D) or a line (2D): the chains on the kept side,
// each opened where an edge enters it and closed where one leaves it. Sides are
// taken from the signs of the ends, so an end on the cut counts as kept and never
// opens or closes twice.
template <class Point, class Vector>
bool cutContour(const QvArray<Point>& c, QvArray<QvArray<Point>>& output, const Point& point, const Vector& normal)
{
  const std::uint32_t n = c.length();
  const std::uint32_t firstOwn = output.length();
  auto next = [n](std::uint32_t i) { return i + 1 == n ? 0 : i + 1; };
  auto side = [&](std::uint32_t i) { return (c[i] - point).dot(normal); };
  auto degenerate = [&](std::uint32_t i) { return c[i].coincides(c[next(i)]); };
  auto meeting = [&](std::uint32_t i) {
    const double a = side(i);
    const double b = side(next(i));
    return c[i] + (c[next(i)] - c[i]) * (a / (a - b));
  };

  std::uint32_t start = n;
  for (std::uint32_t i = 0; i < n; ++i) {
    if (!degenerate(i) && side(i) < 0.0 && side(next(i)) >= 0.0) {
      start = i;
      break;
    }
  }
  if (start == n) {
    if (n == 0)
      return false;
    if (side(0) >= 0.0) {
      output.append(c);
      return false;
    }
    return true;
  }

  bool cut = false;
  bool collecting = false;
  std::uint32_t l = start;
  do {
    const std::uint32_t o = next(l);
    if (degenerate(l)) {
      l = o;
      continue;
    }
    const bool fromKept = side(l) >= 0.0;
    const bool toKept = side(o) >= 0.0;
    if (!fromKept && toKept) {
      const Point x = meeting(l);
      QvArray<Point> chain;
      if (!x.coincides(c[o]))
        chain.append(x);
      output.append(chain);
      collecting = true;
    } else if (fromKept && !toKept) {
      const Point x = meeting(l);
      QvArray<Point>& chain = output.lastItemMutable();
      chain.append(c[l]);
      if (!x.coincides(c[l]))
        chain.append(x);
      collecting = false;
      cut = true;
      // A chain whose span along the cut encloses an earlier one's closes it.
      const std::uint32_t count = output.length();
      for (std::uint32_t q = firstOwn; q + 1 < count; ++q) {
        const QvArray<Point>& latest = output[count - 1];
        const QvArray<Point>& earlier = output[q];
        if ((earlier.last() - latest.last()).dot(earlier.first() - latest.first()) < 0.0) {
          QvArray<Point>& joined = output.writableItem(q);
          for (const Point& p : latest)
            joined.append(p);
          output.removeAt(count - 1);
          break;
        }
      }
    } else if (collecting) {
      output.lastItemMutable().append(c[l]);
    }
    l = o;
  } while (l != start);
  return cut;
}

template <class Point, class Vector>
bool cutContours(const QvArray<QvArray<Point>>& input, QvArray<QvArray<Point>>& output, const Point& point,
                 const Vector& normal)
{
  bool cut = false;
  for (const QvArray<Point>& contour : input)
    cut |= cutContour(contour, output, point, normal);
  return cut;
}

} // namespace

bool cutContourByPlane(const QvGiContour3d& contour, QvGiContourList3d& output, const QvGePoint3d& planePoint,
                       const QvGeVector3d& planeNormal)
{
  return cutContour(contour, output, planePoint, planeNormal);
}

bool cutContoursByPlane(const QvGiContourList3d& input, QvGiContourList3d& output, const QvGePoint3d& planePoint,
                        const QvGeVector3d& planeNormal)
{
  return cutContours(input, output, planePoint, planeNormal);
}

bool cutContourByLine(const QvGiContour2d& contour, QvGiContourList2d& output, const QvGePoint2d& linePoint,
                      const QvGeVector2d& lineNormal)
{
  return cutContour(contour, output, linePoint, lineNormal);
}

bool cutContoursByLine(const QvGiContourList2d& input, QvGiContourList2d& output, const QvGePoint2d& linePoint,
                       const QvGeVector2d& lineNormal)
{
  return cutContours(input, output, linePoint, lineNormal);
}

void clipPolygonByHalfPlane(const QvGePoint2d* points, std::uint32_t count, QvGePoint2dArray& output,
                            const QvGePoint2d& linePoint, const QvGeVector2d& lineNormal, const QvGeTolerance& tol)
{
  output.clear();
  output.reserve(count + 1);
  auto side = [&](const QvGePoint2d& p) { return (p - linePoint).dot(lineNormal); };
  auto meeting = [&](const QvGePoint2d& s, const QvGePoint2d& e) {
    const double a = side(s);
    const double b = side(e);
    return s + (e - s) * (a / (a - b));
  };
  auto appendDistinct = [&](const QvGePoint2d& p) {
    if (output.isEmpty() || !output.last().coincides(p, tol))
      output.append(p);
  };
  for (std::uint32_t e = 0; e < count; ++e) {
    QvGePoint2d s = points[e];
    QvGePoint2d end = points[(e + 1) % count];
    const bool sIn = side(s) >= 0.0;
    const bool eIn = side(end) >= 0.0;
    if (!sIn && !eIn)
      continue;
    if (sIn && !eIn)
      end = meeting(s, end);
    else if (!sIn && eIn)
      s = meeting(s, end);
    appendDistinct(s);
    appendDistinct(end);
  }
  if (output.length() > 1 && output.last().coincides(output.first(), tol))
    output.setLength(output.length() - 1);
  output.setCapacity(output.length());
}

QvGiPlaneFrame::QvGiPlaneFrame(const QvGePoint3d& planeOrigin, const QvGeVector3d& planeNormal)
    : origin(planeOrigin)
    , normal(planeNormal.unitCopy())
{
  const QvGeVector3d u = normal.orthogonalVector().unitCopy();
  const QvGeVector3d v = normal.cross(u);
  planeToWorld.assignAxes(origin, u, v, normal);
  worldToPlane = planeToWorld.inverseCopy();
}

QvGePoint2d QvGiPlaneFrame::toPlane(const QvGePoint3d& p) const
{
  const QvGePoint3d q = multiplyMatrixPoint(worldToPlane, p);
  return {q.x, q.y};
}

QvGePoint3d QvGiPlaneFrame::toWorld(const QvGePoint2d& p) const
{
  return multiplyMatrixPoint(planeToWorld, QvGePoint3d(p.x, p.y, 0.0));
}

bool planeMeetsHeight(const QvGiPlaneFrame& plane, double z, QvGePoint3d& point, QvGeVector3d& direction)
{
  const QvGeVector3d& n = plane.normal;
  const double across = n.x * n.x + n.y * n.y;
  if (across <= geGlobalTolerance.equalVector * geGlobalTolerance.equalVector)
    return false;
  const double k = n.dot(plane.origin - QvGePoint3d()) - n.z * z;
  point.set(n.x * k / across, n.y * k / across, z);
  direction = QvGeVector3d(-n.y, n.x, 0.0).unitCopy();
  return true;
}

void mapBoundaryIntoPlane(const QvGePoint2dArray& boundary, const QvGiPlaneFrame& plane, QvGePoint2dArray& output)
{
  const QvGeVector3d& n = plane.normal;
  if (std::fabs(n.z) <= geGlobalTolerance.equalVector)
    return;
  for (const QvGePoint2d& corner : expandedBoundary(boundary)) {
    const QvGePoint3d base(corner.x, corner.y, 0.0);
    const double rise = (plane.origin - base).dot(n) / n.z;
    output.append(plane.toPlane(QvGePoint3d(corner.x, corner.y, rise)));
  }
}

void prismSectionInPlane(const QvGePoint2dArray& boundary, const QvGiPlaneFrame& plane, bool clipLowerZ, double lowerZ,
                         bool clipUpperZ, double upperZ, QvGePoint2dArray& output, const QvGeTolerance& tol)
{
  output.clear();
  if (!clipLowerZ && !clipUpperZ) {
    mapBoundaryIntoPlane(boundary, plane, output);
    return;
  }
  const QvGeVector3d zAxis(0.0, 0.0, 1.0);
  if (plane.normal.parallelWithin(zAxis)) {
    if ((clipLowerZ && plane.origin.z < lowerZ) || (clipUpperZ && plane.origin.z > upperZ))
      return;
    mapBoundaryIntoPlane(boundary, plane, output);
    return;
  }
  QvGePoint2dArray section;
  mapBoundaryIntoPlane(boundary, plane, section);
  const QvGeVector3d riseInPlane = multiplyMatrixVector(plane.worldToPlane, zAxis);
  const QvGeVector2d rise(riseInPlane.x, riseInPlane.y);
  auto cutAt = [&](double z, const QvGeVector2d& keep) {
    QvGePoint3d point;
    QvGeVector3d direction;
    if (!planeMeetsHeight(plane, z, point, direction))
      return;
    QvGePoint2dArray cut;
    clipPolygonByHalfPlane(section.begin(), section.length(), cut, plane.toPlane(point), keep, tol);
    section = cut;
  };
  if (clipLowerZ)
    cutAt(lowerZ, rise);
  if (clipUpperZ)
    cutAt(upperZ, -rise);
  output = section;
}
