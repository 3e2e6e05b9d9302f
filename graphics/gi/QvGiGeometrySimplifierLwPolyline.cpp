#include "geometry/QvGeCircArc2d.h"
#include "geometry/QvGeCircArc3d.h"
#include "geometry/QvGeEllipArc3d.h"
#include "geometry/QvGeLineSeg2d.h"
#include "geometry/QvGeMatrix4x4.h"
#include "graphics/gi/QvGiGeometrySimplifier.h"
#include "graphics/gi/QvGiPolyline.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

constexpr double kWidthTolerance = 1e-10;
// Segments this close to running straight on are not mitred.
constexpr double kStraightOnTolerance = 0.001;
// A uniform width does not mitre a turn sharper than the angle whose half has sine
// 0.25: the spike would reach past four half-widths.
constexpr double kSharpestUniformTurn = 0.50536052;

const std::int32_t kFlatQuadFaces[] = {4, 0, 1, 2, 3};
const std::int32_t kExtrudedQuadFaces[] = {4, 0, 1, 2, 3, 4, 0, 1, 5, 4, 4, 4, 5, 6, 7,
                                           4, 2, 3, 7, 6, 4, 0, 3, 7, 4, 4, 1, 2, 6, 5};

bool isZeroWidth(double width)
{
  return std::abs(width) <= kWidthTolerance;
}

struct Widths
{
  double start = 0.0;
  double end = 0.0;
  bool uniform = false;
};

Widths widthsAt(const QvGiPolyline& polyline, std::uint32_t segment)
{
  Widths w;
  const double uniform = polyline.uniformWidth();
  if (!isZeroWidth(uniform)) {
    w.start = w.end = uniform;
    w.uniform = true;
  } else {
    polyline.vertexWidthsAt(segment, w.start, w.end);
  }
  return w;
}

// Corners of a wide straight segment: 0 start right, 1 start left, 2 end left, 3 end
// right, left being the direction turned by +90 degrees.
struct Quad
{
  QvGePoint2d corner[4];
};

Quad wideLineSegmentQuad(const QvGeLineSeg2d& segment, double startWidth, double endWidth)
{
  const QvGePoint2d& start = segment.firstPoint();
  const QvGePoint2d& end = segment.secondPoint();
  const double angle = (end - start).polarAngle() + kGePi / 2;
  const QvGeVector2d u(std::cos(angle), std::sin(angle));
  return {
      {start - u * (startWidth / 2), start + u * (startWidth / 2), end + u * (endWidth / 2), end - u * (endWidth / 2)}};
}

// Where the line through a and b meets the line through c and d; none when they are
// parallel.
std::optional<QvGePoint2d> intersectLines(const QvGePoint2d& a, const QvGePoint2d& b, const QvGePoint2d& c,
                                          const QvGePoint2d& d)
{
  const QvGeVector2d r = b - a;
  const QvGeVector2d s = d - c;
  const double denominator = r.cross(s);
  if (std::abs(denominator) <= geGlobalTolerance.equalVector * r.norm() * s.norm() || denominator == 0.0)
    return std::nullopt;
  const double t = (c - a).cross(s) / denominator;
  return a + r * t;
}

// Whether p lies within the edge from a to b, judged by x unless the edge is
// vertical.
bool withinEdge(const QvGePoint2d& p, const QvGePoint2d& a, const QvGePoint2d& b)
{
  if (std::abs(a.x - b.x) > kWidthTolerance)
    return p.x >= std::min(a.x, b.x) && p.x <= std::max(a.x, b.x);
  return p.y >= std::min(a.y, b.y) && p.y <= std::max(a.y, b.y);
}

QvGeLineSeg2d lineAt(const QvGiPolyline& polyline, std::uint32_t index)
{
  QvGeLineSeg2d segment;
  polyline.lineSegment2dAt(index, segment);
  return segment;
}

