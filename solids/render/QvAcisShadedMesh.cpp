#include "solids/render/QvAcisShadedMesh.h"

#include "geometry/QvGeSurface.h"
#include "graphics/gi/QvGiCommonDraw.h"
#include "runtime/QvError.h"
#include "solids/brep/QvBrEntity.h"
#include "solids/brep/QvBrTraverser.h"
#include "solids/render/QvAcisBoundaryMesh.h"
#include "solids/render/QvAcisFaceGridLines.h"
#include "solids/render/QvAcisFaceLoops.h"
#include "solids/render/QvAcisFaceQueries.h"
#include "solids/render/QvAcisGridRows.h"
#include "solids/render/QvAcisLoopConditioning.h"
#include "solids/render/QvAcisLoopTriangulation.h"
#include "solids/render/QvAcisSeamSplitting.h"
#include "solids/render/QvAcisSurfaceAdaptor.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <new>
#include <optional>

namespace {

// Loops of less area than this, twice over, have none.
constexpr double kLoopAreaTolerance = 1e-7;
// Grid line ends this close to the boundary merge into it.
constexpr double kGridEndTolerance = 1e-8;

// Twice the loop's signed area in the parameter plane.
double doubleArea(const wrParamLoop& triangle)
{
  double area = 0.0;
  const std::size_t n = triangle.vertices.size();
  for (std::size_t k = 0; k < n; ++k) {
    const QvGePoint2d& a = triangle.vertices[k]->uv;
    const QvGePoint2d& b = triangle.vertices[(k + 1) % n]->uv;
    if (k + 1 == n && a.coincides(b))
      break;
    area += a.x * b.y - a.y * b.x;
  }
  return area;
}

// Whether the point lies inside the loop's polygon in the parameter plane (an odd
// number of its sides cross the line from the point towards +u). The loop's box, made
// once by the caller, turns most points away without a walk of its sides.
bool encloses(const wrParamLoop& loop, const wrParamBox& box, const QvGePoint2d& point)
{
  if (point.x < box.uMin || point.x > box.uMax || point.y < box.vMin || point.y > box.vMax)
    return false;
  bool inside = false;
  const std::size_t n = loop.vertices.size();
  for (std::size_t k = 0; k < n; ++k) {
    const QvGePoint2d& a = loop.vertices[k]->uv;
    const QvGePoint2d& b = loop.vertices[(k + 1) % n]->uv;
    if ((a.y > point.y) != (b.y > point.y) && point.x < a.x + (point.y - a.y) * (b.x - a.x) / (b.y - a.y))
      inside = !inside;
  }
  return inside;
}

// The constant value of each row: u of the lines of constant u (direction 0), v of the
// others.
std::vector<double> rowValues(const wrGridRows& rows, int direction)
{
  std::vector<double> values;
  values.reserve(rows.rows().size());
  for (const std::vector<wrParamEdge*>& row : rows.rows()) {
    if (row.empty())
      throw QvError(eInvalidIndex);
    values.push_back(direction == 0 ? row.front()->from->uv.x : row.front()->from->uv.y);
  }
  return values;
}

// The crossing lies at a stroke's end: a node the other direction's row was split at
// there hands its edges to the end, which merges into the boundary with them.
void crossAtEnd(wrParamVertex*& node, wrParamVertex* end, RecordPool<wrParamVertex>& vertexPool)
{
  if (node && node != end) {
    while (!node->edges.empty()) {
      wrParamEdge* e = node->edges.front();
      node->removeEdge(e);
      if (e->hasEnd(end)) {
        end->removeEdge(e);
        e->removed = 1;
        continue;
      }
      e->moveEnd(node, end);
      end->insertEdgeSorted(e);
    }
    vertexPool.release(node);
  }
  node = end;
}

// Splits each edge of the rows of one direction where the lines of the other cross it:
// the crossing of row i of u and row j of v is node (i, j), made on first need.
void crossRows(wrGridNodes& nodes, const wrGridRows& rows, int direction, const std::vector<double>& crossing,
               RecordPool<wrParamEdge>& edgePool, RecordPool<wrParamVertex>& vertexPool)
{
  const auto along = [direction](const wrParamVertex* v) { return direction == 0 ? v->uv.y : v->uv.x; };
  for (std::size_t r = 0; r < rows.rows().size(); ++r)
    for (wrParamEdge* edge : rows.rows()[r]) {
      wrParamVertex* low = along(edge->from) <= along(edge->to) ? edge->from : edge->to;
      wrParamVertex* high = edge->otherEnd(low);
      const double at = direction == 0 ? low->uv.x : low->uv.y;
      wrParamEdge* piece = edge;
      // A crossing this close to an end of the stroke is that end: the ends merge into
      // the boundary, and a node beside one would leave a sliver and a seam between
      // the face and its neighbours.
      auto c = std::lower_bound(crossing.begin(), crossing.end(), along(low) - kGridEndTolerance);
      for (; c != crossing.end() && piece; ++c) {
        const std::size_t k = std::size_t(c - crossing.begin());
        wrParamVertex*& node = direction == 0 ? nodes[r][k] : nodes[k][r];
        if (std::fabs(*c - along(low)) <= kGridEndTolerance) {
          crossAtEnd(node, low, vertexPool);
          continue;
        }
        if (*c >= along(high) - kGridEndTolerance) {
          if (*c <= along(high) + kGridEndTolerance)
            crossAtEnd(node, high, vertexPool);
          break;
        }
        if (!node) {
          node = vertexPool.allocate();
          node->uv = direction == 0 ? QvGePoint2d(at, *c) : QvGePoint2d(*c, at);
        }
        piece->splitAt(node, edgePool);
        // The part beyond the node is split further.
        node->edgeTo(high, piece);
      }
    }
}

// A step bounds the face when it is shorter than the face's box along it; a longer one
// leaves no grid line inside.
bool stepsBoundFace(wrSurface& adaptor, const wrParamBox& box)
{
  const auto bounds = [](double step, double width) { return std::fabs(step) > 1e-10 && std::fabs(step) < width; };
  return bounds(adaptor.maxStepU(false), box.uMax - box.uMin) || bounds(adaptor.maxStepV(false), box.vMax - box.vMin);
}

std::int32_t heldHint(std::int64_t count)
{
  return std::int32_t(std::clamp<std::int64_t>(count, 0, kMaxGridNodes));
}

} // namespace

