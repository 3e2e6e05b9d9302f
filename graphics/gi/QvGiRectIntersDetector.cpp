#include "graphics/gi/QvGiRectIntersDetector.h"

#include "geometry/QvGeLineSeg2d.h"
#include "geometry/QvGePlaneFit.h"
#include "graphics/gi/QvGiContourCuts.h"
#include "graphics/gi/QvGiPathNode.h"
#include "graphics/gi/QvGiRasterImage.h"
#include "graphics/gi/QvGiSegmentClipping.h"
#include "runtime/QvError.h"

#include <algorithm>
#include <cmath>
#include <vector>

QV_DEFINE_MEMBERS(QvGiRectIntersDetector, QvGiConveyorNode, u"QvGiRectIntersDetector")

namespace {

constexpr std::int32_t kInside = 13;

// The code's value on one axis: 0 x, 1 y, 2 z.
std::int32_t axisCode(std::int32_t code, int axis)
{
  constexpr std::int32_t kWeights[] = {9, 3, 1};
  return code / kWeights[axis] % 3;
}

QvGePoint2dArray boxOf(std::int32_t count, const QvGePoint2d* points)
{
  QvGePoint2dArray array;
  for (std::int32_t i = 0; i < count; ++i)
    array.append(points[i]);
  return array;
}

bool boxesMeet(const QvGePoint2dArray& a, const QvGePoint2dArray& b)
{
  const auto bounds = [](const QvGePoint2dArray& p, QvGePoint2d& low, QvGePoint2d& high) {
    low = high = p[0];
    for (std::uint32_t i = 1; i < p.length(); ++i) {
      low = QvGePoint2d(std::min(low.x, p[i].x), std::min(low.y, p[i].y));
      high = QvGePoint2d(std::max(high.x, p[i].x), std::max(high.y, p[i].y));
    }
  };
  QvGePoint2d aLow, aHigh, bLow, bHigh;
  bounds(a, aLow, aHigh);
  bounds(b, bLow, bHigh);
  const double tol = geGlobalTolerance.equalPoint;
  return aLow.x <= bHigh.x + tol && bLow.x <= aHigh.x + tol && aLow.y <= bHigh.y + tol && bLow.y <= aHigh.y + tol;
}

// How two closed polygons lie: 0 apart, 1 meeting (a vertex of a in or on b, or
// crossing edges), 2 b within a.
int overlap(const QvGePoint2dArray& a, const QvGePoint2dArray& b)
{
  const std::uint32_t na = a.length();
  const std::uint32_t nb = b.length();
  if (na < 3 || nb < 3 || !boxesMeet(a, b))
    return 0;
  for (std::uint32_t i = 0; i < na; ++i)
    if (pointInPolygon(a[i], b.dataOrNull(), nb, geGlobalTolerance) != kGiPointOutside)
      return 1;
  for (std::uint32_t i = 0; i < na; ++i) {
    const QvGeLineSeg2d edge(a[i], a[(i + 1) % na]);
    for (std::uint32_t k = 0; k < nb; ++k) {
      QvGePoint2d meeting;
      if (edge.intersect(QvGeLineSeg2d(b[k], b[(k + 1) % nb]), meeting))
        return 1;
    }
  }
  return pointInPolygon(b[0], a.dataOrNull(), na, geGlobalTolerance) != kGiPointOutside ? 2 : 0;
}

} // namespace

QvGiRectIntersDetector::QvGiRectIntersDetector()
    : m_prism(QvRxObjectImpl<QvGiOrthoPrismIntersector>::createObject())
{
  m_prism->inputSide().attachSource(m_connector);
  m_table.fill(kUndecided);
  for (std::int32_t from = 0; from < 27; ++from) {
    for (std::int32_t to = 0; to < 27; ++to) {
      std::int32_t& entry = m_table[std::size_t(27 * from + to)];
      int through = 0;
      int within = 0;
      for (int axis = 0; axis < 3; ++axis) {
        const std::int32_t a = axisCode(from, axis);
        const std::int32_t b = axisCode(to, axis);
        if (a == b && a != 1)
          entry = kMisses;
        through += (a == 0 && b == 2) || (a == 2 && b == 0);
        within += a == 1 && b == 1;
      }
      if (entry == kMisses)
        continue;
      if (from == kInside || to == kInside || (through == 1 && within == 2))
        entry = kMeets;
    }
  }
}

QvGiRectIntersDetector::~QvGiRectIntersDetector()
{
  m_prism->inputSide().detachSource(m_connector);
}