// Mitres the end of wide line i against the start of line j.
bool joinWideLineToLine(const QvGiPolyline& polyline, std::uint32_t i, std::uint32_t j, Quad& quad)
{
  const Widths wi = widthsAt(polyline, i);
  const Widths wj = widthsAt(polyline, j);
  const QvGeLineSeg2d lineI = lineAt(polyline, i);
  const QvGeLineSeg2d lineJ = lineAt(polyline, j);
  quad = wideLineSegmentQuad(lineI, wi.start, wi.end);
  const Quad next = wideLineSegmentQuad(lineJ, wj.start, wj.end);
  if ((isZeroWidth(wi.start) && isZeroWidth(wi.end)) || (isZeroWidth(wj.start) && isZeroWidth(wj.end)) ||
      (isZeroWidth(wi.end) && isZeroWidth(wj.start)))
    return false;
  const QvGeVector2d directionI = lineI.secondPoint() - lineI.firstPoint();
  const QvGeVector2d directionJ = lineJ.secondPoint() - lineJ.firstPoint();
  const double alpha = (-directionJ).angleBetween(directionI);
  if (std::abs(alpha - kGePi) <= kStraightOnTolerance)
    return false;
  if (wi.uniform && alpha <= kSharpestUniformTurn)
    return false;
  const auto right = intersectLines(quad.corner[0], quad.corner[3], next.corner[0], next.corner[3]);
  const auto left = intersectLines(quad.corner[1], quad.corner[2], next.corner[1], next.corner[2]);
  if (!right || !left)
    return false;
  if (!wi.uniform) {
    const QvGePoint2d& shared = lineI.secondPoint();
    const double reach = std::max((*right - shared).norm(), (*left - shared).norm());
    if (reach / std::max(wi.end, wj.start) >= 2.0)
      return false;
  }
  quad.corner[2] = *left;
  quad.corner[3] = *right;
  return true;
}

// Where the sides of a wide line meet the radial line through centre and point.
struct RadialJoin
{
  std::optional<QvGePoint2d> right;
  std::optional<QvGePoint2d> left;
  bool withinAnEdge = false;
};

RadialJoin meetRadial(const Quad& quad, const QvGePoint2d& centre, const QvGePoint2d& point)
{
  RadialJoin join;
  join.right = intersectLines(quad.corner[0], quad.corner[3], centre, point);
  join.left = intersectLines(quad.corner[1], quad.corner[2], centre, point);
  join.withinAnEdge = (join.right && withinEdge(*join.right, quad.corner[0], quad.corner[3])) ||
                      (join.left && withinEdge(*join.left, quad.corner[1], quad.corner[2]));
  return join;
}

// Ends wide line i on the radial line of the arc that follows it.
void joinWideLineToArc(const QvGiPolyline& polyline, std::uint32_t i, std::uint32_t j, Quad& quad)
{
  const Widths wi = widthsAt(polyline, i);
  const QvGeLineSeg2d line = lineAt(polyline, i);
  quad = wideLineSegmentQuad(line, wi.start, wi.end);
  if (isZeroWidth(wi.end))
    return;
  QvGeCircArc2d arc;
  polyline.arcSegment2dAt(j, arc);
  const RadialJoin join = meetRadial(quad, arc.center(), line.secondPoint());
  if (join.right && join.left && (*join.right - *join.left).norm() > 2 * arc.radius())
    return;
  if (!join.withinAnEdge)
    return;
  // A side that misses the radial line keeps its plain corner.
  if (join.left)
    quad.corner[2] = *join.left;
  if (join.right)
    quad.corner[3] = *join.right;
}

// Starts wide line j on the radial line of the arc before it.
bool startCornersAfterArc(const QvGiPolyline& polyline, const QvGeCircArc2d& arc, std::uint32_t j, QvGePoint2d& right,
                          QvGePoint2d& left)
{
  const Widths wj = widthsAt(polyline, j);
  if (isZeroWidth(wj.start))
    return false;
  const QvGeLineSeg2d line = lineAt(polyline, j);
  const Quad quad = wideLineSegmentQuad(line, wj.start, wj.end);
  const RadialJoin join = meetRadial(quad, arc.center(), line.firstPoint());
  if (!join.withinAnEdge)
    return false;
  right = join.right ? *join.right : quad.corner[0];
  left = join.left ? *join.left : quad.corner[1];
  return true;
}

// The offset of each sample of a wide arc from its centre line: the radius vector
// scaled by a factor growing linearly from the start width to the end width.
class ArcWidthEval
{
public:
  ArcWidthEval(double startFactor, double factorStep, const QvGePoint3dArray& samples, const QvGePoint3d& centre)
      : m_startFactor(startFactor)
      , m_factorStep(factorStep)
      , m_samples(samples)
      , m_centre(centre)
  {
  }

  QvGeVector3d evaluate(std::uint32_t index) const
  {
    return (m_samples[index] - m_centre) * (m_startFactor + index * m_factorStep);
  }

private:
  double m_startFactor;
  double m_factorStep;
  const QvGePoint3dArray& m_samples;
  QvGePoint3d m_centre;
};

// n samples become a closed outline of 2n points: out along the outer side, back
// along the inner one.
void applyWidthEvaluator(QvGePoint3dArray& points, const ArcWidthEval& evaluator)
{
  const std::uint32_t n = points.length();
  points.setLength(2 * n);
  QvGePoint3d* p = points.writableData();
  for (std::uint32_t i = 0; i < n; ++i) {
    const QvGeVector3d offset = evaluator.evaluate(i);
    p[2 * n - 1 - i] = p[i] - offset;
    p[i] = p[i] + offset;
  }
}

} // namespace

