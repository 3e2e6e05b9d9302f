#include "graphics/gi/QvGiOrthoPrismIntersector.h"

#include "geometry/QvGeEllipArc3d.h"
#include "geometry/QvGePlaneFit.h"
#include "graphics/gi/QvGiDrawableTraits.h"
#include "graphics/gi/QvGiRasterImage.h"
#include "graphics/gi/QvGiSegmentClipping.h"
#include "graphics/gi/QvGiTextStyle.h"
#include "platform/QvPolygonClipper.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <vector>

QV_DEFINE_MEMBERS(QvGiOrthoPrismIntersector, QvGiConveyorNode, u"QvGiOrthoPrismIntersector")

namespace {

// Cuts, splits and plane tests work to 1e-8; coincidence of joined pieces to the
// global tolerance.
constexpr QvGeTolerance kClipTolerance(1e-8, 1e-8);
constexpr double kClipEpsilon = 1e-8;

QvGePoint2d flat(const QvGePoint3d& p)
{
  return {p.x, p.y};
}

// The 2D cross product at the ring's lowest vertex: negative when the ring turns
// clockwise.
double turnAtLowest(const QvGePoint2d* ring, std::uint32_t n)
{
  std::uint32_t m = 0;
  for (std::uint32_t i = 1; i < n; ++i) {
    if (ring[i].x < ring[m].x && ring[i].y < ring[m].y)
      m = i;
  }
  const QvGePoint2d& previous = ring[(m + n - 1) % n];
  const QvGePoint2d& next = ring[(m + 1) % n];
  return (next - ring[m]).cross(previous - ring[m]);
}

std::vector<QvClipVertex> toClipVertices(const QvGePoint2d* points, std::uint32_t count)
{
  std::vector<QvClipVertex> vertices(count);
  for (std::uint32_t i = 0; i < count; ++i)
    vertices[i] = {points[i].x, points[i].y};
  return vertices;
}

// The height of a 2D point on the line from p to q, by its place along the line;
// p's height when the line is nearly level.
double heightAlong(const QvGePoint3d& p, const QvGePoint3d& q, const QvGePoint2d& s)
{
  const QvGeVector3d d = q - p;
  const QvGeVector2d d2(d.x, d.y);
  const double lengthSquared = d2.normSquared();
  if (std::fabs(d.z) <= kClipEpsilon * std::max(1.0, d.norm()) || lengthSquared == 0.0)
    return p.z;
  return p.z + d.z * (s - flat(p)).dot(d2) / lengthSquared;
}

// The points where a line meets the sides of a box, at most two, in side order.
std::vector<QvGePoint2d> boxCrossings(const QvGePoint2d& base, const QvGeVector2d& direction, const QvGePoint2d& min,
                                      const QvGePoint2d& max)
{
  const std::array<std::array<QvGePoint2d, 2>, 4> sides{{{min, QvGePoint2d(min.x, max.y)},
                                                         {QvGePoint2d(min.x, max.y), max},
                                                         {max, QvGePoint2d(max.x, min.y)},
                                                         {QvGePoint2d(max.x, min.y), min}}};
  std::vector<QvGePoint2d> hits;
  for (std::size_t i = 0; i < sides.size(); ++i) {
    const QvGeVector2d side = sides[i][1] - sides[i][0];
    const double denominator = direction.cross(side);
    if (std::fabs(denominator) <= kClipEpsilon * direction.norm() * side.norm())
      continue;
    const QvGeVector2d w = sides[i][0] - base;
    const double s = w.cross(direction) / denominator;
    const double slack = kClipEpsilon / side.norm();
    if (s < -slack || s > 1.0 + slack)
      continue;
    const QvGePoint2d hit = sides[i][0] + side * std::clamp(s, 0.0, 1.0);
    if (!hits.empty() && hit.coincides(hits.back(), kClipTolerance))
      continue;
    if (i == 3 && !hits.empty() && hit.coincides(hits.front(), kClipTolerance))
      continue;
    hits.push_back(hit);
  }
  return hits;
}

// The point where the line through p along d reaches the height z.
QvGePoint3d atHeight(const QvGePoint3d& p, const QvGeVector3d& d, double z)
{
  return p + d * ((z - p.z) / d.z);
}

} // namespace