bool sameTessellation(const QvModelerTessellationParams& a, const QvModelerTessellationParams& b)
{
  return a.limit == b.limit && a.maxFacetEdgeLength == b.maxFacetEdgeLength && a.normalTolerance == b.normalTolerance &&
         a.reserved1 == b.reserved1 && a.reserved2 == b.reserved2 && a.pointsPerEdge == b.pointsPerEdge &&
         a.nurbSurfaceParam == b.nurbSurfaceParam;
}

wrRenderBrep::wrRenderBrep(const QvModelerTessellationParams& params, std::unique_ptr<MeshCache>* cacheSlot)
    : m_params(params)
    , m_cacheSlot(cacheSlot)
{
}

bool wrRenderBrep::reuseCache(QvGiWorldDraw* worldDraw)
{
  if (!m_cacheSlot || !*m_cacheSlot)
    return false;
  MeshCache& cache = **m_cacheSlot;
  // A cache that holds no part stands for a body that did not mesh: it is not meshed
  // again until the parameters change (the modeler drops the cache with the body).
  if (sameTessellation(cache.params, m_params)) {
    if (worldDraw)
      cache.draw(*worldDraw);
    return true;
  }
  m_cacheSlot->reset();
  return false;
}

void wrRenderBrep::meshBody(const QvBrBrep& brep, QvGiWorldDraw* worldDraw)
{
  try {
    if (reuseCache(worldDraw) || brep.isNull())
      return;
    std::unique_ptr<MeshCache> cache = m_cacheSlot ? std::make_unique<MeshCache>() : nullptr;
    std::optional<ModelTransformScope> placed;
    if (worldDraw)
      placed.emplace(brep, worldDraw->geometryInterface());
    wrFaceTable faces;
    faces.build(brep, &m_params);
    std::vector<QvGePoint3d> points;
    wrBoundaryMesh boundary(points);
    if (!faces.isEmpty() && boundary.build(brep, faces, m_params)) {
      QvBrBrepComplexTraverser complexes;
      if (complexes.setBrep(brep) == kBrOk)
        for (; !complexes.done(); complexes.next()) {
          QvBrComplexShellTraverser shells;
          if (shells.setComplex(complexes.getComplex()) != kBrOk)
            continue;
          for (; !shells.done(); shells.next()) {
            QvBrShellFaceTraverser shellFaces;
            if (shellFaces.setShell(shells.getShell()) != kBrOk)
              continue;
            for (; !shellFaces.done(); shellFaces.next()) {
              const QvBrFace face = shellFaces.getFace();
              wrFaceEntry* entry = faces.find(face);
              if (!entry)
                continue;
              // A face that cannot be meshed is left out; the others draw.
              try {
                RecordPool<wrParamEdge> edgePool(-1, 10);
                RecordPool<wrParamVertex> vertexPool(-1, 10);
                FaceLoops loops(*entry->surface, points, &edgePool, vertexPool);
                if (prepareFace(loops, face, boundary, edgePool, vertexPool) && !loops.loops.empty())
                  meshFace(loops, face, *entry->surface, edgePool, vertexPool, worldDraw, cache.get());
              } catch (const QvError&) {
              } catch (const std::bad_alloc&) {
              }
            }
          }
        }
    }
    if (cache) {
      cache->params = m_params;
      QvGeMatrix4x4 transformation;
      if (brep.getTransformation(transformation))
        cache->transformBy(transformation);
      *m_cacheSlot = std::move(cache);
    }
  } catch (const QvError&) {
    // What was drawn stays; a cache is kept only from a complete walk.
  } catch (const std::bad_alloc&) {
  }
}

