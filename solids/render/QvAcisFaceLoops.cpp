#include "solids/render/QvAcisFaceLoops.h"

#include "runtime/QvError.h"
#include "solids/brep/QvBrTraverser.h"
#include "solids/render/QvAcisBoundaryMesh.h"
#include "solids/render/QvAcisSurfaceAdaptor.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

void extend(wrParamBox& box, const QvGePoint2d& uv)
{
  box.uMin = std::min(box.uMin, uv.x);
  box.vMin = std::min(box.vMin, uv.y);
  box.uMax = std::max(box.uMax, uv.x);
  box.vMax = std::max(box.vMax, uv.y);
}

// The most points one boundary segment is divided into.
constexpr double kMaxSegmentPoints = 10001.0;

QvGePoint2dArray toArray(const std::vector<QvGePoint2d>& points, bool reversed)
{
  QvGePoint2dArray array;
  array.reserve(std::uint32_t(points.size()));
  if (reversed)
    std::for_each(points.rbegin(), points.rend(), [&](const QvGePoint2d& p) { array.append(p); });
  else
    std::for_each(points.begin(), points.end(), [&](const QvGePoint2d& p) { array.append(p); });
  return array;
}

std::vector<std::int32_t> inOrder(const std::vector<std::int32_t>& indices, bool reversed)
{
  return reversed ? std::vector<std::int32_t>(indices.rbegin(), indices.rend()) : indices;
}

// The vertices a seam segment was divided at, from the vertex linked to the first end
// of the segment that was divided first.
struct TwinSamples
{
  const wrParamVertex* start = nullptr;
  std::vector<wrParamVertex*> vertices;
};

// The number of points, both ends included, that divide a length into steps of at most
// step, held to the cap; 0 within one step, without a usable step or a finite length.
double pointsFor(double length, double step)
{
  if (!(step > 0.0) || !std::isfinite(step) || !std::isfinite(length) || !(length > step + 1e-10))
    return 0.0;
  return std::min(std::ceil(length / step + 1.0), kMaxSegmentPoints);
}

} // namespace

wrParamBox wrParamBox::fromLoop(const wrParamLoop& loop)
{
  if (loop.vertices.empty())
    throw QvError_InvalidIndex();
  const QvGePoint2d& first = loop.vertices.front()->uv;
  wrParamBox box{first.x, first.y, first.x, first.y};
  for (const wrParamVertex* vertex : loop.vertices)
    extend(box, vertex->uv);
  return box;
}

void wrParamBox::fromFace(const FaceLoops& face)
{
  if (face.loops.empty())
    return;
  *this = {};
  bool first = true;
  for (const wrParamLoop& loop : face.loops)
    for (const wrParamVertex* vertex : loop.vertices) {
      if (first)
        *this = {vertex->uv.x, vertex->uv.y, vertex->uv.x, vertex->uv.y};
      first = false;
      extend(*this, vertex->uv);
    }
}

FaceLoops::FaceLoops(wrSurface& adaptor, std::vector<QvGePoint3d>& points, RecordPool<wrParamEdge>* edgePool,
                     RecordPool<wrParamVertex>& vertexPool)
    : edgePool(edgePool)
    , vertexPool(&vertexPool)
    , points(&points)
    , adaptor(&adaptor)
{
}

const wrParamBox& FaceLoops::paramBox()
{
  if (!m_boxMeasured && !loops.empty()) {
    m_paramBox.fromFace(*this);
    m_boxMeasured = true;
  }
  return m_paramBox;
}

// --- Building loops edge by edge ---

void FaceLoops::beginLoop()
{
  appendLoop();
  firstEdgeIsNurbs = false;
  lastEdgeIsNurbs = false;
}

wrParamLoop* FaceLoops::appendLoop()
{
  return &loops.emplace_back();
}

