// The operations on one vertex of a face's triangulation in its parameter plane: its
// edges ordered by the direction they leave in, its seam links, its point on the
// surface, and its release back to the pool.
#include "solids/render/QvAcisFaceQueries.h"
#include "solids/render/QvAcisMeshRecords.h"

#include "runtime/QvError.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

wrParamEdge* checkedAt(const std::vector<wrParamEdge*>& edges, std::int32_t i)
{
  if (i < 0 || std::size_t(i) >= edges.size())
    throw QvError(eInvalidIndex);
  return edges[std::size_t(i)];
}

bool anyEndsAt(const std::vector<wrParamEdge*>& edges, const wrParamVertex* p)
{
  return std::any_of(edges.begin(), edges.end(), [p](const wrParamEdge* e) { return e->hasEnd(p); });
}

} // namespace

wrParamEdge* wrParamVertex::edgeAt(std::int32_t i) const
{
  return checkedAt(edges, i);
}

bool wrParamVertex::hasEdgeTo(const wrParamVertex* p) const
{
  return anyEndsAt(edges, p);
}

bool wrParamVertex::edgeTo(const wrParamVertex* p, wrParamEdge*& edge) const
{
  const auto found = std::find_if(edges.begin(), edges.end(), [p](const wrParamEdge* e) { return e->hasEnd(p); });
  edge = found == edges.end() ? nullptr : *found;
  return edge != nullptr;
}

bool wrParamVertex::removeEdgeTo(const wrParamVertex* p)
{
  wrParamEdge* edge = nullptr;
  return edgeTo(p, edge) && removeEdge(edge);
}

bool wrParamVertex::removeEdge(const wrParamEdge* edge)
{
  const auto found = std::find(edges.begin(), edges.end(), edge);
  if (found == edges.end())
    return false;
  edges.erase(found);
  return true;
}

void wrParamVertex::insertEdgeSorted(wrParamEdge* edge)
{
  const double angle = edge->angleFrom(this);
  const auto place =
      std::find_if(edges.begin(), edges.end(), [&](const wrParamEdge* e) { return e->angleFrom(this) > angle; });
  edges.insert(place, edge);
}

wrParamEdge* wrParamVertex::insertEdgeUnique(wrParamEdge* edge)
{
  const double angle = edge->angleFrom(this);
  // Directions are compared round the circle: one just below 2 pi leaves as one just
  // above 0 does.
  const auto found = std::find_if(edges.begin(), edges.end(), [&](const wrParamEdge* e) {
    const double apart = std::fabs(e->angleFrom(this) - angle);
    return std::min(apart, 2.0 * std::numbers::pi - apart) <= 1e-10;
  });
  if (found != edges.end())
    return *found;
  insertEdgeSorted(edge);
  return nullptr;
}

wrParamEdge* wrParamVertex::previousEdge(const wrParamEdge* edge) const
{
  const auto found = std::find(edges.begin(), edges.end(), edge);
  if (found == edges.end())
    return nullptr;
  return found == edges.begin() ? edges.back() : *(found - 1);
}

wrParamEdge* wrParamVertex::linkAt(std::int32_t i) const
{
  return checkedAt(links, i);
}

bool wrParamVertex::hasLinkTo(const wrParamVertex* p) const
{
  return anyEndsAt(links, p);
}

void wrParamVertex::takeLinks(wrParamVertex* n)
{
  for (wrParamEdge* link : n->links) {
    wrParamVertex* other = link->otherEnd(n);
    if (hasLinkTo(other))
      continue;
    link->set(other, this, link->origin);
    addLink(link);
  }
  n->clearLinks();
}

bool wrParamVertex::findSeamTwin(const wrParamVertex* b, wrParamEdge*& twinEdge, wrParamEdge*& twinLink) const
{
  if (!hasEdgeTo(b))
    return false;
  for (const wrParamEdge* link : links) {
    const wrParamVertex* x = link->otherEnd(this);
    if (x == b)
      continue;
    for (wrParamEdge* bLink : b->links) {
      const wrParamVertex* y = bLink->otherEnd(b);
      if (y == this)
        continue;
      if (x->edgeTo(y, twinEdge)) {
        twinLink = bLink;
        return true;
      }
    }
  }
  return false;
}

bool wrParamVertex::findLinkedPair(const wrParamEdge* link, wrParamEdge*& edge, wrParamEdge*& twin, wrParamVertex*& w,
                                   wrParamVertex*& p, wrParamVertex*& q) const
{
  wrParamVertex* other = link->otherEnd(this);
  for (wrParamEdge* e1 : edges) {
    wrParamVertex* p1 = e1->otherEnd(this);
    for (wrParamEdge* e2 : other->edges) {
      wrParamVertex* q2 = e2->otherEnd(other);
      if (e1 != e2 && q2->hasLinkTo(p1)) {
        edge = e1;
        twin = e2;
        w = other;
        p = p1;
        q = q2;
        return true;
      }
    }
  }
  return false;
}

const QvGePoint3d& wrParamVertex::point3d(const QvGeSurface& surface, std::vector<QvGePoint3d>& points)
{
  if (index == -1) {
    points.push_back(surfacePointAt(surface, uv));
    index = std::int32_t(points.size() - 1);
  }
  if (index < 0 || std::size_t(index) >= points.size())
    throw QvError(eInvalidIndex);
  return points[std::size_t(index)];
}

bool wrParamVertex::sameAs3d(wrParamVertex& other, const QvGeSurface& surface, std::vector<QvGePoint3d>& points,
                             const QvGeTolerance& tolerance)
{
  if (coincides(other, tolerance))
    return true;
  const QvGePoint3d mine = point3d(surface, points);
  return mine.coincides(other.point3d(surface, points), tolerance);
}

template <> void RecordPool<wrParamVertex>::release(wrParamVertex* vertex)
{
  vertex->edges.clear();
  vertex->setReleased();
}