QvArray<QvGiSegment2d> tracePiecesOverBoundary(const QvGiPlaneFrame& plane, const QvGePoint2dArray& boundary)
{
  QvArray<QvGiSegment2d> pieces;
  QvGePoint3d tracePoint;
  QvGeVector3d traceDirection;
  if (!planeMeetsHeight(plane, 0.0, tracePoint, traceDirection))
    return pieces;
  double reach = 0.0;
  for (const QvGePoint2d& p : boundary)
    reach = std::max(reach, p.distance(boundary[0]));
  reach *= 3.0;
  const QvGePoint2d& first = boundary[0];
  const bool alongX = std::fabs(traceDirection.y) <= kClipEpsilon;
  QvGePoint2d ends[2];
  for (int side = 0; side < 2; ++side) {
    const double offset = side == 0 ? -reach : reach;
    const double t = alongX ? (first.x + offset - tracePoint.x) / traceDirection.x
                            : (first.y + offset - tracePoint.y) / traceDirection.y;
    ends[side] = flat(tracePoint + traceDirection * t);
  }
  splitSegmentByBoundary({ends[0], ends[1]}, boundary, pieces, kClipTolerance);
  return pieces;
}

// Keeps the pieces a tessellated curve produced until it is known whether any cut
// touched them.
class QvGiOrthoPrismIntersector::Capture : public QvGiEmptyGeometry
{
public:
  void emitPolyline(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                    const QvGeVector3d* extrusion, std::int32_t marker) override
  {
    m_calls.push_back([pts = std::vector<QvGePoint3d>(points, points + count), n = optional(normal),
                       e = optional(extrusion), marker](QvGiConveyorGeometry& g) {
      g.emitPolyline(static_cast<std::int32_t>(pts.size()), pts.data(), n.empty() ? nullptr : n.data(),
                     e.empty() ? nullptr : e.data(), marker);
    });
  }
  void emitPolygon(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                   const QvGeVector3d* extrusion) override
  {
    m_calls.push_back([pts = std::vector<QvGePoint3d>(points, points + count), n = optional(normal),
                       e = optional(extrusion)](QvGiConveyorGeometry& g) {
      g.emitPolygon(static_cast<std::int32_t>(pts.size()), pts.data(), n.empty() ? nullptr : n.data(),
                    e.empty() ? nullptr : e.data());
    });
  }
  void emitShell(std::int32_t vertexCount, const QvGePoint3d* vertices, std::int32_t faceListSize,
                 const std::int32_t* faceList, const EdgeAttributes* edges, const FaceAttributes* faces,
                 const VertexAttributes* vertexData) override
  {
    // Pieces of tessellated curves are one-face shells carrying at most a face
    // normal and per-vertex normals and colours.
    std::vector<QvGeVector3d> faceNormal;
    if (faces && faces->normals)
      faceNormal.push_back(*faces->normals);
    std::vector<QvGeVector3d> normals;
    std::vector<std::uint32_t> colors;
    if (vertexData && vertexData->normals)
      normals.assign(vertexData->normals, vertexData->normals + vertexCount);
    if (vertexData && vertexData->trueColors)
      colors.assign(vertexData->trueColors, vertexData->trueColors + vertexCount);
    m_calls.push_back([pts = std::vector<QvGePoint3d>(vertices, vertices + vertexCount),
                       list = std::vector<std::int32_t>(faceList, faceList + faceListSize), faceNormal, normals, colors,
                       hasVertexData = vertexData != nullptr](QvGiConveyorGeometry& g) {
      FaceAttributes faceData;
      faceData.normals = faceNormal.empty() ? nullptr : faceNormal.data();
      VertexAttributes vertexAttributes;
      vertexAttributes.normals = normals.empty() ? nullptr : normals.data();
      vertexAttributes.trueColors = colors.empty() ? nullptr : colors.data();
      g.emitShell(static_cast<std::int32_t>(pts.size()), pts.data(), static_cast<std::int32_t>(list.size()),
                  list.data(), nullptr, faceNormal.empty() ? nullptr : &faceData,
                  hasVertexData ? &vertexAttributes : nullptr);
    });
  }
  void playTo(QvGiConveyorGeometry& geometry) const
  {
    for (const auto& call : m_calls)
      call(geometry);
  }

private:
  static std::vector<QvGeVector3d> optional(const QvGeVector3d* v)
  {
    return v ? std::vector<QvGeVector3d>{*v} : std::vector<QvGeVector3d>{};
  }
  std::vector<std::function<void(QvGiConveyorGeometry&)>> m_calls;
};

void QvGiOrthoPrismIntersector::set(const QvGePoint2dArray& boundary, bool clipLowerZ, double lowerZ, bool clipUpperZ,
                                    double upperZ)
{
  m_boundary = boundary;
  m_clipLowerZ = clipLowerZ;
  m_lowerZ = lowerZ;
  m_clipUpperZ = clipUpperZ;
  m_upperZ = upperZ;
  boundaryChanged();
}