bool QvGiRectIntersDetector::isActive() const
{
  return m_corner0.distance(m_corner1) > geGlobalTolerance.equalPoint || m_front || m_back;
}

void QvGiRectIntersDetector::setRectangle(const QvGePoint2dArray& points, bool front, double frontZ, bool back,
                                          double backZ)
{
  if (points.length() < 2)
    throw QvError_InvalidIndex();
  const bool wasActive = isActive();
  m_corner0 = points[0];
  m_corner1 = points[1];
  m_front = front;
  m_frontZ = frontZ;
  m_back = back;
  m_backZ = backZ;
  m_prism->set(points, front, frontZ, back, backZ);
  rectangleChanged(wasActive);
}

void QvGiRectIntersDetector::setRectangle(const QvGePoint2d& first, const QvGePoint2d& second, bool front,
                                          double frontZ, bool back, double backZ)
{
  const QvGePoint2d pair[] = {first, second};
  setRectangle(boxOf(2, pair), front, frontZ, back, backZ);
}

void QvGiRectIntersDetector::rectangleChanged(bool wasActive)
{
  if (m_corner0.x > m_corner1.x)
    std::swap(m_corner0.x, m_corner1.x);
  if (m_corner0.y > m_corner1.y)
    std::swap(m_corner0.y, m_corner1.y);
  m_prism->inputSide().detachSource(m_connector);
  m_prism->inputSide().attachSource(m_connector);
  m_prism->outputSide().setTarget(destination());
  if (wasActive != isActive())
    updateSources();
}

void QvGiRectIntersDetector::rectangle(QvGePoint2dArray& points, bool& front, double& frontZ, bool& back,
                                       double& backZ) const
{
  const QvGePoint2d corners[] = {m_corner0, m_corner1};
  points = boxOf(2, corners);
  front = m_front;
  back = m_back;
  if (m_front)
    frontZ = m_frontZ;
  if (m_back)
    backZ = m_backZ;
}

void QvGiRectIntersDetector::attachContext(QvGiConveyorContext* context)
{
  QvGiGeometrySimplifier::attachContext(context);
  m_prism->setConveyorContext(context);
}

std::int32_t QvGiRectIntersDetector::regionCode(const QvGePoint3d& point) const
{
  const auto code = [](double value, double low, double high) { return value < low ? 0 : value > high ? 2 : 1; };
  const std::int32_t cz = (m_front && point.z < m_frontZ) ? 0 : (m_back && point.z > m_backZ) ? 2 : 1;
  return 9 * code(point.x, m_corner0.x, m_corner1.x) + 3 * code(point.y, m_corner0.y, m_corner1.y) + cz;
}

QvGiRectIntersDetector::Transition QvGiRectIntersDetector::transition(std::int32_t fromCode, std::int32_t toCode) const
{
  if (fromCode < 0 || fromCode >= 27 || toCode < 0 || toCode >= 27)
    throw QvError_InvalidIndex();
  return Transition(m_table[std::size_t(27 * fromCode + toCode)]);
}

void QvGiRectIntersDetector::signalDetection()
{
  destination().emitPolyline(0, nullptr, nullptr, nullptr, -1);
}

bool QvGiRectIntersDetector::currentDrawableReported() const
{
  QvGiConveyorContext* ctx = context();
  const QvGiPathNode* node = ctx ? ctx->currentDrawableDesc() : nullptr;
  const auto* desc = dynamic_cast<const QvGiLocalDrawableDesc*>(node);
  return desc && (desc->status & kDrawableDone);
}

bool QvGiRectIntersDetector::regionTest(std::int32_t count, const QvGePoint3d* points, bool closed)
{
  if (count <= 0)
    return false;
  if (count == 1) {
    if (regionCode(points[0]) != kInside)
      return false;
    signalDetection();
    return true;
  }
  const std::int32_t segments = closed ? count : count - 1;
  const auto ends = [&](std::int32_t s) { return std::pair{points[s], points[(s + 1) % count]}; };
  for (std::int32_t s = 0; s < segments; ++s) {
    const auto [a, b] = ends(s);
    if (transition(regionCode(a), regionCode(b)) == kMeets) {
      signalDetection();
      return true;
    }
  }
  m_prism->outputSide().setTarget(destination());
  QvGiConveyorGeometry& prism = *m_connector.target();
  for (std::int32_t s = 0; s < segments; ++s) {
    const auto [a, b] = ends(s);
    if (transition(regionCode(a), regionCode(b)) != kUndecided)
      continue;
    const QvGePoint3d pair[] = {a, b};
    prism.emitPolyline(2, pair, nullptr, nullptr, -1);
    if (currentDrawableReported())
      return true;
  }
  return false;
}