void wrRenderBrep::meshFace(FaceLoops& loops, const QvBrFace& face, wrSurface& adaptor,
                            RecordPool<wrParamEdge>& edgePool, RecordPool<wrParamVertex>& vertexPool,
                            QvGiWorldDraw* worldDraw, MeshCache* cache)
{
  loops.subdivideLoops(adaptor, true);
  std::vector<wrParamLoop> triangles;
  if (dynamic_cast<wrPlane*>(&adaptor) && !stepsBoundFace(adaptor, loops.paramBox())) {
    triangulateLoops(loops.loops, triangles, edgePool);
  } else {
    wrGridRows uRows(edgePool, vertexPool);
    wrGridRows vRows(edgePool, vertexPool);
    wrGridPairs pairs(edgePool, vertexPool);
    wrGridLineRequest request{loops, uRows, vRows, pairs};
    adaptor.buildGridLines(request);
    wrGridNodes nodes;
    buildGridNodes(nodes, uRows, vRows, pairs, edgePool, vertexPool, loops);
    loops.markOuterSides();
    traceCells(nodes, loops, triangles, edgePool);
    linkSplitEdgeTriangles(triangles);
  }
  emitFaceMesh(worldDraw, triangles, face, adaptor, *loops.points, cache);
}

bool wrRenderBrep::prepareFace(FaceLoops& loops, const QvBrFace& face, const wrBoundaryMesh& boundary,
                               RecordPool<wrParamEdge>& edgePool, RecordPool<wrParamVertex>& vertexPool)
{
  wrSurface& adaptor = *loops.adaptor;
  const bool reversed = adaptorNormalsReversed(adaptor);
  if (!loops.buildFromBoundary(face, boundary))
    return false;
  prepareFaceLoops(loops, reversed);
  loops.closeLoops();
  auto* plane = dynamic_cast<wrPlane*>(&adaptor);
  const auto orient = [&](wrSeamSplitter* seams) {
    if (plane) {
      if (planarLoopsReversed(loops))
        plane->loopsFlipped = true;
    } else if (reversed) {
      if (seams)
        seams->reverseSides();
      loops.flipLoopKinds();
    }
  };
  const QvGeSurface& surface = adaptor.geSurface();
  if (!surface.wrapsAlongU() && !surface.wrapsAlongV()) {
    if (loops.dropDegenerateLoops(kLoopAreaTolerance))
      return true;
    orient(nullptr);
    loops.makeBoundaryEdges();
    loops.mergeCoincidentVertices();
    return !loops.dropDegenerateLoops(kLoopAreaTolerance);
  }
  wrSeamSplitter seams(adaptor, *loops.points, &edgePool, vertexPool);
  seams.cutLoops(loops);
  orient(&seams);
  seams.normaliseSides();
  if (!seams.addCorners(loops))
    return false;
  seams.normaliseSides();
  loops.makeBoundaryEdges();
  if (!seams.rebuildLoops(loops, true))
    return false;
  loops.mergeCoincidentVertices();
  return !loops.dropDegenerateLoops(kLoopAreaTolerance);
}