void QvGiOrthoPrismIntersector::set(std::uint32_t count, const QvGePoint2d* points, bool clipLowerZ, double lowerZ,
                                    bool clipUpperZ, double upperZ)
{
  QvGePoint2dArray own;
  own.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i)
    own.append(points[i]);
  set(own, clipLowerZ, lowerZ, clipUpperZ, upperZ);
}

void QvGiOrthoPrismIntersector::get(QvGePoint2dArray& boundary, bool& clipLowerZ, double& lowerZ, bool& clipUpperZ,
                                    double& upperZ) const
{
  boundary = m_boundary;
  clipLowerZ = m_clipLowerZ;
  lowerZ = m_lowerZ;
  clipUpperZ = m_clipUpperZ;
  upperZ = m_upperZ;
}

void QvGiOrthoPrismIntersector::boundaryChanged()
{
  if (!m_boundary.isEmpty()) {
    m_boundaryMin = m_boundaryMax = m_boundary[0];
    for (const QvGePoint2d& p : m_boundary) {
      m_boundaryMin = {std::min(m_boundaryMin.x, p.x), std::min(m_boundaryMin.y, p.y)};
      m_boundaryMax = {std::max(m_boundaryMax.x, p.x), std::max(m_boundaryMax.y, p.y)};
    }
  }
  updateSources();
}

QvGiConveyorGeometry& QvGiOrthoPrismIntersector::output() const
{
  return m_capture ? *m_capture : destination();
}

void QvGiOrthoPrismIntersector::emitPolyline(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                                             const QvGeVector3d* extrusion, std::int32_t baseMarker)
{
  m_currentExtrusion = extrusion;
  m_currentNormal = normal;
  struct PlanarReset
  {
    bool& flag;
    ~PlanarReset() { flag = false; }
  } reset{m_pointsArePlanar};

  if (!extrusion || extrusion->isZeroLength()) {
    sinkPolyline(count, points);
    return;
  }
  if (!m_pointsArePlanar)
    m_pointsArePlanar = count > 0 && normalOfPoints(points, count, nullptr, kClipTolerance) == kGeStatusOk;
  const double length = extrusion->norm();
  const double sign = extrusion->z < 0.0 ? -1.0 : 1.0;
  const bool alongZ = extrusion->parallelWithin(QvGeVector3d::zAxisVector, kClipTolerance);
  if (m_pointsArePlanar && alongZ && (!m_clipLowerZ || m_lowerZ * extrusion->z <= 0.0) &&
      (!m_clipUpperZ || length <= m_upperZ * sign)) {
    sinkPolyline(count, points);
    return;
  }
  // The extruded faces are tessellated by the simplifier and clipped as a mesh.
  QvGiGeometrySimplifier::emitPolyline(count, points, normal, extrusion, baseMarker);
}

