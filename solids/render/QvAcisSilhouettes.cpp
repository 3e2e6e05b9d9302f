#include "solids/render/QvAcisSilhouettes.h"

#include "geometry/QvGeCone.h"
#include "geometry/QvGeCurve3d.h"
#include "geometry/QvGeKind.h"
#include "geometry/QvGeSphere.h"
#include "graphics/gi/QvGiCommonDraw.h"
#include "graphics/gi/QvGiGeometry.h"
#include "graphics/gi/QvGiViewport.h"
#include "solids/brep/QvBrTraverser.h"
#include "solids/render/QvAcisEdgeDrawing.h"
#include "solids/render/QvAcisMeshRecords.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;
// Angles tried around the axis when looking for the outline, and bisection steps.
constexpr int kAngleSamples = 360;
constexpr int kBisections = 60;
// Points taken along each boundary edge to find the face's span.
constexpr int kEdgeSamples = 64;
// A gap in the boundary's angles up to this wide still counts as covered.
constexpr double kCoveredGap = 0.25 * kPi;

// Where the face's boundary lies in the surface's parameters: the range along the axis
// and the angles of its points away from an apex.
struct FaceSpan
{
  bool bounded = false;
  double uLo = std::numeric_limits<double>::infinity();
  double uHi = -std::numeric_limits<double>::infinity();
  std::vector<double> angles;
};

FaceSpan spanOf(const QvBrFace& face, const QvGeSurface& surface, const QvGePoint3d* apex)
{
  FaceSpan span;
  const auto add = [&](const QvGePoint3d& point) {
    const QvGePoint2d uv = surface.paramAtPoint(point);
    if (!std::isfinite(uv.x) || !std::isfinite(uv.y))
      return;
    span.bounded = true;
    span.uLo = std::min(span.uLo, uv.x);
    span.uHi = std::max(span.uHi, uv.x);
    if (!apex || !point.coincides(*apex))
      span.angles.push_back(uv.y);
  };
  QvBrFaceLoopTraverser loops;
  if (loops.setFace(face) != kBrOk)
    return span;
  for (; !loops.done(); loops.next()) {
    // The vertices too: a loop of an apex has one and no edge.
    QvBrLoopVertexTraverser vertices;
    if (vertices.setLoop(loops.getLoop()) == kBrOk)
      for (; !vertices.done(); vertices.next()) {
        QvGePoint3d point;
        vertices.getVertex().getPoint(point);
        add(point);
      }
    QvBrLoopEdgeTraverser edges;
    if (edges.setLoop(loops.getLoop()) != kBrOk)
      continue;
    for (; !edges.done(); edges.next()) {
      const QvBrEdge edge = edges.getEdge();
      QvGePoint3d start, end;
      if (edgeEndPoints(edge, &start, &end)) {
        add(start);
        add(end);
      }
      const std::unique_ptr<QvGeCurve3d> curve(edge.getCurve());
      if (!curve)
        continue;
      QvGePoint3dArray points;
      curve->samplePointsByCount(kEdgeSamples, points);
      for (std::uint32_t i = 0; i < points.length(); ++i)
        add(points[i]);
    }
  }
  return span;
}

// True when the angle lies where the boundary's angles reach: outside their widest gap
// unless that gap is narrow.
bool coversAngle(std::vector<double> angles, double angle)
{
  if (angles.empty())
    return false;
  std::sort(angles.begin(), angles.end());
  double gapStart = angles.back();
  double gap = angles.front() + 2.0 * kPi - angles.back();
  for (std::size_t i = 1; i < angles.size(); ++i)
    if (angles[i] - angles[i - 1] > gap) {
      gap = angles[i] - angles[i - 1];
      gapStart = angles[i - 1];
    }
  if (gap <= kCoveredGap)
    return true;
  const double past = std::fmod(angle - gapStart, 2.0 * kPi);
  const double into = past < 0.0 ? past + 2.0 * kPi : past;
  return into <= 1e-9 || into >= gap - 1e-9;
}