bool planarLoopsReversed(FaceLoops& loops)
{
  const wrParamLoop* largest = nullptr;
  double largestArea = 0.0;
  for (const wrParamLoop& loop : loops.loops) {
    const wrParamBox box = wrParamBox::fromLoop(loop);
    const double area = (box.uMax - box.uMin) * (box.vMax - box.vMin);
    if (!largest || area > largestArea) {
      largest = &loop;
      largestArea = area;
    }
  }
  if (!largest || (largest->kind & wrSeamSplitter::kHoleBit) != 0)
    return false;
  loops.flipLoopKinds();
  return true;
}

void buildGridNodes(wrGridNodes& nodes, const wrGridRows& uRows, const wrGridRows& vRows, wrGridPairs& pairs,
                    RecordPool<wrParamEdge>& edgePool, RecordPool<wrParamVertex>& vertexPool, FaceLoops& loops)
{
  const auto uCount = std::int64_t(uRows.rows().size());
  const auto vCount = std::int64_t(vRows.rows().size());
  if (uCount * vCount > kMaxGridNodes)
    throw QvError(eInvalidInput);
  vertexPool.reserveNext(heldHint(uCount * vCount));
  edgePool.reserveNext(heldHint(uCount > 0 ? (vCount + 1) * (uCount - 1) : vCount - 1));
  nodes.assign(std::size_t(uCount), std::vector<wrParamVertex*>(std::size_t(vCount), nullptr));
  crossRows(nodes, uRows, 0, rowValues(vRows, 1), edgePool, vertexPool);
  crossRows(nodes, vRows, 1, rowValues(uRows, 0), edgePool, vertexPool);
  pairs.mergeEnds(loops.loops, kGridEndTolerance);
}

void traceCells(const wrGridNodes& nodes, FaceLoops& loops, std::vector<wrParamLoop>& triangles,
                RecordPool<wrParamEdge>& edgePool)
{
  std::vector<wrParamLoop> cells;
  for (const std::vector<wrParamVertex*>& row : nodes)
    for (wrParamVertex* node : row)
      if (node && !node->isReleased())
        traceCellsFrom(node, cells);
  // A loop that no grid line reaches and that lies inside another loop is a hole wholly
  // inside one cell: walked on its own it would be filled, so it is triangulated with
  // the smallest cell holding it instead.
  const auto boxOf = [](const wrParamLoop& loop) {
    return loop.vertices.empty() ? wrParamBox{} : wrParamBox::fromLoop(loop);
  };
  std::vector<wrParamBox> loopBoxes;
  loopBoxes.reserve(loops.loops.size());
  std::ranges::transform(loops.loops, std::back_inserter(loopBoxes), boxOf);
  std::vector<const wrParamLoop*> loneHoles;
  for (const wrParamLoop& loop : loops.loops) {
    const bool reached = std::ranges::any_of(loop.vertices, [](const wrParamVertex* v) { return v->edgeCount() > 2; });
    std::size_t holders = 0;
    if (!reached && !loop.vertices.empty())
      for (std::size_t k = 0; k < loops.loops.size(); ++k)
        holders += &loops.loops[k] != &loop && encloses(loops.loops[k], loopBoxes[k], loop.vertices.front()->uv);
    if (holders % 2 == 1) {
      loneHoles.push_back(&loop);
      continue;
    }
    for (wrParamVertex* vertex : loop.vertices)
      traceCellsFrom(vertex, cells);
  }
  std::vector<std::vector<const wrParamLoop*>> holes(cells.size());
  std::vector<wrParamBox> cellBoxes;
  if (!loneHoles.empty()) {
    cellBoxes.reserve(cells.size());
    std::ranges::transform(cells, std::back_inserter(cellBoxes), boxOf);
  }
  for (const wrParamLoop* hole : loneHoles) {
    std::optional<std::size_t> holder;
    for (std::size_t k = 0; k < cells.size(); ++k)
      if (encloses(cells[k], cellBoxes[k], hole->vertices.front()->uv) &&
          (!holder || std::fabs(doubleArea(cells[k])) < std::fabs(doubleArea(cells[*holder]))))
        holder = k;
    if (holder)
      holes[*holder].push_back(hole);
  }
  for (std::size_t k = 0; k < cells.size(); ++k)
    cells[k].triangulate(triangles, edgePool, holes[k]);
}