void QvGiOrthoPrismIntersector::sinkPolyline(std::int32_t count, const QvGePoint3d* points)
{
  m_clipCalled = true;
  const QvGePoint2dArray boundary = expandedBoundary(m_boundary);
  const bool bounded = !boundary.isEmpty();
  QvGiConveyorGeometry& out = output();
  auto emit = [&](std::int32_t n, const QvGePoint3d* p) {
    out.emitPolyline(n, p, m_currentNormal, m_currentExtrusion, -1);
  };
  auto insideBoundary = [&](const QvGePoint3d& p) {
    return !bounded || pointInPolygon(flat(p), boundary.begin(), boundary.length(), kClipTolerance) == kGiPointInside;
  };

  if (count == 1) {
    const QvGePoint3d& p = points[0];
    if (!isFinite(p) || !insideBoundary(p) || (m_clipLowerZ && p.z <= m_lowerZ) || (m_clipUpperZ && p.z >= m_upperZ))
      m_segmentsCut = true;
    else
      emit(1, points);
    return;
  }

  std::vector<std::array<QvGePoint3d, 2>> pieces;
  for (std::int32_t i = 0; i + 1 < count; ++i) {
    const QvGePoint3d& u = points[i];
    const QvGePoint3d& v = points[i + 1];
    if (!isFinite(u) || !isFinite(v)) {
      m_segmentsCut = true;
      continue;
    }
    if (bounded && (std::max(u.x, v.x) < m_boundaryMin.x || std::min(u.x, v.x) > m_boundaryMax.x ||
                    std::max(u.y, v.y) < m_boundaryMin.y || std::min(u.y, v.y) > m_boundaryMax.y)) {
      m_segmentsCut = true;
      continue;
    }
    if (u.distance(v) <= kClipEpsilon) {
      if (!insideBoundary(u) || (m_clipLowerZ && u.z <= m_lowerZ) || (m_clipUpperZ && u.z >= m_upperZ)) {
        m_segmentsCut = true;
        continue;
      }
      const QvGePoint3d segment[2] = {u, v};
      emit(2, segment);
      continue;
    }
    if (flat(u).distance(flat(v)) <= kClipEpsilon) {
      if (!insideBoundary(u)) {
        m_segmentsCut = true;
        continue;
      }
      QvGePoint3d a = v.z < u.z ? v : u;
      QvGePoint3d b = v.z < u.z ? u : v;
      if (m_clipLowerZ && a.z < m_lowerZ) {
        m_segmentsCut = true;
        if (b.z <= m_lowerZ)
          continue;
        a.z = m_lowerZ;
      }
      if (m_clipUpperZ && b.z > m_upperZ) {
        m_segmentsCut = true;
        if (a.z >= m_upperZ)
          continue;
        b.z = m_upperZ;
      }
      const QvGePoint3d segment[2] = {a, b};
      emit(2, segment);
      continue;
    }
    QvArray<QvGiSegment2d> flatPieces;
    if (bounded)
      m_segmentsCut |= splitSegmentByBoundary({flat(u), flat(v)}, boundary, flatPieces, kClipTolerance);
    else
      flatPieces.append({flat(u), flat(v)});
    for (const QvGiSegment2d& piece : flatPieces) {
      QvGePoint3d a(piece.start.x, piece.start.y, heightAlong(u, v, piece.start));
      QvGePoint3d b(piece.end.x, piece.end.y, heightAlong(u, v, piece.end));
      if (m_clipUpperZ)
        m_segmentsCut |= clipSegmentByHalfSpace(a, b, QvGePoint3d(0.0, 0.0, m_upperZ), QvGeVector3d(0.0, 0.0, -1.0));
      if (m_clipLowerZ)
        m_segmentsCut |= clipSegmentByHalfSpace(a, b, QvGePoint3d(0.0, 0.0, m_lowerZ), QvGeVector3d(0.0, 0.0, 1.0));
      if (a.coincides(QvGePoint3d()) && b.coincides(QvGePoint3d()))
        continue;
      pieces.push_back({a, b});
    }
  }

  std::vector<QvGePoint3d> joined;
  for (const auto& piece : pieces) {
    if (!joined.empty() && joined.back().coincides(piece[0])) {
      joined.push_back(piece[1]);
      continue;
    }
    if (joined.size() > 1)
      emit(static_cast<std::int32_t>(joined.size()), joined.data());
    joined.assign(piece.begin(), piece.end());
  }
  if (joined.size() > 1)
    emit(static_cast<std::int32_t>(joined.size()), joined.data());
}

