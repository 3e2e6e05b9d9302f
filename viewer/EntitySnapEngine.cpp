#include "viewer/EntitySnapEngine.h"

#include "database/core/QvDbEntity.h"
#include "database/core/QvDbSelectionSet.h"
#include "entities/QvDb2dPolyline.h"
#include "entities/QvDb3dPolyline.h"
#include "entities/QvDbArc.h"
#include "entities/QvDbCircle.h"
#include "entities/QvDbLine.h"
#include "entities/QvDbPolyline.h"
#include "entities/block/QvDbBlockReference.h"
#include "graphics/gi/QvGiPathNode.h"
#include "graphics/gi/QvGiSelectProc.h"
#include "graphics/gs/QvGsBaseVectorizeView.h"
#include "geometry/QvGeMatrix4x4.h"
#include "platform/win32/WinGdi.h"
#include "viewer/ScopedPen.h"
#include "viewer/markups/CPQGePoint.h"
#include "views/QvDbLayout.h"

#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace {

bool withinSnapDistance(POINT a, POINT b)
{
  const double dx = double(a.x - b.x);
  const double dy = double(a.y - b.y);
  return std::sqrt(dx * dx + dy * dy) <= 3.0;
}

int pixelRadius(double radius, double tolerance)
{
  return int(radius * 3.0 / tolerance + 0.5);
}

// The pieces an entity explodes into; none when it cannot be exploded.
std::vector<QvSmartPtr<QvDbEntity>> explodedPieces(const QvDbEntity* entity)
{
  QvArray<QvRxObjectPtr> pieces;
  try {
    if (entity->explode(pieces) != 0)
      return {};
  } catch (...) {
    return {};
  }
  std::vector<QvSmartPtr<QvDbEntity>> out;
  for (const QvRxObjectPtr& piece : pieces)
    if (QvSmartPtr<QvDbEntity> part = QvDbEntity::cast(piece.get()))
      out.push_back(std::move(part));
  return out;
}

bool isPolyline(const QvDbEntity* entity)
{
  return QvDbPolyline::cast(entity) || QvDb3dPolyline::cast(entity) || QvDb2dPolyline::cast(entity);
}

// Adds to the set the entity of each reported path that lies directly in the block.
class PickBoxSelectionReactor : public QvGiSelectionReactor
{
public:
  PickBoxSelectionReactor(QvDbObjectId block, QvDbSelectionSet& selection)
      : m_block(block)
      , m_selection(selection)
  {
  }

  bool selected(const QvGiPathNode& drawable) override
  {
    // The vectorizer hands its own descriptors on as const; the marks go into them.
    auto* hit = const_cast<QvGiLocalDrawableDesc*>(dynamic_cast<const QvGiLocalDrawableDesc*>(&drawable));
    if (!hit)
      return true;
    if (const QvDbObjectId member = EntitySnapEngine::markPickedPath(*hit, m_block); !member.isNullId())
      m_selection.appendId(member, nullptr);
    return true;
  }

private:
  QvDbObjectId m_block;
  QvDbSelectionSet& m_selection;
};

}

EntitySnapEngine::EntitySnapEngine(ToWindow toWindow, ToWorld toWorld)
    : m_toWindow(std::move(toWindow))
    , m_toWorld(std::move(toWorld))
{
}

POINT EntitySnapEngine::window(const QvGePoint3d& point) const
{
  return m_toWindow(point);
}

QvDbObjectId EntitySnapEngine::markPickedPath(QvGiLocalDrawableDesc& hit, const QvDbObjectId& container)
{
  QvGiLocalDrawableDesc* node = &hit;
  while (node->parent && node->parent->id != container) {
    node->setPicked(true);
    node = node->parent;
  }
  if (node->id.isNullId())
    return QvDbObjectId();
  node->setPicked(true);
  // Only a direct member of the container is picked; a path outside it marks but
  // reports nothing.
  return node->parent ? node->id : QvDbObjectId();
}