void traceCellsFrom(wrParamVertex* vertex, std::vector<wrParamLoop>& cells)
{
  if (vertex->isVisited())
    return;
  // The sides walked, to undo a walk that cannot close.
  std::vector<std::pair<wrParamEdge*, wrParamVertex*>> walked;
  for (wrParamEdge* first : vertex->edges) {
    if (first->sideMark(vertex) != 0)
      continue;
    wrParamLoop cell;
    walked.clear();
    wrParamVertex* at = vertex;
    wrParamEdge* edge = first;
    // Every step marks a side not marked before, so the walk ends.
    for (;;) {
      wrParamVertex* next = edge->otherEnd(at);
      edge->setSideMark(at, next, 1);
      walked.emplace_back(edge, at);
      cell.vertices.push_back(next);
      if (next == vertex)
        break;
      wrParamEdge* turn = next->previousEdge(edge);
      if (!turn || turn->sideMark(next) != 0) {
        for (const auto& [side, from] : walked)
          side->setSideMark(from, side->otherEnd(from), 0);
        cell.vertices.clear();
        break;
      }
      at = next;
      edge = turn;
    }
    if (!cell.vertices.empty())
      cells.push_back(std::move(cell));
  }
  vertex->setVisited();
}

void linkSplitEdgeTriangles(const std::vector<wrParamLoop>& triangles)
{
  for (const wrParamLoop& triangle : triangles)
    for (wrParamVertex* vertex : triangle.vertices)
      for (const wrParamEdge* link : vertex->links) {
        wrParamEdge* edge = nullptr;
        wrParamEdge* twin = nullptr;
        wrParamVertex* w = nullptr;
        wrParamVertex* p = nullptr;
        wrParamVertex* q = nullptr;
        if (!vertex->findLinkedPair(link, edge, twin, w, p, q))
          continue;
        if (edge->rightTriangle != -1 && twin->rightTriangle != -1)
          continue;
        // Each copy has the triangle of its own side: together they have both.
        const std::int32_t mine = edge->leftTriangle;
        const std::int32_t theirs = twin->leftTriangle;
        edge->leftTriangle = twin->leftTriangle = mine;
        edge->rightTriangle = twin->rightTriangle = theirs;
      }
}