void QvGiOrthoPrismIntersector::clipPolygonAgainstPrism(std::int32_t count, const QvGePoint3d* points,
                                                        QvGiContourList3d& contours)
{
  if (count > 0 && !std::all_of(points, points + count, [](const QvGePoint3d& p) { return isFinite(p); })) {
    m_polygonsCut = true;
    return;
  }
  QvGeVector3d normal;
  if (count < 3 || normalOfPoints(points, count, &normal, kClipTolerance) != kGeStatusOk)
    return;
  const QvGiPlaneFrame plane(points[0], normal);
  QvGiContour3d ring;
  for (std::int32_t i = 0; i < count; ++i)
    ring.append(points[i]);
  QvGiContourList3d working;

  if (std::fabs(plane.normal.z) > kClipEpsilon) {
    QvGePoint2dArray boundaryImage;
    mapBoundaryIntoPlane(m_boundary, plane, boundaryImage);
    if (boundaryImage.isEmpty()) {
      working.append(ring);
    } else {
      QvGePoint2dArray ring2d;
      for (const QvGePoint3d& p : ring)
        ring2d.append(plane.toPlane(p));
      const bool clockwise = turnAtLowest(ring2d.begin(), ring2d.length()) < 0.0;
      const std::vector<QvClipContour> result =
          intersectPolygons({{toClipVertices(boundaryImage.begin(), boundaryImage.length()), false}},
                            {{toClipVertices(ring2d.begin(), ring2d.length()), false}});
      m_polygonsCut = true;
      for (const QvClipContour& piece : result) {
        QvGePoint2dArray piece2d;
        for (const QvClipVertex& v : piece.vertices)
          piece2d.append({v.x, v.y});
        const bool pieceClockwise = turnAtLowest(piece2d.begin(), piece2d.length()) < 0.0;
        QvGiContour3d contour;
        for (std::uint32_t i = 0; i < piece2d.length(); ++i) {
          const std::uint32_t k = pieceClockwise == clockwise ? i : piece2d.length() - 1 - i;
          contour.append(plane.toWorld(piece2d[k]));
        }
        working.append(contour);
      }
    }
  } else {
    const QvGePoint2dArray boundary = expandedBoundary(m_boundary);
    if (boundary.isEmpty()) {
      working.append(ring);
    } else {
      const QvArray<QvGiSegment2d> pieces = tracePiecesOverBoundary(plane, boundary);
      m_polygonsCut |= pieces.isEmpty();
      for (const QvGiSegment2d& piece : pieces) {
        const QvGePoint3d s(piece.start.x, piece.start.y, 0.0);
        const QvGePoint3d e(piece.end.x, piece.end.y, 0.0);
        QvGiContourList3d scratch;
        m_polygonsCut |= cutContourByPlane(ring, scratch, s, e - s);
        m_polygonsCut |= cutContoursByPlane(scratch, working, e, s - e);
      }
    }
  }

  auto cutByHeight = [&](double z, double sense) {
    QvGiContourList3d cut;
    m_polygonsCut |= cutContoursByPlane(working, cut, QvGePoint3d(0.0, 0.0, z), QvGeVector3d(0.0, 0.0, sense));
    working = cut;
  };
  if (m_clipUpperZ)
    cutByHeight(m_upperZ, -1.0);
  if (m_clipLowerZ)
    cutByHeight(m_lowerZ, 1.0);
  for (const QvGiContour3d& contour : working)
    contours.append(contour);
}

void QvGiOrthoPrismIntersector::emitPolygon(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                                            const QvGeVector3d* extrusion)
{
  m_clipCalled = true;
  QvGiContourList3d contours;
  clipPolygonAgainstPrism(count, points, contours);
  QvGiConveyorGeometry& out = output();
  for (const QvGiContour3d& contour : contours)
    out.emitPolygon(static_cast<std::int32_t>(contour.length()), contour.begin(), normal, extrusion);
}

void QvGiOrthoPrismIntersector::emitRasterImage(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,
                                                const QvGiRasterImage& image, const QvGePoint2d* boundary,
                                                std::int32_t boundaryCount, std::uint32_t transparency,
                                                double brightness, double contrast, double fade)
{
  const double w = image.pixelWidth();
  const double h = image.pixelHeight();
  QvGeMatrix4x4 pixelToWorld;
  pixelToWorld.assignAxes(origin + u / 2.0 + v * (h - 0.5), u, -v, u.cross(v));
  QvGeMatrix4x4 worldToPixel;
  if (!pixelToWorld.invertAffine(worldToPixel))
    return;
  std::vector<QvGePoint2d> outline;
  if (!boundary || boundaryCount <= 0)
    outline = {{0.0, 0.0}, {w, 0.0}, {w, h}, {0.0, h}};
  else if (boundaryCount == 2)
    outline = {boundary[0], {boundary[0].x, boundary[1].y}, boundary[1], {boundary[1].x, boundary[0].y}};
  else
    outline.assign(boundary, boundary + boundaryCount);
  std::vector<QvGePoint3d> world;
  for (const QvGePoint2d& p : outline)
    world.push_back(multiplyMatrixPoint(pixelToWorld, QvGePoint3d(p.x, p.y, 0.0)));
  QvGiContourList3d contours;
  clipPolygonAgainstPrism(static_cast<std::int32_t>(world.size()), world.data(), contours);
  QvGiConveyorGeometry& out = output();
  for (const QvGiContour3d& contour : contours) {
    std::vector<QvGePoint2d> pixels;
    for (const QvGePoint3d& p : contour)
      pixels.push_back(flat(multiplyMatrixPoint(worldToPixel, p)));
    out.emitRasterImage(origin, u, v, image, pixels.data(), static_cast<std::int32_t>(pixels.size()), transparency,
                        brightness, contrast, fade);
  }
}

void QvGiOrthoPrismIntersector::emitPieceWithHeights(const QvGePoint3d& first, const QvGePoint3d& second,
                                                     const QvGePoint2d& a, const QvGePoint2d& b, bool lengthen)
{
  QvGePoint3d f(a.x, a.y, heightAlong(first, second, a));
  QvGePoint3d g(b.x, b.y, heightAlong(first, second, b));
  if (lengthen) {
    const QvGeVector3d half = (g - f) / 2.0;
    f -= half;
    g += half;
  }
  const QvGePoint3d segment[2] = {f, g};
  emitPolyline(2, segment, nullptr, nullptr, -1);
}