void FaceLoops::appendPoints(const QvGePoint2dArray& source, bool isNurbs, const std::vector<std::int32_t>* indices)
{
  if (loops.empty() || source.isEmpty())
    return;
  if (indices && indices->size() != source.length())
    throw QvError(eInvalidIndex);
  wrParamLoop& loop = loops.back();
  std::vector<wrParamVertex*>& vertices = loop.vertices;
  if (appendMark >= std::int32_t(vertices.size() + source.length()))
    return;
  std::size_t start = 0;
  // The first edge of a loop, or a loop whose earlier edges left no vertex.
  if (appendMark < 1 || vertices.empty()) {
    firstEdgeIsNurbs = isNurbs;
  } else {
    wrParamVertex* last = vertices.back();
    if (meetOnSingularSide(source[0], last->uv, 1e-8)) {
      start = 0;
    } else if (isNurbs && !lastEdgeIsNurbs) {
      start = 1;
    } else if (lastEdgeIsNurbs && !isNurbs) {
      vertices.pop_back();
      vertexPool->release(last);
    } else {
      if (!last->uv.coincides(source[0])) {
        wrParamVertex* jump = newVertex(source[0], indices ? indices->front() : -1, *vertexPool);
        if (jump->sameAs3d(*last, adaptor->geSurface(), *points, QvGeTolerance(1e-10, 1e-10)))
          vertices.push_back(jump);
        else
          vertexPool->release(jump);
      }
      start = 1;
    }
  }
  loop.appendCopies(start, source, *vertexPool, indices);
  lastEdgeIsNurbs = isNurbs;
  appendMark = std::int32_t(vertices.size());
}

void FaceLoops::endLoop()
{
  if (!loops.empty() && loops.back().vertices.size() > 2) {
    std::vector<wrParamVertex*>& vertices = loops.back().vertices;
    wrParamVertex* first = vertices.front();
    if (meetOnSingularSide(first->uv, vertices.back()->uv, 1e-8) && !first->uv.coincides(vertices.back()->uv)) {
      vertices.push_back(first);
    } else {
      if (firstEdgeIsNurbs && !lastEdgeIsNurbs)
        vertices.front() = first = vertices.back();
      else if (lastEdgeIsNurbs && !firstEdgeIsNurbs)
        vertices.back() = first;
      // The last edge ends where the first began: the loop ends on its first vertex. Ends
      // apart in the parameter plane (a seam, or a gap) both stay.
      if (vertices.back() != first && first->uv.coincides(vertices.back()->uv))
        vertices.back() = first;
    }
  }
  appendMark = 0;
  firstEdgeIsNurbs = true;
  lastEdgeIsNurbs = true;
}

bool FaceLoops::buildFromBoundary(const QvBrFace& face, const wrBoundaryMesh& boundary)
{
  QvBrFaceLoopTraverser faceLoops;
  // A face without loops, such as a whole torus, has nothing to build.
  const std::int32_t faceStatus = faceLoops.setFace(face);
  if (faceStatus != kBrOk)
    return faceStatus == kBrEmptyContainer;
  for (; !faceLoops.done(); faceLoops.next()) {
    const QvBrLoop loop = faceLoops.getLoop();
    QvBrLoopEdgeTraverser coedges;
    const std::int32_t status = coedges.setLoop(loop);
    beginLoop();
    if (status == kBrEmptyContainer) {
      const auto& apexes = boundary.apexLoops();
      const auto apex =
          std::find_if(apexes.begin(), apexes.end(), [&](const wrApexLoop& a) { return a.loop.isEqualTo(loop); });
      if (apex == apexes.end())
        return false;
      const wrApexFaceUse key = wrApexFaceUse::keyForLoop(loop);
      const auto use = std::find_if(apex->faceUses.begin(), apex->faceUses.end(),
                                    [&](const wrApexFaceUse& u) { return u.sameLoop(key); });
      if (use == apex->faceUses.end())
        return false;
      if (!use->uvPoints.empty() && use->uvPoints.size() == apex->vertexIndices.size())
        appendPoints(toArray(use->uvPoints, false), false, &apex->vertexIndices);
    } else if (status != kBrOk) {
      return false;
    } else {
      for (; !coedges.done(); coedges.next()) {
        const QvBrEdge edge = coedges.getEdge();
        const auto& records = boundary.edges();
        const auto record = std::find_if(records.begin(), records.end(),
                                         [&](const wrEdgeSamples& r) { return r.edge.isEqualTo(edge); });
        if (record == records.end())
          return false;
        const wrEdgeFaceUse key = wrEdgeFaceUse::keyForCoedge(coedges);
        const auto use = std::find_if(record->faceUses.begin(), record->faceUses.end(),
                                      [&](const wrEdgeFaceUse& u) { return u.sameCoedge(key); });
        if (use == record->faceUses.end())
          return false;
        if (!use->uvPoints.empty() && use->uvPoints.size() == record->vertexIndices.size()) {
          const bool reversed = record->edge.getOrientToCurve() != coedges.getEdgeOrientToLoop();
          const std::vector<std::int32_t> indices = inOrder(record->vertexIndices, reversed);
          appendPoints(toArray(use->uvPoints, reversed), false, &indices);
        }
      }
    }
    endLoop();
  }
  return true;
}