void EntitySnapEngine::selectInPickBox(QvGsBaseVectorizeView* view, const QvDbObjectId& layoutId, RECT box,
                                       QvDbSelectionSet& selection)
{
  if (!view)
    return;
  QvDbObjectId block;
  try {
    const QvSmartPtr<QvDbLayout> layout = QvDbLayout::cast(layoutId.openObjectOrThrow(kForRead).get());
    if (layout)
      block = layout->ownedBlockId();
  }
  catch (...) {
    return;
  }
  if (block.isNullId())
    return;
  PickBoxSelectionReactor reactor(block, selection);
  // The corners run from right to left: the view selects what crosses the box.
  if (box.left == box.right && box.top == box.bottom)
    box = RECT{box.left + 2, box.top - 2, box.left - 2, box.top + 2};
  else if (box.left < box.right)
    std::swap(box.left, box.right);
  const QvGePoint2d corners[] = {QvGePoint2d(box.left, box.top), QvGePoint2d(box.right, box.bottom)};
  view->selectAt(corners, 2, reactor, 1);
}

std::vector<QvSmartPtr<QvDbEntity>> EntitySnapEngine::entitiesInPickBox(QvGsBaseVectorizeView* view,
                                                                        const QvDbObjectId& layoutId, const RECT& box)
{
  QvDbDatabase* database = layoutId.databaseOf();
  if (!view || !database)
    return {};
  const QvSmartPtr<QvDbSelectionSet> selection = QvDbSelectionSetImpl::createObject(database);
  selectInPickBox(view, layoutId, box, *selection);
  std::vector<QvSmartPtr<QvDbEntity>> entities;
  for (const QvDbObjectId& id : selection->memberIds())
    if (QvSmartPtr<QvDbEntity> entity = QvDbEntity::cast(id.fetchObject(kForRead).get()))
      entities.push_back(std::move(entity));
  return entities;
}

