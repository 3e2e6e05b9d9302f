#include "solids/render/QvAcisLoopTriangulation.h"

#include "geometry/QvGeTess.h"
#include "runtime/QvError.h"

namespace {

// Appends the triangle unless two corners coincide, and gives its index to the edge of
// each side, made when missing (with both direction marks when asked).
void addTriangle(wrParamVertex* a, wrParamVertex* b, wrParamVertex* c, std::vector<wrParamLoop>& triangles,
                 RecordPool<wrParamEdge>& edgePool, bool markNewEdges)
{
  if (!distinctParamVertices(*a, *b) || !distinctParamVertices(*b, *c) || !distinctParamVertices(*c, *a))
    return;
  wrParamLoop& triangle = triangles.emplace_back();
  triangle.vertices = {a, b, c};
  const auto index = std::int32_t(triangles.size() - 1);
  const std::pair<wrParamVertex*, wrParamVertex*> sides[3] = {{a, b}, {b, c}, {c, a}};
  for (const auto& [from, to] : sides) {
    wrParamEdge* edge = nullptr;
    if (!from->edgeTo(to, edge)) {
      edge = edgePool.allocate(from, to, 2);
      if (markNewEdges)
        edge->forwardMark = edge->backwardMark = 1;
    }
    edge->addTriangle(index);
  }
}

// Tessellates rings of vertices, the first the outer boundary and the others holes in
// it, and fans every polygon the tessellator returns into triangles.
void tessellateRings(const std::vector<const std::vector<wrParamVertex*>*>& rings, std::vector<wrParamLoop>& triangles,
                     RecordPool<wrParamEdge>& edgePool, bool markNewEdges)
{
  std::size_t total = 0;
  for (const auto* ring : rings)
    total += ring->size() + 1;
  std::vector<wrParamVertex*> flat;
  std::vector<QvGePoint2d> points;
  flat.reserve(total);
  points.reserve(total);
  for (const auto* ring : rings)
    for (wrParamVertex* vertex : *ring) {
      flat.push_back(vertex);
      points.push_back(vertex->uv);
    }
  QvSmartPtr<QvGeTess::Contour> first;
  QvGeTess::Contour* last = nullptr;
  std::uint32_t position = 0;
  for (const auto* ring : rings) {
    QvSmartPtr<QvGeTess::Contour> contour = QvGeTess::Contour::create(points.data(), std::uint32_t(points.size()));
    for (std::size_t k = 0; k < ring->size(); ++k)
      contour->addVertex(position++, 0);
    if (last)
      last->setNext(contour.get());
    else
      first = contour;
    last = contour.get();
  }
  const auto vertexAt = [&](std::uint32_t index) {
    if (index >= flat.size())
      throw QvError_InvalidIndex();
    return flat[index];
  };
  const QvSmartPtr<QvGeTess::Contour> result = tessellateContours(first.get(), 0);
  for (const QvGeTess::Contour* polygon = result.get(); polygon; polygon = polygon->next()) {
    const QvGeTess::Vertex* head = polygon->head();
    if (!head)
      continue;
    for (const QvGeTess::Vertex* v = head->next; v->next != head && v != head; v = v->next)
      addTriangle(vertexAt(head->index), vertexAt(v->index), vertexAt(v->next->index), triangles, edgePool,
                  markNewEdges);
  }
}

} // namespace

void triangulateLoops(const std::vector<wrParamLoop>& loops, std::vector<wrParamLoop>& triangles,
                      RecordPool<wrParamEdge>& edgePool)
{
  std::vector<const std::vector<wrParamVertex*>*> rings;
  for (const wrParamLoop& loop : loops)
    if (loop.kind == wrParamLoop::kClockwise) {
      if (!loop.vertices.empty())
        rings.push_back(&loop.vertices);
      break;
    }
  for (const wrParamLoop& loop : loops)
    if (loop.kind == wrParamLoop::kCounterClockwise && !loop.vertices.empty())
      rings.push_back(&loop.vertices);
  if (rings.empty())
    throw QvError_InvalidIndex();
  tessellateRings(rings, triangles, edgePool, false);
}

void wrParamLoop::triangulate(std::vector<wrParamLoop>& triangles, RecordPool<wrParamEdge>& edgePool,
                              const std::vector<const wrParamLoop*>& holes) const
{
  if (vertices.empty())
    return;
  std::vector<const std::vector<wrParamVertex*>*> rings = {&vertices};
  for (const wrParamLoop* hole : holes)
    if (!hole->vertices.empty())
      rings.push_back(&hole->vertices);
  tessellateRings(rings, triangles, edgePool, true);
}