void QvGiOrthoPrismIntersector::emitXline(const QvGePoint3d& first, const QvGePoint3d& second)
{
  const QvGeVector3d d = second - first;
  QvGiConveyorGeometry& out = output();
  const QvGePoint2dArray boundary = expandedBoundary(m_boundary);
  if (d.parallelWithin(QvGeVector3d::zAxisVector)) {
    if (!boundary.isEmpty() &&
        pointInPolygon(flat(first), boundary.begin(), boundary.length(), kClipTolerance) == kGiPointOutside)
      return;
    const QvGePoint3d lower(first.x, first.y, m_lowerZ);
    const QvGePoint3d upper(first.x, first.y, m_upperZ);
    if (m_clipLowerZ && m_clipUpperZ) {
      const QvGePoint3d segment[2] = {lower, upper};
      out.emitPolyline(2, segment, nullptr, nullptr, -1);
    } else if (m_clipUpperZ) {
      out.emitRay(upper, upper - QvGeVector3d::zAxisVector);
    } else if (m_clipLowerZ) {
      out.emitRay(lower, lower + QvGeVector3d::zAxisVector);
    } else {
      out.emitXline(first, second);
    }
    return;
  }
  if (!boundary.isEmpty()) {
    const std::vector<QvGePoint2d> hits =
        boxCrossings(flat(first), QvGeVector2d(d.x, d.y), m_boundaryMin, m_boundaryMax);
    if (hits.size() == 2)
      emitPieceWithHeights(first, second, hits[0], hits[1], true);
    return;
  }
  if (std::fabs(d.z) > kClipEpsilon) {
    if (m_clipLowerZ && m_clipUpperZ) {
      const QvGePoint3d segment[2] = {atHeight(first, d, m_lowerZ), atHeight(first, d, m_upperZ)};
      out.emitPolyline(2, segment, nullptr, nullptr, -1);
    } else if (m_clipUpperZ) {
      const QvGeVector3d down = d.z > 0.0 ? -d : d;
      const QvGePoint3d start = atHeight(first, d, m_upperZ);
      out.emitRay(start, start + down);
    } else {
      const QvGeVector3d up = d.z < 0.0 ? -d : d;
      const QvGePoint3d start = atHeight(first, d, m_lowerZ);
      out.emitRay(start, start + up);
    }
    return;
  }
  if ((!m_clipLowerZ || first.z >= m_lowerZ) && (!m_clipUpperZ || first.z <= m_upperZ))
    out.emitXline(first, second);
}