void emitFaceMesh(QvGiWorldDraw* worldDraw, std::vector<wrParamLoop>& triangles, const QvBrFace& face,
                  wrSurface& adaptor, std::vector<QvGePoint3d>& points, MeshCache* cache)
{
  const auto* plane = dynamic_cast<const wrPlane*>(&adaptor);
  const bool reversed = adaptorNormalsReversed(adaptor);
  const bool flipped = plane && plane->loopsFlipped;
  for (wrParamLoop& triangle : triangles) {
    if (triangle.vertices.size() != 3)
      throw QvError(eInvalidIndex);
    const bool clockwise = !(doubleArea(triangle) > 0.0);
    const bool swap = plane ? clockwise != flipped : clockwise != reversed;
    if (swap)
      std::swap(triangle.vertices[0], triangle.vertices[2]);
  }

  MeshPart part;
  part.vertices.reserve(3 * triangles.size());
  part.faceList.reserve(4 * triangles.size());
  part.edgeVisibility.assign(3 * triangles.size(), kMeshEdgeHidden);
  std::uint32_t color = 0;
  if (face.getColor(color))
    part.color = color;
  if (!plane)
    part.vertexNormals.reserve(3 * triangles.size());

  // Boundary points are shared by the faces' triangles: each goes into the part once.
  const QvGeSurface& surface = adaptor.geSurface();
  const auto base = std::int32_t(points.size());
  std::vector<std::int32_t> placed(points.size(), -1);
  const auto append = [&](const QvGePoint2d& uv, const QvGePoint3d* shared) {
    const auto index = std::int32_t(part.vertices.size());
    if (plane) {
      part.vertices.push_back(shared ? *shared : surfacePointAt(surface, uv));
      return index;
    }
    QvGeVector3dArray derivatives;
    QvGeVector3d normal;
    const QvGePoint3d point = surface.evaluateWithNormal(uv, 0, derivatives, normal);
    part.vertices.push_back(shared ? *shared : point);
    part.vertexNormals.push_back(adaptor.faceForward ? normal : -normal);
    return index;
  };
  for (const wrParamLoop& triangle : triangles) {
    part.faceList.push_back(3);
    for (wrParamVertex* vertex : triangle.vertices) {
      const std::int32_t i = vertex->index;
      if (i == -1) {
        const std::int32_t index = append(vertex->uv, nullptr);
        vertex->index = base + index;
        part.faceList.push_back(index);
      } else if (i >= 0 && i < base) {
        if (placed[std::size_t(i)] == -1)
          placed[std::size_t(i)] = append(vertex->uv, &points[std::size_t(i)]);
        part.faceList.push_back(placed[std::size_t(i)]);
      } else if (i >= base) {
        part.faceList.push_back(i - base);
      } else {
        throw QvError(eInvalidIndex);
      }
    }
  }
  for (const wrParamLoop& triangle : triangles)
    for (wrParamVertex* vertex : triangle.vertices)
      if (vertex->index >= base)
        vertex->index = -1;

  if (plane) {
    const QvGeVector3d& normal = static_cast<const QvGePlane&>(surface).normal();
    part.setUniformFaceNormal(flipped ? normal : -normal);
  } else {
    part.computeFaceNormals();
  }

  std::vector<wrParamEdge*> sides(3 * triangles.size(), nullptr);
  for (std::size_t t = 0; t < triangles.size(); ++t)
    for (std::size_t k = 0; k < 3; ++k) {
      const wrParamVertex* a = triangles[t].vertices[k];
      const wrParamVertex* b = triangles[t].vertices[(k + 1) % 3];
      wrParamEdge* edge = nullptr;
      if (!a->edgeTo(b, edge))
        continue;
      if (edge->origin == 0)
        edge->classifyByNormals(part.faceNormals);
      sides[3 * t + k] = edge;
      part.edgeVisibility[3 * t + k] = edge->origin == 1   ? kMeshEdgeVisible
                                       : edge->origin == 3 ? kMeshEdgeSilhouette
                                                           : kMeshEdgeHidden;
    }
  if (part.vertices.empty())
    return;
  if (cache) {
    part.edgeNeighbors.reserve(sides.size());
    for (std::size_t e = 0; e < sides.size(); ++e) {
      const auto t = std::int32_t(e / 3);
      const wrParamEdge* edge = sides[e];
      if (!edge || edge->leftTriangle == -1 || edge->rightTriangle == -1)
        part.edgeNeighbors.push_back(-1);
      else
        part.edgeNeighbors.push_back(edge->leftTriangle != t ? edge->leftTriangle : edge->rightTriangle);
    }
  }
  // The cache keeps what is drawn: its neighbours follow the triangles that stay.
  std::vector<std::int32_t> renumbered;
  part.removeDegenerateTriangles(cache, &renumbered);
  if (cache) {
    for (std::int32_t& neighbor : part.edgeNeighbors)
      if (neighbor >= 0)
        neighbor = std::size_t(neighbor) < renumbered.size() ? renumbered[std::size_t(neighbor)] : -1;
    cache->parts.push_back(part);
  }
  if (worldDraw)
    part.draw(*worldDraw);
}