// --- Joining and cleaning ---

void FaceLoops::closeLoops()
{
  for (wrParamLoop& loop : loops) {
    if (loop.vertices.empty())
      continue;
    wrParamVertex* first = loop.vertices.front();
    if (first->uv.coincides(loop.vertices.back()->uv))
      loop.vertices.back() = first;
    else
      loop.vertices.push_back(first);
  }
}

void FaceLoops::makeBoundaryEdges()
{
  if (!edgePool)
    return;
  edgePool->reserveNext(segmentCount());
  for (const wrParamLoop& loop : loops) {
    const std::int32_t origin = (loop.kind & 8) ? 0 : 1;
    for (std::size_t i = 0; i + 1 < loop.vertices.size(); ++i) {
      wrParamVertex* a = loop.vertices[i];
      wrParamVertex* b = loop.vertices[i + 1];
      wrParamEdge* edge = nullptr;
      if (a->edgeTo(b, edge))
        edge->origin = origin;
      else if (distinctParamVertices(*a, *b))
        edgePool->allocate(a, b, origin);
    }
  }
}

void FaceLoops::mergeCoincidentVertices()
{
  for (wrParamLoop& loop : loops) {
    std::vector<wrParamVertex*>& vertices = loop.vertices;
    // A loop that ends on its first vertex keeps that end: its last pair is the wrap.
    const bool closed = loop.isExplicitlyClosed();
    for (std::size_t i = 0; vertices.size() > 1 && i + (closed ? 1 : 0) < vertices.size();) {
      const std::size_t next = (i + 1) % vertices.size();
      wrParamVertex* kept = vertices[i];
      wrParamVertex* gone = vertices[next];
      if (gone != kept && distinctParamVertices(*kept, *gone)) {
        ++i;
        continue;
      }
      vertices.erase(vertices.begin() + std::ptrdiff_t(next));
      if (next < i)
        --i;
      if (gone == kept)
        continue;
      // Other references to the vertex that goes, such as a closing one, name the one
      // that stays.
      std::replace(vertices.begin(), vertices.end(), gone, kept);
      wrParamEdge* between = nullptr;
      if (kept->edgeTo(gone, between)) {
        kept->removeEdge(between);
        gone->removeEdge(between);
        between->removed = 1;
      }
      const std::vector<wrParamEdge*> edges = gone->edges;
      for (wrParamEdge* edge : edges) {
        wrParamVertex* other = edge->otherEnd(gone);
        if (kept->hasEdgeTo(other)) {
          other->removeEdge(edge);
          edge->removed = 1;
        } else {
          edge->moveEnd(gone, kept);
          kept->insertEdgeSorted(edge);
        }
      }
      kept->takeLinks(gone);
      vertexPool->release(gone);
    }
  }
}

bool FaceLoops::dropDegenerateLoops(double tolerance)
{
  std::erase_if(loops, [tolerance](const wrParamLoop& loop) {
    const std::vector<wrParamVertex*>& vertices = loop.vertices;
    if (vertices.size() <= 2)
      return true;
    double area = 0.0;
    for (std::size_t k = 0; k + 1 < vertices.size(); ++k)
      area += vertices[k]->uv.x * vertices[k + 1]->uv.y - vertices[k]->uv.y * vertices[k + 1]->uv.x;
    const QvGePoint2d& first = vertices.front()->uv;
    const QvGePoint2d& last = vertices.back()->uv;
    if (!first.coincides(last))
      area += last.x * first.y - last.y * first.x;
    return !(std::fabs(area) > tolerance);
  });
  return loops.empty();
}