bool QvGiRectIntersDetector::sectionInPlane(const QvGePoint3d& origin, const QvGeVector3d& normal,
                                            QvGePoint2dArray& section) const
{
  const QvGePoint2d corners[] = {m_corner0, m_corner1};
  prismSectionInPlane(boxOf(2, corners), QvGiPlaneFrame(origin, normal), m_front, m_frontZ, m_back, m_backZ, section,
                      geGlobalTolerance);
  return section.length() >= 3;
}

void QvGiRectIntersDetector::polygonTest(std::int32_t count, const QvGePoint3d* points)
{
  if (regionTest(count, points, true))
    return;
  QvGeVector3d normal;
  if (normalOfPoints(points, count, &normal) != kGeStatusOk)
    return;
  if (normal.perpendicularWithin(QvGeVector3d::zAxisVector)) {
    edgeOnTest(count, points);
    return;
  }
  QvGePoint2dArray section;
  if (!sectionInPlane(points[0], normal, section))
    return;
  const QvGiPlaneFrame frame(points[0], normal);
  QvGePoint2dArray polygon;
  for (std::int32_t i = 0; i < count; ++i)
    polygon.append(frame.toPlane(points[i]));
  if (overlap(polygon, section) != 0)
    signalDetection();
}

void QvGiRectIntersDetector::edgeOnTest(std::int32_t count, const QvGePoint3d* points)
{
  // The polygon projects onto a line: its extreme points within the depth range
  // stand for it.
  QvGePoint3d extremes[2];
  int offered = 0;
  const auto offer = [&](QvGePoint3d p) {
    p.z = 0.0;
    if (offered < 2) {
      extremes[offered++] = p;
      return;
    }
    QvGePoint3d& e0 = extremes[0];
    QvGePoint3d& e1 = extremes[1];
    if ((p - e0).dot(p - e1) > 0.0)
      ((e0 - e1).dot(e0 - p) > 0.0 ? e1 : e0) = p;
  };
  const auto atZ = [](const QvGePoint3d& a, const QvGePoint3d& b, double z) {
    return a + (b - a) * ((z - a.z) / (b.z - a.z));
  };
  for (std::int32_t k = 1; k < count; ++k) {
    QvGePoint3d near = points[k - 1];
    QvGePoint3d far = points[k];
    if (near.z > far.z)
      std::swap(near, far);
    if ((m_front && far.z < m_frontZ) || (m_back && near.z > m_backZ))
      continue;
    const QvGePoint3d a = near;
    const QvGePoint3d b = far;
    if (m_front && near.z < m_frontZ)
      near = atZ(a, b, m_frontZ);
    if (m_back && far.z > m_backZ)
      far = atZ(a, b, m_backZ);
    offer(near);
    offer(far);
  }
  if (offered == 0)
    return;
  const double depth = (m_front && m_back) ? (m_frontZ + m_backZ) / 2.0
                       : m_front           ? m_frontZ + 1000.0
                       : m_back            ? m_backZ - 1000.0
                                           : 0.0;
  for (QvGePoint3d& extreme : extremes)
    extreme.z = depth;
  regionTest(offered, extremes, true);
}

bool QvGiRectIntersDetector::needsSimplifier(const QvGeVector3d* extrusion) const
{
  // A slanted extrusion leaves the base points' x and y; under a clip plane a
  // straight one can reach depths the base points do not.
  return (extrusion && (extrusion->x != 0.0 || extrusion->y != 0.0)) || m_front || m_back;
}

void QvGiRectIntersDetector::emitPolyline(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                                          const QvGeVector3d* extrusion, std::int32_t baseMarker)
{
  if (needsSimplifier(extrusion))
    QvGiGeometrySimplifier::emitPolyline(count, points, normal, extrusion, baseMarker);
  else
    regionTest(count, points, false);
}

void QvGiRectIntersDetector::emitPolygon(std::int32_t count, const QvGePoint3d* points, const QvGeVector3d* normal,
                                         const QvGeVector3d* extrusion)
{
  if (needsSimplifier(extrusion))
    QvGiGeometrySimplifier::emitPolygon(count, points, normal, extrusion);
  else
    polygonTest(count, points);
}

void QvGiRectIntersDetector::emitXline(const QvGePoint3d& first, const QvGePoint3d& second)
{
  m_prism->outputSide().setTarget(destination());
  m_connector.target()->emitXline(first, second);
}