struct QvGiGeometrySimplifier::LwContext
{
  const QvGiPolyline& polyline;
  const QvGeMatrix4x4* transform;
  QvGeMatrix4x4 plane;
  double elevation = 0.0;
  std::optional<QvGeVector3d> normal;
  std::optional<QvGeVector3d> extrusion;
  std::uint32_t first = 0;
  std::uint32_t end = 0;
  QvGePoint3dArray run;
  // Start corners of the next wide line when a join has placed them.
  bool joined = false;
  QvGePoint2d joinRight;
  QvGePoint2d joinLeft;

  QvGePoint3d place(const QvGePoint2d& p) const { return multiplyMatrixPoint(plane, QvGePoint3d(p.x, p.y, elevation)); }
  const QvGeVector3d* normalOrNull() const { return normal ? &*normal : nullptr; }
  const QvGeVector3d* extrusionOrNull() const { return extrusion ? &*extrusion : nullptr; }
};

void QvGiGeometrySimplifier::emitLwPolyline(const QvGiPolyline& polyline, const QvGeMatrix4x4* transform,
                                            std::uint32_t firstSegment, std::uint32_t endSegment)
{
  LwContext lw{polyline, transform};
  const QvGeVector3d n = polyline.planeNormal();
  const double thickness = polyline.thicknessValue();
  if (thickness != 0.0) {
    QvGeVector3d e = n * thickness;
    if (transform)
      e = multiplyMatrixVector(*transform, e);
    lw.extrusion = e;
  }
  const QvGeMatrix4x4 frame = QvGeMatrix4x4::frameOfNormal(n);
  lw.plane = transform ? *transform * frame : frame;
  if (transform) {
    QvGePoint3d origin;
    QvGeVector3d xAxis;
    QvGeVector3d yAxis;
    QvGeVector3d zAxis;
    frame.getAxes(origin, xAxis, yAxis, zAxis);
    const QvGeVector3d cross = multiplyMatrixVector(*transform, xAxis).cross(multiplyMatrixVector(*transform, yAxis));
    if (!cross.isZeroLength(geZeroTolerance))
      lw.normal = cross / cross.norm();
  } else {
    lw.normal = n;
  }
  lw.elevation = polyline.elevationValue();

  const std::uint32_t vertexCount = polyline.vertexCount();
  lw.end = endSegment;
  if (endSegment == 0) {
    if (vertexCount == 0)
      return;
    if (vertexCount == 1) {
      const QvGePoint3d p = lw.place(polyline.vertex2dAt(0));
      emitPolyline(1, &p, lw.normalOrNull(), lw.extrusionOrNull(), -1);
      return;
    }
    lw.end = polyline.segmentCount();
  }
  if (firstSegment >= lw.end)
    return;
  lw.first = firstSegment;
  // An end past the segments fails at the first of them it reaches.
  const std::uint32_t segments = polyline.segmentCount();
  lw.run.reserve(std::min(lw.end, segments) - std::min(firstSegment, segments) + 1);

  // A closed polyline drawn from its first segment starts mitred against its last
  // one; a range starting later meets no segment before it.
  const bool closed = polyline.closedCurve();
  if (closed && firstSegment == 0 && segments > 0 && polyline.segmentKindAt(0) == kGiSegmentLine) {
    const std::uint32_t last = segments - 1;
    const QvGiSegmentKind lastKind = polyline.segmentKindAt(last);
    if (lastKind == kGiSegmentArc) {
      QvGeCircArc2d arc;
      polyline.arcSegment2dAt(last, arc);
      lw.joined = startCornersAfterArc(polyline, arc, firstSegment, lw.joinRight, lw.joinLeft);
    } else if (lastKind == kGiSegmentLine) {
      Quad quad;
      if (joinWideLineToLine(polyline, last, firstSegment, quad)) {
        lw.joined = true;
        lw.joinRight = quad.corner[3];
        lw.joinLeft = quad.corner[2];
      }
    }
  }

  for (std::uint32_t i = firstSegment; i < lw.end; ++i) {
    switch (polyline.segmentKindAt(i)) {
    case kGiSegmentLine: {
      const Widths w = widthsAt(polyline, i);
      if (w.start > 0.0 || w.end > 0.0) {
        emitWideLine(lw, i);
        break;
      }
      const QvGeLineSeg2d line = lineAt(polyline, i);
      if (lw.run.isEmpty())
        lw.run.append(lw.place(line.firstPoint()));
      lw.run.append(lw.place(line.secondPoint()));
      lw.joined = false;
      break;
    }
    case kGiSegmentArc:
      emitLwArc(lw, i);
      break;
    case kGiSegmentCoincident: {
      // Drawn at once; the run of thin lines goes on past it.
      const QvGePoint3d p = lw.place(polyline.vertex2dAt(i));
      emitPolyline(1, &p, lw.normalOrNull(), lw.extrusionOrNull(), -1);
      break;
    }
    default:
      break;
    }
  }
  flushThinRun(lw);
}

