#include "solids/render/QvAcisGridRows.h"

#include "runtime/QvError.h"
#include "solids/render/QvAcisFaceQueries.h"

#include <cmath>

namespace {

// How often one stroke end may move on along overlapping edges; a ring of overlaps
// that never settles ends as a degenerate edge.
constexpr int kMaxOverlapSteps = 10000;

double keyOf(const QvGePoint2d& point, int direction)
{
  return direction == 0 ? point.x : point.y;
}

// The boundary edge leaving vertex number index, counted over all the loops.
wrParamEdge* boundaryEdgeAt(const std::vector<wrParamLoop>& loops, std::int32_t index)
{
  if (index < 0)
    throw QvError(eInvalidIndex);
  std::size_t rest = std::size_t(index);
  for (const wrParamLoop& loop : loops) {
    const std::size_t count = loop.vertices.size();
    if (rest < count) {
      wrParamEdge* edge = nullptr;
      loop.vertices[rest]->edgeTo(loop.vertices[(rest + 1) % count], edge);
      return edge;
    }
    rest -= count;
  }
  throw QvError(eInvalidIndex);
}

} // namespace

void wrGridRows::addSegments(const HatchSegments& segments, int direction)
{
  if (segments.isEmpty())
    return;
  const std::int32_t count = std::int32_t(segments.length());
  m_vertexPool.reserveNext(2 * count);
  m_edgePool.reserveNext(count);
  double key = keyOf(segments[0].start, direction);
  std::size_t row = 1;
  for (const HatchSegment& segment : segments) {
    const double at = keyOf(segment.start, direction);
    if (std::fabs(at - key) > 1e-10) {
      key = at;
      ++row;
    }
    if (m_rows.size() < row)
      m_rows.emplace_back();
    wrParamVertex* start = m_vertexPool.allocate();
    start->uv = segment.start;
    wrParamVertex* end = m_vertexPool.allocate();
    end->uv = segment.end;
    m_rows.back().push_back(m_edgePool.allocate(start, end, 0));
  }
}

void wrGridPairs::add(wrParamVertex* vertex, wrParamEdge* boundaryEdge)
{
  m_vertices.push_back(vertex);
  m_boundaryEdges.push_back(boundaryEdge);
}

void wrGridPairs::fillFromRows(const std::vector<wrParamLoop>& loops, const wrGridRows& rows,
                               const std::vector<wrStrokeEnds>& ends)
{
  std::size_t item = 0;
  for (const std::vector<wrParamEdge*>& row : rows.rows())
    for (wrParamEdge* edge : row) {
      if (item >= ends.size())
        throw QvError(eInvalidIndex);
      const wrStrokeEnds& at = ends[item++];
      add(edge->from, boundaryEdgeAt(loops, at.start));
      add(edge->to, boundaryEdgeAt(loops, at.end));
    }
}

void wrGridPairs::mergeEnds(const std::vector<wrParamLoop>& loops, double tolerance)
{
  for (std::size_t i = 0; i < m_vertices.size(); ++i) {
    wrParamVertex* c = m_vertices[i];
    const wrParamEdge* boundary = m_boundaryEdges[i];
    if (!boundary || c->isReleased())
      continue;
    mergeEnd(loops, c, *boundary, tolerance);
  }
}

void wrGridPairs::mergeEnd(const std::vector<wrParamLoop>& loops, wrParamVertex* c, const wrParamEdge& boundary,
                           double tolerance)
{
  wrParamVertex* o = boundary.from;
  wrParamVertex* far = boundary.to;
  if (!((boundary.from->uv - c->uv).norm() < (boundary.to->uv - c->uv).norm()))
    std::swap(o, far);
  if (c->edgeCount() == 1) {
    // A join to the nearer end that would cross the face's loops goes to the farther.
    const wrParamVertex* w = c->edges[0]->otherEnd(c);
    if (loopsCrossSegment(loops, *w, *o, tolerance) && !loopsCrossSegment(loops, *w, *far, tolerance))
      o = far;
  }
  while (!c->edges.empty()) {
    wrParamEdge* e = c->edges.front();
    if (e->hasEnd(o)) {
      c->removeEdge(e);
      o->removeEdge(e);
      e->removed = 1;
      continue;
    }
    wrParamVertex* w = e->otherEnd(c);
    if (!distinctParamVertices(*w, *o)) {
      // The stroke end lies on the boundary vertex: the edge would have no length.
      detach(e, w, c);
      c->removeEdge(e);
      e->removed = 1;
      continue;
    }
    e->moveEnd(c, o);
    c->removeEdge(e);
    placeAt(e, o);
  }
  m_vertexPool.release(c);
}

void wrGridPairs::placeAt(wrParamEdge* e, wrParamVertex* o)
{
  wrParamVertex* u = e->otherEnd(o);
  if (o->hasEdgeTo(u)) {
    u->removeEdge(e);
    e->removed = 1;
    return;
  }
  if (wrParamEdge* overlap = o->insertEdgeUnique(e))
    dropOverlap(e, o, overlap);
}

void wrGridPairs::dropOverlap(wrParamEdge* e, wrParamVertex* o, wrParamEdge* d)
{
  // e and d leave o in one direction: e moves on to d's far end while that is not
  // where e ends.
  for (int step = 0; step < kMaxOverlapSteps; ++step) {
    wrParamVertex* x = d->otherEnd(o);
    wrParamVertex* y = e->otherEnd(o);
    if (!distinctParamVertices(*x, *y)) {
      detach(e, y, x);
      detach(e, o, nullptr);
      e->removed = 1;
      return;
    }
    e->moveEnd(o, x);
    o->removeEdge(e);
    o = x;
    wrParamVertex* far = e->otherEnd(o);
    if (o->hasEdgeTo(far)) {
      far->removeEdge(e);
      e->removed = 1;
      return;
    }
    wrParamEdge* next = o->insertEdgeUnique(e);
    if (!next)
      return;
    if (next != d) {
      d = next;
      continue;
    }
    break;
  }
  // No length of its own left.
  detach(e, e->from, e->to);
  detach(e, e->to, nullptr);
  e->removed = 1;
}

void wrGridPairs::detach(wrParamEdge* e, wrParamVertex* vertex, wrParamVertex* linksTo)
{
  vertex->removeEdge(e);
  if (!vertex->edges.empty())
    return;
  if (linksTo)
    linksTo->takeLinks(vertex);
  m_vertexPool.release(vertex);
}