void QvGiRectIntersDetector::emitRay(const QvGePoint3d& base, const QvGePoint3d& through)
{
  m_prism->outputSide().setTarget(destination());
  m_connector.target()->emitRay(base, through);
}

void QvGiRectIntersDetector::emitRasterImage(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,
                                             const QvGiRasterImage& image, const QvGePoint2d* boundary,
                                             std::int32_t boundaryCount, std::uint32_t, double, double, double)
{
  std::vector<QvGePoint2d> pixels;
  if (!boundary || boundaryCount <= 0) {
    const double right = double(image.pixelWidth()) - 0.5;
    const double top = double(image.pixelHeight()) - 0.5;
    pixels = {{-0.5, -0.5}, {-0.5, top}, {right, top}, {right, -0.5}};
  } else if (boundaryCount == 2) {
    const QvGePoint2d& a = boundary[0];
    const QvGePoint2d& b = boundary[1];
    pixels = {a, {a.x, b.y}, b, {b.x, a.y}};
  } else {
    pixels.assign(boundary, boundary + boundaryCount);
  }
  std::vector<QvGePoint3d> corners;
  for (const QvGePoint2d& p : pixels)
    corners.push_back(origin + u * p.x + v * p.y);
  polygonTest(std::int32_t(corners.size()), corners.data());
}

void QvGiRectIntersDetector::emitMetafile(const QvGePoint3d& origin, const QvGeVector3d& u, const QvGeVector3d& v,
                                          const QvGiMetafile&, bool, bool)
{
  const QvGePoint3d corners[] = {origin, origin + u, origin + u + v, origin + v};
  polygonTest(4, corners);
}

void QvGiRectIntersDetector::sinkPolyline(std::int32_t count, const QvGePoint3d* points)
{
  regionTest(count, points, false);
}

void QvGiRectIntersDetector::sinkTriangle(std::int32_t i0, std::int32_t i1, std::int32_t i2, const QvGeVector3d*)
{
  const QvGePoint3d* v = vertexList();
  const QvGePoint3d triangle[] = {v[i0], v[i1], v[i2]};
  polygonTest(3, triangle);
}

void QvGiRectIntersDetector::sinkFilledShape(std::int32_t entries, const std::int32_t* loops,
                                             const QvGeVector3d* normal)
{
  if (entries <= 0)
    return;
  // The loops as point lists, the outline first; an index off the vertices is refused.
  std::vector<std::vector<QvGePoint3d>> rings;
  for (std::int32_t at = 0; at < entries;) {
    const std::int32_t n = std::abs(loops[at]);
    if (n > entries - at - 1)
      throw QvError_InvalidIndex();
    std::vector<QvGePoint3d>& ring = rings.emplace_back();
    for (std::int32_t k = 1; k <= n; ++k) {
      const std::int32_t index = loops[at + k];
      if (index < 0 || index >= vertexCount())
        throw QvError_InvalidIndex();
      ring.push_back(vertexList()[index]);
    }
    at += n + 1;
  }
  const std::vector<QvGePoint3d>& outline = rings.front();
  const std::int32_t count = std::int32_t(outline.size());
  if (regionTest(count, outline.data(), true))
    return;
  QvGeVector3d planeNormal;
  if (normal)
    planeNormal = *normal;
  else if (count == 0 || normalOfPoints(outline.data(), count, &planeNormal) != kGeStatusOk)
    return;
  if (planeNormal.perpendicularWithin(QvGeVector3d::zAxisVector)) {
    m_prism->outputSide().setTarget(destination());
    m_connector.target()->emitShell(vertexCount(), vertexList(), entries, loops, nullptr, nullptr, nullptr);
    return;
  }
  QvGePoint2dArray section;
  if (!sectionInPlane(outline.front(), planeNormal, section))
    return;
  const QvGiPlaneFrame frame(outline.front(), planeNormal);
  const auto inPlane = [&](const std::vector<QvGePoint3d>& ring) {
    QvGePoint2dArray flat;
    for (const QvGePoint3d& p : ring)
      flat.append(frame.toPlane(p));
    return flat;
  };
  const int outer = overlap(inPlane(outline), section);
  if (outer == 1) {
    signalDetection();
    return;
  }
  if (outer != 2)
    return;
  // The section lies within the outline: it misses only when a hole holds it.
  for (std::size_t r = 1; r < rings.size(); ++r)
    if (overlap(inPlane(rings[r]), section) == 2)
      return;
  signalDetection();
}