void QvGiOrthoPrismIntersector::emitRay(const QvGePoint3d& base, const QvGePoint3d& through)
{
  const QvGeVector3d d = through - base;
  QvGiConveyorGeometry& out = output();
  const QvGePoint2dArray boundary = expandedBoundary(m_boundary);
  auto emitSegment = [&](const QvGePoint3d& a, const QvGePoint3d& b) {
    const QvGePoint3d segment[2] = {a, b};
    out.emitPolyline(2, segment, nullptr, nullptr, -1);
  };
  if (d.parallelWithin(QvGeVector3d::zAxisVector, kClipTolerance)) {
    if (!boundary.isEmpty() &&
        pointInPolygon(flat(base), boundary.begin(), boundary.length(), kClipTolerance) == kGiPointOutside)
      return;
    const QvGePoint3d lower(base.x, base.y, m_lowerZ);
    const QvGePoint3d upper(base.x, base.y, m_upperZ);
    if (m_clipLowerZ && m_clipUpperZ) {
      QvGePoint3d a = upper;
      QvGePoint3d b = lower;
      if (!a.coincides(base, kClipTolerance) && d.dot(a - base) <= 0.0)
        a = base;
      if (!b.coincides(base, kClipTolerance) && d.dot(b - base) <= 0.0)
        b = base;
      if (!a.coincides(b, kClipTolerance))
        emitSegment(a, b);
    } else if (m_clipUpperZ) {
      if (d.z >= 0.0) {
        if (d.dot(upper - base) >= 0.0)
          emitSegment(base, upper);
      } else {
        const QvGePoint3d start = base.z < m_upperZ ? base : upper;
        out.emitRay(start, start - QvGeVector3d::zAxisVector);
      }
    } else if (m_clipLowerZ) {
      if (d.z > 0.0) {
        const QvGePoint3d start = base.z > m_lowerZ ? base : lower;
        out.emitRay(start, start + QvGeVector3d::zAxisVector);
      } else if (d.dot(lower - base) >= 0.0) {
        emitSegment(base, lower);
      }
    } else {
      out.emitRay(base, through);
    }
    return;
  }
  if (!boundary.isEmpty()) {
    const QvGeVector2d d2(d.x, d.y);
    const QvGePoint2d base2 = flat(base);
    std::vector<QvGePoint2d> hits = boxCrossings(base2, d2, m_boundaryMin, m_boundaryMax);
    if (hits.size() != 2)
      return;
    if ((hits[0] - base2).dot(hits[1] - base2) >= 0.0) {
      if ((hits[0] - base2).dot(d2) < 0.0)
        return;
    } else if (d2.codirectionalWithin(hits[1] - hits[0], kClipTolerance)) {
      hits[0] = base2;
    } else {
      hits[1] = base2;
    }
    emitPieceWithHeights(base, through, hits[0], hits[1], false);
    return;
  }
  if (std::fabs(d.z) > kClipEpsilon) {
    const QvGePoint3d a = atHeight(base, d, m_lowerZ);
    const QvGePoint3d b = atHeight(base, d, m_upperZ);
    const double da = d.dot(a - base);
    const double db = d.dot(b - base);
    if (m_clipLowerZ && m_clipUpperZ) {
      if (da <= 0.0) {
        if (db > 0.0)
          emitSegment(base, b);
      } else {
        emitSegment(a, db <= 0.0 ? base : b);
      }
    } else if (m_clipLowerZ) {
      if (d.z <= 0.0) {
        if (da > 0.0)
          emitSegment(base, a);
      } else if (da <= 0.0) {
        out.emitRay(base, through);
      } else {
        out.emitRay(a, a + d);
      }
    } else {
      if (d.z >= 0.0) {
        if (db > 0.0)
          emitSegment(base, b);
      } else if (db <= 0.0) {
        out.emitRay(base, through);
      } else {
        out.emitRay(b, b + d);
      }
    }
    return;
  }
  if ((!m_clipLowerZ || base.z >= m_lowerZ) && (!m_clipUpperZ || base.z <= m_upperZ))
    out.emitRay(base, through);
}

