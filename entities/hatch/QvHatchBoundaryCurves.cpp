#include "entities/hatch/QvHatchBoundaryCurves.h"

#include "entities/QvDb2dPolyline.h"
#include "entities/QvDbCurve.h"
#include "entities/QvDbFace.h"
#include "entities/QvDbLine.h"
#include "entities/QvDbOle2Frame.h"
#include "entities/QvDbPolyline.h"
#include "entities/QvDbRasterImage.h"
#include "entities/QvDbViewport.h"
#include "entities/text/QvDbMText.h"
#include "entities/text/QvDbText.h"
#include "entities/tolerance/QvDbFcf.h"
#include "geometry/QvGeCircArc2d.h"
#include "geometry/QvGeCircArc3d.h"
#include "geometry/QvGeEllipArc2d.h"
#include "geometry/QvGeEllipArc3d.h"
#include "geometry/QvGeLineSeg2d.h"
#include "geometry/QvGeLineSeg3d.h"
#include "geometry/QvGeMatrix4x4.h"
#include "geometry/QvGeNurbCurve2d.h"
#include "geometry/QvGeNurbCurve3d.h"
#include "geometry/QvGePlaneFit.h"

#include <algorithm>
#include <cmath>

namespace {

using Curves = std::vector<std::unique_ptr<QvGeCurve3d>>;

constexpr double kBulgeTolerance = 1e-10;
// Nested explosions followed, and entities that explosions may give in all: a block
// that holds a reference to itself ends there.
constexpr int kExplodeDepth = 32;
constexpr std::uint32_t kExplodedEntities = 100000;

struct ExplodeBudget
{
  int depth = 0;
  std::uint32_t entities = 0;
};

// Straight segments between the points in turn and from the last back to the first.
void appendClosedOutline(Curves& curves, const QvGePoint3d* points, std::uint32_t count)
{
  for (std::uint32_t i = 0; i < count; ++i)
    curves.push_back(std::make_unique<QvGeLineSeg3d>(points[i], points[(i + 1) % count]));
}

// The frame with the origin, the x axis along the direction and z along the normal.
QvGeMatrix4x4 frameAt(const QvGePoint3d& origin, const QvGeVector3d& direction, const QvGeVector3d& normal)
{
  const QvGeVector3d z = normal.unitCopy();
  const QvGeVector3d x = direction.unitCopy();
  QvGeMatrix4x4 frame;
  frame.assignAxes(origin, x, z.cross(x), z);
  return frame;
}

// The rectangle from the corner over the size, grown by the margin on every side, in the
// frame's coordinates, appended in world coordinates: lower left, upper left, upper
// right, lower right.
void appendFramedBox(Curves& curves, const QvGeMatrix4x4& frame, const QvGePoint3d& lowerLeft, double width,
                     double height, double margin)
{
  const double x0 = lowerLeft.x - margin;
  const double y0 = lowerLeft.y - margin;
  const double x1 = lowerLeft.x + width + margin;
  const double y1 = lowerLeft.y + height + margin;
  QvGePoint3d corners[4] = {{x0, y0, 0.0}, {x0, y1, 0.0}, {x1, y1, 0.0}, {x1, y0, 0.0}};
  for (QvGePoint3d& corner : corners)
    corner = multiplyMatrixPoint(frame, corner);
  appendClosedOutline(curves, corners, 4);
}

// The lower left and upper right corners of the world points in the frame's coordinates.
void cornersInFrame(const QvGeMatrix4x4& frame, const QvGePoint3dArray& points, QvGePoint3d& lowerLeft,
                    QvGePoint3d& upperRight)
{
  const QvGeMatrix4x4 toFrame = frame.inverseCopy();
  for (std::uint32_t i = 0; i < points.length(); ++i) {
    const QvGePoint3d local = multiplyMatrixPoint(toFrame, points[i]);
    if (i == 0) {
      lowerLeft = upperRight = local;
      continue;
    }
    lowerLeft = QvGePoint3d(std::min(lowerLeft.x, local.x), std::min(lowerLeft.y, local.y), 0.0);
    upperRight = QvGePoint3d(std::max(upperRight.x, local.x), std::max(upperRight.y, local.y), 0.0);
  }
}

// The box of the text's measured corners in its own turned frame, a third of its height
// away from them.
bool appendTextBox(Curves& curves, const QvDbText* text)
{
  QvGePoint3dArray points;
  text->getBoundingPoints(points);
  if (points.isEmpty())
    return false;
  const QvGeVector3d normal = text->normal();
  const QvGeMatrix4x4 axes = QvGeMatrix4x4::frameOfNormal(normal);
  const double rotation = text->rotation();
  const QvGeVector3d direction = axes.xColumn() * std::cos(rotation) + axes.yColumn() * std::sin(rotation);
  const QvGeMatrix4x4 frame = frameAt(text->positionPoint(), direction, normal);
  QvGePoint3d lowerLeft;
  QvGePoint3d upperRight;
  cornersInFrame(frame, points, lowerLeft, upperRight);
  appendFramedBox(curves, frame, lowerLeft, upperRight.x - lowerLeft.x, upperRight.y - lowerLeft.y,
                  text->height() / 3.0);
  return true;
}

// The measured size of the multiline text from the lower left of its frame, a quarter of
// its text height away from it.
bool appendMTextBox(Curves& curves, const QvDbMText* text)
{
  text->computeActualSize();
  const QvGePoint3dArray corners = text->frameCornerPoints();
  if (corners.isEmpty())
    return false;
  const QvGeMatrix4x4 frame = frameAt(text->locationPoint(), text->xDirectionVector(), text->normalVector());
  QvGePoint3d lowerLeft;
  QvGePoint3d upperRight;
  cornersInFrame(frame, corners, lowerLeft, upperRight);
  appendFramedBox(curves, frame, lowerLeft, text->actualWidth(), text->actualHeight(), text->textHeight() / 4.0);
  return true;
}

// One curve per segment of the lightweight polyline, in vertex order: arcs for bulges
// beyond 1e-10 over a chord longer than 2e-10, else lines. A closed polyline, or one of a
// single vertex, also runs from its last vertex to its first. Segments between
// coinciding vertices are left out when asked.
void appendPolylineSegments(Curves& curves, const QvDbPolyline* polyline, bool skipCoinciding)
{
  const std::uint32_t count = polyline->numVerts();
  if (count == 0)
    throw QvError(eDegenerateGeometry);
  const QvGeVector3d normal = polyline->normal();
  const QvGeMatrix4x4 plane = QvGeMatrix4x4::frameOfNormal(normal);
  const double elevation = polyline->elevation();
  auto toWorld = [&](const QvGePoint2d& point) {
    return multiplyMatrixPoint(plane, QvGePoint3d(point.x, point.y, elevation));
  };
  const std::uint32_t segments = polyline->isClosed() || count == 1 ? count : count - 1;
  for (std::uint32_t i = 0; i < segments; ++i) {
    const QvGePoint2d start = polyline->pointAt2d(i);
    const QvGePoint2d end = polyline->pointAt2d((i + 1) % count);
    if (skipCoinciding && start.coincides(end, geGlobalTolerance))
      continue;
    const double bulge = polyline->bulgeAt(i);
    if (std::fabs(bulge) <= kBulgeTolerance || start.distance(end) / 2.0 <= kBulgeTolerance) {
      curves.push_back(std::make_unique<QvGeLineSeg3d>(toWorld(start), toWorld(end)));
      continue;
    }
    const QvDbPolylineSegment segment(start, end, bulge);
    const QvGePoint3d centre = toWorld(segment.center());
    // From the start point about the normal, reversed for a clockwise arc.
    auto arc = std::make_unique<QvGeCircArc3d>();
    arc->assignArc(centre, segment.sweep() > 0.0 ? normal : -normal, toWorld(start) - centre, segment.radius(), 0.0,
                   std::fabs(segment.sweep()));
    curves.push_back(std::move(arc));
  }
}

bool collectCurves(Curves& curves, const QvDbEntity* entity, ExplodeBudget& budget);

// The outlines of the pieces of the entity's explosion.
bool collectExploded(Curves& curves, const QvDbEntity* entity, ExplodeBudget& budget)
{
  if (budget.depth >= kExplodeDepth || budget.entities >= kExplodedEntities)
    return false;
  QvArray<QvRxObjectPtr> pieces;
  if (entity->explode(pieces) != eOk)
    return false;
  bool anyEntity = false;
  ++budget.depth;
  for (const QvRxObjectPtr& piece : pieces) {
    const QvSmartPtr<QvDbEntity> part = QvDbEntity::cast(piece.get());
    if (!part || ++budget.entities > kExplodedEntities)
      continue;
    anyEntity = true;
    collectCurves(curves, part.get(), budget);
  }
  --budget.depth;
  return anyEntity;
}

bool collectCurves(Curves& curves, const QvDbEntity* entity, ExplodeBudget& budget)
{
  if (const QvSmartPtr<QvDbLine> line = QvDbLine::cast(entity)) {
    curves.push_back(std::make_unique<QvGeLineSeg3d>(line->startPoint(), line->endPoint()));
    return true;
  }
  // Arcs, circles, ellipses and splines.
  if (const QvDbGeCurveBased* curve = dynamic_cast<const QvDbGeCurveBased*>(entity)) {
    std::unique_ptr<QvGeCurve3d> world = curve->worldCurve();
    if (!world)
      return false;
    curves.push_back(std::move(world));
    return true;
  }
  if (const QvSmartPtr<QvDbText> text = QvDbText::cast(entity))
    return appendTextBox(curves, text.get());
  if (const QvSmartPtr<QvDbMText> text = QvDbMText::cast(entity))
    return appendMTextBox(curves, text.get());
  if (const QvSmartPtr<QvDbPolyline> polyline = QvDbPolyline::cast(entity)) {
    appendPolylineSegments(curves, polyline.get(), false);
    return true;
  }
  if (const QvSmartPtr<QvDb2dPolyline> polyline = QvDb2dPolyline::cast(entity)) {
    const QvSmartPtr<QvDbPolyline> outline = QvDbPolyline::makeObject();
    polyline->fillLightweight(outline.get());
    appendPolylineSegments(curves, outline.get(), true);
    return true;
  }
  if (const QvSmartPtr<QvDbViewport> viewport = QvDbViewport::cast(entity)) {
    const QvGePoint3d centre = viewport->paperCenter();
    const double dx = viewport->paperWidth() / 2.0;
    const double dy = viewport->paperHeight() / 2.0;
    const QvGePoint3d corners[4] = {{centre.x - dx, centre.y - dy, centre.z},
                                    {centre.x + dx, centre.y - dy, centre.z},
                                    {centre.x + dx, centre.y + dy, centre.z},
                                    {centre.x - dx, centre.y + dy, centre.z}};
    appendClosedOutline(curves, corners, 4);
    return true;
  }
  if (const QvSmartPtr<QvDbRasterImage> image = QvDbRasterImage::cast(entity)) {
    QvGePoint3d origin;
    QvGeVector3d u;
    QvGeVector3d v;
    image->placement(origin, u, v);
    const QvGePoint3d corners[4] = {origin, origin + u, origin + u + v, origin + v};
    appendClosedOutline(curves, corners, 4);
    return true;
  }
  if (const QvSmartPtr<QvDbFcf> frame = QvDbFcf::cast(entity)) {
    QvGePoint3dArray points;
    frame->getBoundingPoints(points);
    if (points.isEmpty())
      return false;
    appendClosedOutline(curves, points.dataOrNull(), points.length());
    return true;
  }
  if (const QvSmartPtr<QvDbFace> face = QvDbFace::cast(entity)) {
    const QvGePoint3d corners[4] = {face->getVertexAt(0), face->getVertexAt(1), face->getVertexAt(2),
                                    face->getVertexAt(3)};
    appendClosedOutline(curves, corners, 4);
    return true;
  }
  if (const QvSmartPtr<QvDbOle2Frame> frame = QvDbOle2Frame::cast(entity)) {
    QvGePoint3d corners[4];
    frame->getFramePoints(corners);
    appendClosedOutline(curves, corners, 4);
    return true;
  }
  return collectExploded(curves, entity, budget);
}

}