void QvGiGeometrySimplifier::flushThinRun(LwContext& lw)
{
  if (lw.run.isEmpty())
    return;
  emitPolyline(std::int32_t(lw.run.length()), lw.run.begin(), lw.normalOrNull(), lw.extrusionOrNull(), -1);
  lw.run.setLength(0);
}

void QvGiGeometrySimplifier::emitWideLine(LwContext& lw, std::uint32_t i)
{
  flushThinRun(lw);
  const QvGiPolyline& polyline = lw.polyline;
  std::optional<std::uint32_t> next;
  if (i + 1 < lw.end)
    next = i + 1;
  else if (polyline.closedCurve() && i + 1 == polyline.segmentCount() && lw.first == 0)
    next = 0;

  Quad quad;
  bool lineJoined = false;
  const QvGiSegmentKind nextKind = next ? polyline.segmentKindAt(*next) : kGiSegmentEmpty;
  if (nextKind == kGiSegmentArc) {
    joinWideLineToArc(polyline, i, *next, quad);
  } else if (nextKind == kGiSegmentLine) {
    lineJoined = joinWideLineToLine(polyline, i, *next, quad);
  } else {
    const Widths w = widthsAt(polyline, i);
    quad = wideLineSegmentQuad(lineAt(polyline, i), w.start, w.end);
  }
  if (lw.joined) {
    quad.corner[0] = lw.joinRight;
    quad.corner[1] = lw.joinLeft;
  }
  lw.joined = lineJoined;
  if (lineJoined) {
    lw.joinRight = quad.corner[3];
    lw.joinLeft = quad.corner[2];
  }

  QvGePoint3d corners[8];
  for (int k = 0; k < 4; ++k)
    corners[k] = lw.place(quad.corner[k]);
  if (!lw.extrusion) {
    emitShell(4, corners, std::int32_t(std::size(kFlatQuadFaces)), kFlatQuadFaces, nullptr, nullptr, nullptr);
    return;
  }
  for (int k = 0; k < 4; ++k)
    corners[4 + k] = corners[k] + *lw.extrusion;
  emitShell(8, corners, std::int32_t(std::size(kExtrudedQuadFaces)), kExtrudedQuadFaces, nullptr, nullptr, nullptr);
}

void QvGiGeometrySimplifier::emitLwArc(LwContext& lw, std::uint32_t i)
{
  flushThinRun(lw);
  const QvGiPolyline& polyline = lw.polyline;
  QvGeCircArc3d arc;
  polyline.arcSegment3dAt(i, arc);
  QvGeEllipArc3d ellipse(arc);
  if (lw.transform)
    ellipse.applyMatrix(*lw.transform);
  const double deviation = deviationFor(kDeviationCircle, ellipse.centerPoint());
  m_gathered.setLength(0);
  ellipse.samplePointsBetween(ellipse.startAngle(), ellipse.endAngle(), deviation, m_gathered, nullptr);
  const std::uint32_t n = m_gathered.length();

  Widths w = widthsAt(polyline, i);
  if (w.start > 0.0 || w.end > 0.0) {
    // Widths beyond the diameter would cross the centre.
    const double r = arc.radius();
    w.start = std::min(w.start, 2 * r);
    w.end = std::min(w.end, 2 * r);
    const double step = n > 1 ? (w.end - w.start) * 0.5 / r / (n - 1) : 0.0;
    applyWidthEvaluator(m_gathered, ArcWidthEval(w.start * 0.5 / r, step, m_gathered, ellipse.centerPoint()));
    emitPolygon(std::int32_t(m_gathered.length()), m_gathered.begin(), lw.normalOrNull(), lw.extrusionOrNull());
  } else {
    emitPolyline(std::int32_t(n), m_gathered.begin(), lw.normalOrNull(), lw.extrusionOrNull(), -1);
  }

  lw.joined = false;
  if (i + 1 < lw.end && polyline.segmentKindAt(i + 1) == kGiSegmentLine) {
    QvGeCircArc2d arc2d;
    polyline.arcSegment2dAt(i, arc2d);
    lw.joined = startCornersAfterArc(polyline, arc2d, i + 1, lw.joinRight, lw.joinLeft);
  }
}