void FaceLoops::subdivideLoops(wrSurface& surface, bool withEdges)
{
  withEdges = withEdges && edgePool;
  wrParamGrid grid;
  if (surface.meshGrid(nullptr, grid)) {
    const wrParamBox& box = paramBox();
    const QvGePoint2d corners[2] = {{box.uMin, box.vMin}, {box.uMax, box.vMax}};
    surface.meshGrid(corners, grid);
  }
  // The boundary samples lie within the sample step of each other on every face around
  // them: a segment within it stays whole, as the neighbour face keeps it whole; a
  // point added on one side only would open a crack.
  const double sU = std::max(grid.stepU, surface.sampleStep(true)) - 1e-10;
  const double sV = std::max(grid.stepV, surface.sampleStep(false)) - 1e-10;
  const bool singular = surface.isSingularSide(kSideAny);
  const wrSurfaceDomain domain(surface);
  const auto near = [](double a, double b) { return std::fabs(a - b) <= 1e-10; };
  // Keyed by the twin segment's edge, not yet divided.
  std::map<const wrParamEdge*, TwinSamples> twins;

  for (wrParamLoop& loop : loops) {
    std::vector<wrParamVertex*>& vertices = loop.vertices;
    // Each vertex brought in from the edges around it is one more loop vertex.
    std::size_t detours = vertices.size();
    for (std::size_t i = 0; i < vertices.size(); ++i) {
      wrParamVertex* a = vertices[i];
      wrParamVertex* b = vertices[(i + 1) % vertices.size()];
      if (withEdges && a != b && !a->hasEdgeTo(b) && detours > 0) {
        const std::size_t n = vertices.size();
        const wrParamVertex* before =
            i > 0 ? vertices[i - 1] : (loop.isExplicitlyClosed() && n > 2 ? vertices[n - 2] : vertices[n - 1]);
        const auto edge = std::find_if(a->edges.begin(), a->edges.end(),
                                       [&](const wrParamEdge* e) { return e->otherEnd(a) != before; });
        if (edge != a->edges.end()) {
          b = (*edge)->otherEnd(a);
          vertices.insert(vertices.begin() + std::ptrdiff_t(i + 1), b);
          --detours;
        }
      }
      const double du = std::fabs(b->uv.x - a->uv.x);
      const double dv = std::fabs(b->uv.y - a->uv.y);
      const double count = std::max(pointsFor(du, sU), pointsFor(dv, sV));
      if (count < 3.0)
        continue;
      bool onPole = false;
      if (singular) {
        if (du > sU && near(dv, 0.0))
          onPole =
              (domain.singularVLo && near(a->uv.y, domain.vLo)) || (domain.singularVHi && near(a->uv.y, domain.vHi));
        else if (dv > sV && near(du, 0.0))
          onPole =
              (domain.singularULo && near(a->uv.x, domain.uLo)) || (domain.singularUHi && near(a->uv.x, domain.uHi));
      }
      const auto interior = std::size_t(count) - 2;
      wrParamEdge* edge = nullptr;
      const bool joined = withEdges && a->edgeTo(b, edge);
      // The twin segment across the seam: divided already, or to be divided later.
      const TwinSamples* counterpart = nullptr;
      TwinSamples* recorded = nullptr;
      if (joined && !onPole) {
        const auto found = twins.find(edge);
        wrParamEdge* twinEdge = nullptr;
        wrParamEdge* twinLink = nullptr;
        if (found != twins.end()) {
          if (found->second.vertices.size() == interior)
            counterpart = &found->second;
        } else if (a->findSeamTwin(b, twinEdge, twinLink)) {
          recorded = &twins[twinEdge];
          recorded->start = twinEdge->otherEnd(twinLink->otherEnd(b));
        }
      }
      // On a surface closed both ways a corner is linked across both seams: the
      // counterpart's start is this segment's first end when both run the same way.
      const bool sameWay = counterpart && (counterpart->start == a ||
                                           (counterpart->start != b && counterpart->start->hasLinkTo(a)));
      std::vector<wrParamVertex*> added;
      added.reserve(interior);
      for (std::size_t k = 1; k <= interior; ++k) {
        const double t = double(k) / (count - 1.0);
        const QvGePoint2d uv(a->uv.x + (b->uv.x - a->uv.x) * t, a->uv.y + (b->uv.y - a->uv.y) * t);
        std::int32_t index = -1;
        wrParamVertex* twin = nullptr;
        if (onPole) {
          index = a->index;
        } else if (counterpart) {
          twin = counterpart->vertices[sameWay ? k - 1 : interior - k];
          index = twin->index;
        } else if (recorded) {
          points->push_back(surface.geSurface().evaluate(uv));
          index = std::int32_t(points->size() - 1);
        }
        wrParamVertex* vertex = newVertex(uv, index, *vertexPool);
        if (twin) {
          wrParamEdge* link = edgePool->allocate();
          link->set(vertex, twin, edge->origin);
          vertex->addLink(link);
          twin->addLink(link);
        }
        if (recorded)
          recorded->vertices.push_back(vertex);
        added.push_back(vertex);
      }
      if (counterpart)
        twins.erase(edge);
      if (joined) {
        for (wrParamVertex* vertex : added) {
          edge->splitAt(vertex, *edgePool);
          if (!vertex->edgeTo(b, edge))
            break;
        }
      }
      vertices.insert(vertices.begin() + std::ptrdiff_t(i + 1), added.begin(), added.end());
      i += added.size();
    }
  }
}