bool collectBoundaryCurves(Curves& curves, const QvDbEntity* entity)
{
  ExplodeBudget budget;
  return collectCurves(curves, entity, budget);
}

std::unique_ptr<QvGeCurve2d> curve3dToHatchEdge(const QvGeCurve3d& curve)
{
  auto flat = [](const QvGePoint3d& point) { return QvGePoint2d(point.x, point.y); };
  auto flatVector = [](const QvGeVector3d& vector) { return QvGeVector2d(vector.x, vector.y); };
  switch (curve.kind()) {
  case kGeCircArc3d: {
    const auto& arc = static_cast<const QvGeCircArc3d&>(curve);
    auto edge = std::make_unique<QvGeCircArc2d>();
    edge->assignArc(flat(arc.center()), arc.radius(), arc.startAngle(), arc.startAngle() + arc.sweep(),
                    flatVector(arc.refVec()), arc.normal().z < 0.0);
    return edge;
  }
  case kGeEllipArc3d: {
    const auto& arc = static_cast<const QvGeEllipArc3d&>(curve);
    return std::make_unique<QvGeEllipArc2d>(flat(arc.centerPoint()), flatVector(arc.majorAxis()),
                                            flatVector(arc.minorAxis()), arc.majorRadius(), arc.minorRadius(),
                                            arc.startAngle(), arc.endAngle());
  }
  case kGeLineSeg3d: {
    const auto& line = static_cast<const QvGeLineSeg3d&>(curve);
    QvGePoint3d start;
    QvGePoint3d end;
    line.getStartPoint(start);
    line.getEndPoint(end);
    return std::make_unique<QvGeLineSeg2d>(flat(start), flat(end));
  }
  case kGeNurbCurve3d:
    return std::make_unique<QvGeNurbCurve2d>(nurbCurveWithoutZ(static_cast<const QvGeNurbCurve3d&>(curve)));
  default: return nullptr;
  }
}