int EntitySnapEngine::snapAt(QvGsBaseVectorizeView* view, const QvDbObjectId& layoutId, const RECT& box,
                             SnapState& state, HDC dc)
{
  const POINT c{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
  for (const QvSmartPtr<QvDbEntity>& entity : entitiesInPickBox(view, layoutId, box)) {
    if (snapToEntity(c, entity.get(), state)) {
      if (dc)
        drawMarker(dc);
      return 1;
    }
  }
  return 0;
}

int EntitySnapEngine::snapToEntity(POINT c, const QvDbEntity* entity, SnapState& state, int depth)
{
  if (const QvSmartPtr<QvDbLine> line = QvDbLine::cast(entity))
    return snapToSegment(c, line->startPoint(), line->endPoint(), state);
  if (isPolyline(entity) || QvDbBlockReference::cast(entity))
    return snapToPieces(c, entity, state, depth);
  if (const QvSmartPtr<QvDbCircle> circle = QvDbCircle::cast(entity))
    return snapToCircle(c, circle->center(), circle->radius(), state);
  if (const QvSmartPtr<QvDbArc> arc = QvDbArc::cast(entity)) {
    QvGePoint3d start;
    QvGePoint3d end;
    if (arc->startPointOut(start) != 0 || arc->endPointOut(end) != 0)
      return 0;
    return snapToArc(c, start, end, arc->center(), state);
  }
  return 0;
}

// Polylines give their straight pieces; block references every piece, nested ones
// exploded again up to the depth cap.
int EntitySnapEngine::snapToPieces(POINT c, const QvDbEntity* entity, SnapState& state, int depth)
{
  const bool reference = QvDbBlockReference::cast(entity) != nullptr;
  if (reference && depth >= kMaxBlockDepth)
    return 0;
  for (const QvSmartPtr<QvDbEntity>& part : explodedPieces(entity)) {
    if (!reference && !QvDbLine::cast(part.get()))
      continue;
    if (snapToEntity(c, part.get(), state, depth + 1))
      return 1;
  }
  return 0;
}

bool EntitySnapEngine::isNearSegment(POINT c, const QvGePoint3d& start, const QvGePoint3d& end) const
{
  const POINT s = window(start);
  const POINT e = window(end);
  const double dx = double(e.x) - s.x, dy = double(e.y) - s.y;
  const double length = std::hypot(dx, dy);
  const double offLine = length > 0 ? std::abs(dx * (double(c.y) - s.y) - dy * (double(c.x) - s.x)) / length
                                    : std::hypot(double(c.x) - s.x, double(c.y) - s.y);
  const POINT m{(s.x + e.x) / 2, (s.y + e.y) / 2};
  return offLine < 3.0 && std::hypot(double(c.x) - m.x, double(c.y) - m.y) <= length / 2;
}

int EntitySnapEngine::pickLine(QvGsBaseVectorizeView* view, const QvDbObjectId& layoutId, const RECT& box,
                               QvGePoint3d& start, QvGePoint3d& end, HDC dc)
{
  const POINT c{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
  auto tryLine = [&](const QvDbEntity* entity) {
    const QvSmartPtr<QvDbLine> line = QvDbLine::cast(entity);
    if (!line || !isNearSegment(c, line->startPoint(), line->endPoint()))
      return false;
    start = line->startPoint();
    end = line->endPoint();
    m_snappedKind = kSegment;
    m_snapped = Shape{window(start), window(end), {}, 0};
    if (dc)
      drawMarker(dc);
    return true;
  };
  for (const QvSmartPtr<QvDbEntity>& entity : entitiesInPickBox(view, layoutId, box)) {
    if (tryLine(entity.get()))
      return 1;
    // Polylines give their straight pieces, block references their lines one level deep.
    if (isPolyline(entity.get()) || QvDbBlockReference::cast(entity.get()))
      for (const QvSmartPtr<QvDbEntity>& part : explodedPieces(entity.get()))
        if (tryLine(part.get()))
          return 1;
  }
  return 0;
}

bool EntitySnapEngine::isNearArc(POINT c, const CircleTarget& curve, const QvGeVector3d& normal, double tolerance) const
{
  const QvGePoint3d q = m_toWorld(c.x, c.y);
  // The centre as its pixel shows it.
  const POINT p = window(curve.centre);
  const QvGePoint3d shown = m_toWorld(p.x, p.y);
  QvGeVector3d d = q - shown;
  d.applyMatrix(QvGeMatrix4x4::inverseFrameOfNormal(normal));
  const CPQVector u = CPQVector::fromAngle(curve.startAngle), v = CPQVector::fromAngle(curve.endAngle), w(d.x, d.y);
  const bool inSweep =
      std::abs(CPQVector::angleBetween(u, v) - (CPQVector::angleBetween(u, w) + CPQVector::angleBetween(w, v))) < 0.01;
  return inSweep && std::abs(shown.distance(q) - curve.radius) < tolerance;
}

int EntitySnapEngine::pickCircleOrArc(QvGsBaseVectorizeView* view, const QvDbObjectId& layoutId, const RECT& box,
                                      double tolerance, CircleTarget& target)
{
  const POINT c{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
  // Not a full turn: the sweep test then lets every direction pass.
  constexpr double kCircleEnd = 6.2831852;
  auto take = [&](const CircleTarget& curve, const QvGeVector3d& normal) {
    if (!isNearArc(c, curve, normal, tolerance))
      return false;
    target = curve;
    return true;
  };
  auto tryCircle = [&](const QvDbEntity* entity) {
    const QvSmartPtr<QvDbCircle> circle = QvDbCircle::cast(entity);
    return circle && take(CircleTarget{circle->center(), circle->radius(), 0.0, kCircleEnd}, circle->normal());
  };
  auto tryArc = [&](const QvDbEntity* entity) {
    const QvSmartPtr<QvDbArc> arc = QvDbArc::cast(entity);
    return arc && take(CircleTarget{arc->center(), arc->radius(), arc->startAngle(), arc->endAngle()}, arc->normal());
  };
  for (const QvSmartPtr<QvDbEntity>& entity : entitiesInPickBox(view, layoutId, box)) {
    if (tryCircle(entity.get()) || tryArc(entity.get()))
      return 1;
    if (QvDbPolyline::cast(entity.get())) {
      for (const QvSmartPtr<QvDbEntity>& part : explodedPieces(entity.get()))
        if (tryArc(part.get()))
          return 1;
    } else if (QvDbBlockReference::cast(entity.get())) {
      const std::vector<QvSmartPtr<QvDbEntity>> parts = explodedPieces(entity.get());
      for (const QvSmartPtr<QvDbEntity>& part : parts)
        if (tryArc(part.get()))
          return 1;
      for (const QvSmartPtr<QvDbEntity>& part : parts)
        if (tryCircle(part.get()))
          return 1;
    }
  }
  return 0;
}

int EntitySnapEngine::snapToSegment(POINT c, const QvGePoint3d& start, const QvGePoint3d& end, SnapState& state)
{
  const POINT s = window(start);
  const POINT e = window(end);
  const POINT m{(s.x + e.x) / 2, (s.y + e.y) / 2};
  if (withinSnapDistance(c, s))
    state = SnapState{0, start, s, state.tolerance};
  else if (withinSnapDistance(c, e))
    state = SnapState{0, end, e, state.tolerance};
  else if (withinSnapDistance(c, m))
    state = SnapState{2, QvGePoint3d((start.x + end.x) / 2, (start.y + end.y) / 2, (start.z + end.z) / 2), m,
                      state.tolerance};
  else
    return 0;
  m_snappedKind = kSegment;
  m_snapped = Shape{s, e, {}, 0};
  return 1;
}

int EntitySnapEngine::snapToCircle(POINT c, const QvGePoint3d& centre, double radius, SnapState& state)
{
  const POINT p = window(centre);
  const QvGePoint3d q = m_toWorld(c.x, c.y);
  if (!withinSnapDistance(c, p) && !(std::fabs(q.distance(centre) - radius) <= state.tolerance))
    return 0;
  state = SnapState{1, centre, p, state.tolerance};
  m_snappedKind = kCircle;
  m_snapped = Shape{{}, {}, p, pixelRadius(radius, state.tolerance)};
  return 1;
}

int EntitySnapEngine::snapToArc(POINT c, const QvGePoint3d& start, const QvGePoint3d& end, const QvGePoint3d& centre,
                                SnapState& state)
{
  const double radius = start.distance(centre);
  const Shape shape{window(start), window(end), window(centre), pixelRadius(radius, state.tolerance)};
  const QvGePoint3d q = m_toWorld(c.x, c.y);
  // The whole circle of the arc counts, inside its sweep or not.
  if (withinSnapDistance(c, shape.start))
    state = SnapState{0, start, shape.start, state.tolerance};
  else if (withinSnapDistance(c, shape.end))
    state = SnapState{0, end, shape.end, state.tolerance};
  else if (withinSnapDistance(c, shape.centre) || std::fabs(q.distance(centre) - radius) <= state.tolerance)
    state = SnapState{1, centre, shape.centre, state.tolerance};
  else
    return 0;
  m_snappedKind = kArc;
  m_snapped = shape;
  return 1;
}

// A dotted red pen in exclusive-or mode: drawing a shape twice restores the pixels. The
// circle and the arc are polylines of short chords, the arc counter-clockwise on screen.
void EntitySnapEngine::drawShape(HDC dc, int kind, const Shape& shape)
{
  if (kind == kNone)
    return;
  const ScopedPen pen(dc, int(PS_DOT), 0, RGB(255, 0, 0), R2_XORPEN);
  std::vector<POINT> points;
  if (kind == kSegment) {
    points = {shape.start, shape.end};
  } else {
    const double cx = shape.centre.x;
    const double cy = shape.centre.y;
    double from = 0.0;
    double sweep = 2.0 * std::numbers::pi;
    if (kind == kArc) {
      // Window y runs down: counter-clockwise on screen is a growing angle of -y.
      from = std::atan2(cy - shape.start.y, shape.start.x - cx);
      sweep = std::atan2(cy - shape.end.y, shape.end.x - cx) - from;
      if (sweep <= 0.0)
        sweep += 2.0 * std::numbers::pi;
    }
    constexpr int kChords = 64;
    for (int i = 0; i <= kChords; ++i) {
      const double angle = from + sweep * i / kChords;
      points.push_back(POINT{int(std::lround(cx + shape.radius * std::cos(angle))),
                             int(std::lround(cy - shape.radius * std::sin(angle)))});
    }
  }
  Polyline(dc, points.data(), int(points.size()));
}

void EntitySnapEngine::clearMarker(HDC dc) const
{
  drawShape(dc, m_markerKind, m_drawn);
}

void EntitySnapEngine::drawMarker(HDC dc)
{
  clearMarker(dc);
  drawShape(dc, m_snappedKind, m_snapped);
  m_drawn = m_snapped;
  m_markerKind = m_snappedKind;
}