void FaceLoops::markOuterSides()
{
  for (const wrParamLoop& loop : loops) {
    const std::vector<wrParamVertex*>& vertices = loop.vertices;
    // The ring without its closing reference.
    const std::size_t n = loop.isExplicitlyClosed() ? vertices.size() - 1 : vertices.size();
    if (n < 2)
      continue;
    std::size_t q = 0;
    while (q < n && vertices[q]->edgeCount() <= 2)
      ++q;
    if (q == n)
      q = 0;
    wrParamVertex* center = vertices[q];
    wrParamEdge* fromPrevious = nullptr;
    wrParamEdge* toNext = nullptr;
    center->edgeTo(vertices[(q + n - 1) % n], fromPrevious);
    center->edgeTo(vertices[(q + 1) % n], toNext);
    const bool forward = fromPrevious && center->previousEdge(fromPrevious) == toNext;
    for (std::size_t k = 0; k < n; ++k) {
      wrParamVertex* p = vertices[k];
      wrParamVertex* r = vertices[(k + 1) % n];
      wrParamEdge* edge = nullptr;
      if (p->edgeTo(r, edge))
        forward ? edge->setSideMark(p, r, 1) : edge->setSideMark(r, p, 1);
    }
  }
}

void FaceLoops::flipLoopKinds()
{
  for (wrParamLoop& loop : loops)
    loop.kind = ((loop.kind & ~3) | (loop.kind & 1)) + 1;
}

// --- Queries ---

std::int32_t FaceLoops::totalVertexCount() const
{
  std::size_t total = 0;
  for (const wrParamLoop& loop : loops)
    total += loop.vertices.size();
  return std::int32_t(total);
}

std::int32_t FaceLoops::segmentCount() const
{
  return std::int32_t(loops.size()) + totalVertexCount();
}

wrParamEdge FaceLoops::boundaryEdgeAt(std::int32_t k) const
{
  if (k >= 0)
    for (const wrParamLoop& loop : loops) {
      const std::size_t n = loop.vertices.size();
      if (std::size_t(k) < n) {
        wrParamEdge edge;
        edge.set(loop.vertices[std::size_t(k)], loop.vertices[(std::size_t(k) + 1) % n], 0);
        return edge;
      }
      k -= std::int32_t(n);
    }
  throw QvError_InvalidIndex();
}

bool FaceLoops::isPlain() const
{
  return std::none_of(loops.begin(), loops.end(),
                      [](const wrParamLoop& loop) { return loop.split != 0 || (loop.kind & 4) != 0; });
}

bool FaceLoops::meetOnSingularSide(const QvGePoint2d& a, const QvGePoint2d& b, double t) const
{
  if (!adaptor->isSingularSide(kSideAny) || a.coincides(b, QvGeTolerance(t, t)))
    return false;
  const wrSurfaceDomain domain(*adaptor);
  const auto near = [t](double x, double y) { return std::fabs(x - y) <= t; };
  if (near(a.x, b.x) &&
      ((domain.singularULo && near(a.x, domain.uLo)) || (domain.singularUHi && near(a.x, domain.uHi))))
    return true;
  return near(a.y, b.y) &&
         ((domain.singularVLo && near(a.y, domain.vLo)) || (domain.singularVHi && near(a.y, domain.vHi)));
}

bool FaceLoops::meetOnSingularSide(std::int32_t a, std::int32_t b, double t) const
{
  if (loops.empty())
    throw QvError_InvalidIndex();
  const std::vector<wrParamVertex*>& vertices = loops.back().vertices;
  const auto at = [&](std::int32_t i) -> const QvGePoint2d& {
    if (i < 0 || std::size_t(i) >= vertices.size())
      throw QvError_InvalidIndex();
    return vertices[std::size_t(i)]->uv;
  };
  return meetOnSingularSide(at(a), at(b), t);
}