namespace {

bool allFinite(std::initializer_list<double> values)
{
  return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

} // namespace

template <class Tessellate>
bool QvGiOrthoPrismIntersector::clipTessellation(bool planar, const Tessellate& tessellate, bool* called,
                                                 const QvGiTextStyle* text)
{
  // Pieces of a primitive tessellated inside another one's (an arc of a glyph)
  // land in the outer capture, and its cuts count for the outer primitive too.
  const bool outerSegmentsCut = m_segmentsCut;
  const bool outerPolygonsCut = m_polygonsCut;
  const bool outerCalled = m_clipCalled;
  Capture capture;
  struct CaptureScope
  {
    QvGiConveyorGeometry*& slot;
    QvGiConveyorGeometry* saved;
    bool& planar;
    ~CaptureScope()
    {
      slot = saved;
      planar = false;
    }
  } scope{m_capture, m_capture, m_pointsArePlanar};
  m_capture = &capture;
  m_segmentsCut = false;
  m_polygonsCut = false;
  m_clipCalled = false;
  m_pointsArePlanar = planar;
  tessellate();
  m_capture = scope.saved;
  const bool cut = m_segmentsCut || m_polygonsCut;
  if (called)
    *called = m_clipCalled;
  m_segmentsCut = outerSegmentsCut || m_segmentsCut;
  m_polygonsCut = outerPolygonsCut || m_polygonsCut;
  m_clipCalled = outerCalled || m_clipCalled;
  if (!cut)
    return false;
  if (text)
    playText(capture, *text);
  else
    capture.playTo(output());
  return true;
}

void QvGiOrthoPrismIntersector::playText(const Capture& capture, const QvGiTextStyle& style)
{
  QvGiSubEntityTraits* traits = this->traits();
  if (!traits) {
    capture.playTo(output());
    return;
  }
  // Glyphs of a typeface are outlines to fill; those of a font file are strokes,
  // filled only where the render mode shades.
  const int previousFill = traits->fillKind();
  struct FillRestore
  {
    QvGiSubEntityTraits& traits;
    QvGiConveyorContext& context;
    int fill;
    ~FillRestore()
    {
      traits.setFillKind(fill);
      context.applyEffectiveTraits();
    }
  } restore{*traits, *context(), previousFill};
  traits->setFillKind((style.flags & kTextStyleShxFont) && renderMode() < 3 ? kFillNever : kFillAlways);
  context()->applyEffectiveTraits();
  capture.playTo(output());
}

void QvGiOrthoPrismIntersector::emitCircle(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal,
                                           const QvGeVector3d* extrusion)
{
  // A curve of no finite size cannot be sampled: it is dropped as wholly cut away.
  if (!allFinite({centre.x, centre.y, centre.z, radius}))
    return;
  if (!clipTessellation(true, [&] { QvGiGeometrySimplifier::emitCircle(centre, radius, normal, extrusion); }))
    output().emitCircle(centre, radius, normal, extrusion);
}

void QvGiOrthoPrismIntersector::emitCircle3Points(const QvGePoint3d& first, const QvGePoint3d& second,
                                                  const QvGePoint3d& third, const QvGeVector3d* extrusion)
{
  if (!allFinite({first.x, first.y, first.z, second.x, second.y, second.z, third.x, third.y, third.z}))
    return;
  if (!clipTessellation(true, [&] { QvGiGeometrySimplifier::emitCircle3Points(first, second, third, extrusion); }))
    output().emitCircle3Points(first, second, third, extrusion);
}

void QvGiOrthoPrismIntersector::emitArc(const QvGePoint3d& centre, double radius, const QvGeVector3d& normal,
                                        const QvGeVector3d& startVector, double sweepAngle, std::int32_t arcKind,
                                        const QvGeVector3d* extrusion)
{
  if (!allFinite({centre.x, centre.y, centre.z, radius, sweepAngle}))
    return;
  if (!clipTessellation(true, [&] {
        QvGiGeometrySimplifier::emitArc(centre, radius, normal, startVector, sweepAngle, arcKind, extrusion);
      }))
    output().emitArc(centre, radius, normal, startVector, sweepAngle, arcKind, extrusion);
}

void QvGiOrthoPrismIntersector::emitArc3Points(const QvGePoint3d& start, const QvGePoint3d& onArc,
                                               const QvGePoint3d& end, std::int32_t arcKind,
                                               const QvGeVector3d* extrusion)
{
  if (!allFinite({start.x, start.y, start.z, onArc.x, onArc.y, onArc.z, end.x, end.y, end.z}))
    return;
  if (!clipTessellation(true, [&] { QvGiGeometrySimplifier::emitArc3Points(start, onArc, end, arcKind, extrusion); }))
    output().emitArc3Points(start, onArc, end, arcKind, extrusion);
}

void QvGiOrthoPrismIntersector::emitEllipticArc(const QvGeEllipArc3d& arc, const QvGePoint3d* endPoints,
                                                std::int32_t arcKind, const QvGeVector3d* extrusion)
{
  const QvGePoint3d& centre = arc.centerPoint();
  if (!allFinite({centre.x, centre.y, centre.z, arc.majorRadius(), arc.minorRadius()}))
    return;
  if (!clipTessellation(true, [&] { QvGiGeometrySimplifier::emitEllipticArc(arc, endPoints, arcKind, extrusion); }))
    output().emitEllipticArc(arc, endPoints, arcKind, extrusion);
}

void QvGiOrthoPrismIntersector::emitNurbs(const QvGeNurbCurve3d& curve)
{
  if (!clipTessellation(false, [&] { QvGiGeometrySimplifier::emitNurbs(curve); }))
    output().emitNurbs(curve);
}

void QvGiOrthoPrismIntersector::emitShape(const QvGePoint3d& position, const QvGeVector3d& u, const QvGeVector3d& v,
                                          std::int32_t shapeNumber, const QvGiTextStyle& style,
                                          const QvGeVector3d* extrusion)
{
  if (!clipTessellation(true,
                        [&] { QvGiGeometrySimplifier::emitShape(position, u, v, shapeNumber, style, extrusion); }))
    output().emitShape(position, u, v, shapeNumber, style, extrusion);
}

void QvGiOrthoPrismIntersector::emitText(const QvGePoint3d& position, const QvGeVector3d& u, const QvGeVector3d& v,
                                         const char16_t* characters, std::int32_t length, bool raw,
                                         const QvGiTextStyle& style, const QvGeVector3d* extrusion)
{
  // A text whose glyphs draw nothing (only spaces) sends nothing, not even itself.
  bool called = false;
  if (!clipTessellation(
          true, [&] { QvGiGeometrySimplifier::emitText(position, u, v, characters, length, raw, style, extrusion); },
          &called, &style) &&
      called)
    output().emitText(position, u, v, characters, length, raw, style, extrusion);
}
