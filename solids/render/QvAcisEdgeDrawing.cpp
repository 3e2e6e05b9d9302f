#include "solids/render/QvAcisEdgeDrawing.h"

#include "geometry/QvGeEllipArc3d.h"
#include "geometry/QvGeKind.h"
#include "geometry/QvGeNurbCurve3d.h"
#include "graphics/gi/QvGiCommonDraw.h"
#include "graphics/gi/QvGiDrawableTraits.h"
#include "graphics/gi/QvGiGeometry.h"
#include "solids/brep/QvBrTraverser.h"
#include "solids/render/QvAcisMeshRecords.h"

#include <memory>
#include <numbers>

namespace {

void drawSegment(QvGiGeometry& geometry, const QvGePoint3d& start, const QvGePoint3d& end)
{
  const QvGePoint3d points[2] = {start, end};
  geometry.drawPolyline(2, points);
}

// One edge of a loop, from start to end along the loop.
void drawLoopEdge(QvGiGeometry& geometry, std::int32_t kind, const QvGeCurve3d* curve, const QvGePoint3d& start,
                  const QvGePoint3d& end)
{
  if (kind == kGeEllipArc3d && curve) {
    const auto& arc = static_cast<const QvGeEllipArc3d&>(*curve);
    const bool closed = arc.isClosedCurve();
    if (arc.isCircle() && closed) {
      geometry.drawCircle(arc.centerPoint(), arc.minorRadius(), arc.normalVector());
    } else if (arc.isCircle()) {
      const double a = arc.startAngle();
      double b = arc.endAngle();
      while (b < a)
        b += 2.0 * std::numbers::pi;
      geometry.drawArc3Points(start, arc.evaluate((a + b) / 2.0), end, kGiArcSimple);
    } else {
      const QvGePoint3d ends[2] = {start, end};
      geometry.drawEllipticArc(arc, closed ? nullptr : ends, kGiArcSimple);
    }
  } else if (kind == kGeLineSeg3d) {
    drawSegment(geometry, start, end);
  } else if (kind == kGeNurbCurve3d && curve) {
    geometry.drawNurbs(static_cast<const QvGeNurbCurve3d&>(*curve));
  }
}

} // namespace

bool edgeEndPoints(const QvBrEdge& edge, QvGePoint3d* first, QvGePoint3d* second)
{
  try {
    QvBrVertex start, end;
    if (!edge.getVertex1(start) || !edge.getVertex2(end))
      return false;
    if (first)
      start.getPoint(*first);
    if (second)
      end.getPoint(*second);
    return true;
  } catch (const QvBrException&) {
    return false;
  }
}

void drawAllEdges(const QvBrBrep& brep, QvGiWorldDraw* worldDraw)
{
  if (!worldDraw)
    return;
  QvGiGeometry& geometry = worldDraw->worldGeometry();
  ModelTransformScope placed(brep, geometry);
  QvBrBrepEdgeTraverser edges;
  if (edges.setBrep(brep) != kBrOk)
    return;
  for (; !edges.done(); edges.next()) {
    const QvBrEdge edge = edges.getEdge();
    SubEntityColorScope colored(edge, worldDraw->traitsInterface());
    const std::int32_t kind = edge.getCurveType();
    if (kind == kGeEllipArc3d || kind == kGeNurbCurve3d) {
      const std::unique_ptr<QvGeCurve3d> curve(edge.getCurve());
      if (curve && kind == kGeEllipArc3d)
        geometry.drawEllipticArc(static_cast<const QvGeEllipArc3d&>(*curve), nullptr, kGiArcSimple);
      else if (curve)
        geometry.drawNurbs(static_cast<const QvGeNurbCurve3d&>(*curve));
      continue;
    }
    QvGePoint3d start, end;
    if (edgeEndPoints(edge, &start, &end))
      drawSegment(geometry, start, end);
  }
}

void drawFaceLoopEdges(const QvBrBrep& brep, QvGiWorldDraw* worldDraw)
{
  if (!worldDraw)
    return;
  QvGiGeometry& geometry = worldDraw->worldGeometry();
  QvGiSubEntityTraits& traits = worldDraw->traitsInterface();
  ModelTransformScope placed(brep, geometry);
  QvBrBrepFaceTraverser faces;
  if (faces.setBrep(brep) != kBrOk)
    return;
  for (; !faces.done(); faces.next()) {
    std::int32_t marker = 0;
    QvBrFaceLoopTraverser loops;
    if (loops.setFace(faces.getFace()) != kBrOk)
      continue;
    for (; !loops.done(); loops.next()) {
      QvBrLoopEdgeTraverser loopEdges;
      if (loopEdges.setLoop(loops.getLoop()) != kBrOk)
        continue;
      for (; !loopEdges.done(); loopEdges.next()) {
        traits.setSubentMarker(marker++);
        const QvBrEdge edge = loopEdges.getEdge();
        SubEntityColorScope colored(edge, traits);
        QvGePoint3d start, end;
        edgeEndPoints(edge, &start, &end);
        if (!loopEdges.getEdgeOrientToLoop())
          std::swap(start, end);
        const std::unique_ptr<QvGeCurve3d> curve(loopEdges.getOrientedCurve());
        drawLoopEdge(geometry, edge.getCurveType(), curve.get(), start, end);
      }
    }
  }
}