// The angles in [-pi, pi) at which the normal along the generator at u is
// perpendicular to the direction; none when it is so everywhere.
std::vector<double> outlineAngles(const QvGeSurface& surface, double u, const QvGeVector3d& direction)
{
  const auto facing = [&](double v) {
    QvGeVector3dArray derivatives;
    QvGeVector3d normal;
    surface.evaluateWithNormal(QvGePoint2d(u, v), 0, derivatives, normal);
    return normal.isZeroLength() ? 0.0 : normal.unitCopy().dot(direction);
  };
  const double step = 2.0 * kPi / kAngleSamples;
  std::vector<double> values(kAngleSamples + 1);
  double scale = 0.0;
  for (int k = 0; k <= kAngleSamples; ++k) {
    values[std::size_t(k)] = facing(-kPi + k * step);
    scale = std::max(scale, std::fabs(values[std::size_t(k)]));
  }
  std::vector<double> angles;
  if (!(scale > 1e-12))
    return angles;
  const double zero = 1e-12 * scale;
  for (int k = 0; k < kAngleSamples; ++k) {
    const double a = values[std::size_t(k)];
    const double b = values[std::size_t(k) + 1];
    if (std::fabs(a) <= zero) {
      angles.push_back(-kPi + k * step);
      continue;
    }
    if (std::fabs(b) <= zero || (a > 0.0) == (b > 0.0))
      continue;
    double lo = -kPi + k * step;
    double hi = lo + step;
    const bool risingAtLo = a < 0.0;
    for (int i = 0; i < kBisections; ++i) {
      const double mid = 0.5 * (lo + hi);
      ((facing(mid) < 0.0) == risingAtLo ? lo : hi) = mid;
    }
    angles.push_back(0.5 * (lo + hi));
  }
  return angles;
}

void drawGenerators(const QvBrFace& face, const QvGeSurface& surface, const QvGePoint3d* apex,
                    const QvGeVector3d& direction, QvGiGeometry& geometry)
{
  const FaceSpan span = spanOf(face, surface, apex);
  if (!span.bounded || !(span.uHi - span.uLo > 1e-10))
    return;
  for (const double v : outlineAngles(surface, 0.5 * (span.uLo + span.uHi), direction)) {
    if (!coversAngle(span.angles, v))
      continue;
    const QvGePoint3d points[2] = {surface.evaluate(QvGePoint2d(span.uLo, v)),
                                   surface.evaluate(QvGePoint2d(span.uHi, v))};
    geometry.drawPolyline(2, points, nullptr, -1);
  }
}

// The apex of a cone or elliptical cone, whose boundary points give no angle.
template <class Cone> QvGePoint3d apexOf(const QvGeSurface& surface)
{
  return static_cast<const Cone&>(surface).apex();
}

void drawFaceOutline(const QvBrFace& face, const QvGeVector3d& direction, QvGiGeometry& geometry)
{
  const std::unique_ptr<QvGeSurface> surface(face.getSurface());
  if (!surface)
    return;
  switch (surface->kind()) {
  case kGeCylinder:
  case kGeEllipCylinder:
    drawGenerators(face, *surface, nullptr, direction, geometry);
    break;
  case kGeCone: {
    const QvGePoint3d apex = apexOf<QvGeCone>(*surface);
    drawGenerators(face, *surface, &apex, direction, geometry);
    break;
  }
  case kGeEllipCone: {
    const QvGePoint3d apex = apexOf<QvGeEllipCone>(*surface);
    drawGenerators(face, *surface, &apex, direction, geometry);
    break;
  }
  case kGeSphere: {
    // Only a whole sphere, whose face has no boundary.
    if (spanOf(face, *surface, nullptr).bounded)
      break;
    const auto& sphere = static_cast<const QvGeSphere&>(*surface);
    geometry.drawCircle(sphere.center(), std::fabs(sphere.radius()), direction);
    break;
  }
  default:
    break;
  }
}

} // namespace

void drawFaceSilhouettes(const QvBrBrep& brep, QvGiViewportDraw& viewportDraw)
{
  QvGiGeometry& geometry = viewportDraw.geometryInterface();
  ModelTransformScope placed(brep, geometry);
  // The view direction in the body's own coordinates.
  const QvGeVector3d seen =
      multiplyMatrixVector(geometry.worldToModelMatrix(), viewportDraw.viewport().viewDirection());
  if (seen.isZeroLength() || !std::isfinite(seen.x) || !std::isfinite(seen.y) || !std::isfinite(seen.z))
    return;
  const QvGeVector3d direction = seen.unitCopy();
  QvBrBrepFaceTraverser faces;
  if (faces.setBrep(brep) != kBrOk)
    return;
  for (; !faces.done(); faces.next()) {
    const QvBrFace face = faces.getFace();
    SubEntityColorScope colored(face, viewportDraw.traitsInterface());
    drawFaceOutline(face, direction, geometry);
  }
}
