// Seam splitting: a loop that runs around a closed surface jumps between two sides of
// the parameter rectangle. It is cut there, each crossing recorded as a point on the
// side, and closed loops are rebuilt by walking loop pieces and sides in turn.
#include "solids/render/QvAcisSeamSplitting.h"

#include "runtime/QvError.h"
#include "solids/render/QvAcisFaceLoops.h"
#include "solids/render/QvAcisFaceQueries.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kSideTolerance = 1e-10;

bool nearParam(double a, double b)
{
  return std::fabs(a - b) <= kSideTolerance;
}

bool onSingularSide(const wrSurfaceDomain& domain, const QvGePoint2d& uv)
{
  const std::int32_t c = domain.classify(uv, 1e-6);
  return c == 2 || c == 3;
}

// The side point's place in the parameter plane: sides 0 and 2 run along u.
QvGePoint2d sidePointAt(std::size_t side, double sideParam, double along)
{
  return side % 2 == 0 ? QvGePoint2d(along, sideParam) : QvGePoint2d(sideParam, along);
}

std::size_t nextIndex(std::size_t i, std::size_t n, bool forward)
{
  if (forward)
    return i + 1 == n ? 0 : i + 1;
  return i == 0 ? n - 1 : i - 1;
}

// Drops the edge between a and b from both, marked removed.
void dropEdge(wrParamVertex* a, wrParamVertex* b)
{
  wrParamEdge* edge = nullptr;
  if (!a->edgeTo(b, edge))
    return;
  a->removeEdge(edge);
  b->removeEdge(edge);
  edge->removed = 1;
}

} // namespace

bool wrSidePoint::precedes(const wrSidePoint& other) const
{
  if (other.param - param > kSideTolerance)
    return true;
  return nearParam(param, other.param) && dir == 1 && other.dir == -1;
}

std::int32_t wrDomainSide::addPoint(double at, std::int32_t dir, std::int32_t loop, std::int32_t pos,
                                    wrParamVertex* vertex)
{
  // Ids carry their side in the thousands.
  if (serial >= kMaxPoints)
    throw QvError(eInvalidInput);
  const std::int32_t id = sideId + serial++;
  points.push_back({at, dir, loop, pos, id, false, vertex});
  return id;
}

bool wrDomainSide::removePoint(std::int32_t id)
{
  const auto found = std::find_if(points.begin(), points.end(), [id](const wrSidePoint& p) { return p.id == id; });
  if (found == points.end())
    return false;
  points.erase(found);
  return true;
}

void wrDomainSide::sort()
{
  // Stable: the order is not strict across the tolerance, and a merge never reads past
  // the ends whatever the comparison answers.
  std::stable_sort(points.begin(), points.end(),
                   [](const wrSidePoint& a, const wrSidePoint& b) { return a.precedes(b); });
}

bool wrDomainSide::firstIsPlus()
{
  sort();
  return !points.empty() && points.front().dir == 1;
}

bool wrDomainSide::lastIsMinus()
{
  sort();
  return !points.empty() && points.back().dir == -1;
}

wrSidePoint* wrDomainSide::firstOpenPoint()
{
  const auto found =
      std::find_if(points.begin(), points.end(), [](const wrSidePoint& p) { return !p.used && p.loop != -1; });
  return found == points.end() ? nullptr : &*found;
}

wrSidePoint* wrDomainSide::partnerOf(std::int32_t id)
{
  const auto found = std::find_if(points.begin(), points.end(), [id](const wrSidePoint& p) { return p.id == id; });
  if (found == points.end())
    return nullptr;
  found->used = true;
  if (found->dir == -1)
    return found != points.begin() && (found - 1)->dir == 1 ? &*(found - 1) : nullptr;
  return found + 1 != points.end() && (found + 1)->dir == -1 ? &*(found + 1) : nullptr;
}

void wrDomainSide::flipDirections(std::size_t from)
{
  for (std::size_t i = from; i < points.size(); ++i)
    points[i].dir = -points[i].dir;
}

void wrDomainSide::normalise()
{
  sort();
  std::int32_t expected = 1;
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (points[i].dir == expected) {
      expected = -expected;
    } else if (i + 1 < points.size() && nearParam(points[i + 1].param, points[i].param)) {
      // Two crossings at one place: a pair in the expected order, which leaves the
      // expectation as it was for the point after them.
      points[i].dir = expected;
      points[i + 1].dir = -expected;
      ++i;
    }
  }
}

wrSeamSplitter::wrSeamSplitter(wrSurface& surface, std::vector<QvGePoint3d>& points, RecordPool<wrParamEdge>* edgePool,
                               RecordPool<wrParamVertex>& vertexPool)
    : m_edgePool(edgePool)
    , m_vertexPool(vertexPool)
    , m_surface(surface)
    , m_domain(surface)
    , m_points(points)
{
  // An unbounded side lies at infinity in the domain and stays unset here.
  if (std::isfinite(m_domain.vLo) && std::isfinite(m_domain.vHi)) {
    m_sides[0].param = m_domain.vHi;
    m_sides[2].param = m_domain.vLo;
    m_sides[0].fixed = m_sides[2].fixed = true;
  }
  if (std::isfinite(m_domain.uLo) && std::isfinite(m_domain.uHi)) {
    m_sides[1].param = m_domain.uHi;
    m_sides[3].param = m_domain.uLo;
    m_sides[1].fixed = m_sides[3].fixed = true;
  }
}

std::int32_t& wrSeamSplitter::tableAt(std::int32_t loop, std::int32_t vertex)
{
  if (loop < 0 || std::size_t(loop) >= m_idTables.size())
    throw QvError_InvalidIndex();
  std::vector<std::int32_t>& table = m_idTables[std::size_t(loop)];
  if (vertex < 0 || std::size_t(vertex) >= table.size())
    throw QvError_InvalidIndex();
  return table[std::size_t(vertex)];
}

wrDomainSide& wrSeamSplitter::sideOf(std::int32_t id)
{
  const std::int32_t k = id / 1000 - 1;
  if (id < 0 || k < 0 || k > 3)
    throw QvError_InvalidIndex();
  return m_sides[std::size_t(k)];
}

void wrSeamSplitter::cutLoops(FaceLoops& face)
{
  m_idTables.resize(face.loops.size());
  for (std::size_t i = 0; i < face.loops.size(); ++i)
    m_idTables[i].assign(face.loops[i].vertices.size(), -1);
  for (std::size_t i = 0; i < face.loops.size(); ++i)
    cutLoop(std::int32_t(i), face.loops[i]);
}

void wrSeamSplitter::cutLoop(std::int32_t index, wrParamLoop& loop)
{
  std::vector<wrParamVertex*>& vertices = loop.vertices;
  if (vertices.size() < 2)
    return;
  std::vector<std::int32_t>& table = m_idTables[std::size_t(index)];
  loop.split = 0;
  const auto insertAfter = [&](std::size_t m, const QvGePoint2d& uv) {
    wrParamVertex* vertex = m_vertexPool.allocate();
    vertex->uv = uv;
    vertex->index = -1;
    vertices.insert(vertices.begin() + std::ptrdiff_t(m + 1), vertex);
    table.insert(table.begin() + std::ptrdiff_t(m + 1), -1);
    return vertex;
  };
  // Inserted vertices come right after m and are stepped over with it, so each pair of
  // the loop as given is looked at once.
  for (std::size_t m = 0; m < vertices.size(); ++m) {
    const std::size_t t = m + 1 == vertices.size() ? 0 : m + 1;
    const QvGePoint2d a = vertices[m]->uv;
    const QvGePoint2d b = vertices[t]->uv;
    const bool jumpU = std::fabs(a.x - b.x) > m_domain.uSeamJump && m_domain.closedU;
    const bool jumpV = std::fabs(a.y - b.y) > m_domain.vSeamJump && m_domain.closedV;
    if (!jumpU && !jumpV)
      continue;
    if (m_domain.planeOrNurbs && onSingularSide(m_domain, a) && onSingularSide(m_domain, b))
      continue;
    loop.split = 1;
    if (jumpU && jumpV)
      continue;
    std::size_t exitSide = 0;
    std::size_t entrySide = 0;
    std::int32_t dir = 0;
    if (jumpU) {
      exitSide = a.x > b.x ? 1 : 3;
      entrySide = a.x > b.x ? 3 : 1;
      dir = a.x > b.x ? -1 : 1;
    } else {
      exitSide = a.y > b.y ? 0 : 2;
      entrySide = a.y > b.y ? 2 : 0;
      dir = a.y > b.y ? 1 : -1;
    }
    wrDomainSide& exit = m_sides[exitSide];
    wrDomainSide& entry = m_sides[entrySide];
    const double wm = jumpU ? a.y : a.x;
    const double wt = jumpU ? b.y : b.x;
    const bool onExit = nearParam(exit.param, jumpU ? a.x : a.y);
    const bool onEntry = nearParam(entry.param, jumpU ? b.x : b.y);

    wrParamVertex* exitVertex = vertices[m];
    if (onExit) {
      if (table[m] == -1)
        table[m] = exit.addPoint(wm, dir, index, ~std::int32_t(m), exitVertex);
      else
        exit.removePoint(table[m]);
    } else {
      const double c = onEntry ? wt : (wm + wt) / 2;
      exitVertex = insertAfter(m, sidePointAt(exitSide, exit.param, c));
      ++m;
      table[m] = exit.addPoint(c, dir, index, ~std::int32_t(m), exitVertex);
    }

    wrParamVertex* entryVertex = nullptr;
    if (onEntry) {
      const std::size_t e = m + 1 == vertices.size() ? 0 : m + 1;
      entryVertex = vertices[e];
      if (table[e] == -1)
        table[e] = entry.addPoint(wt, dir, index, std::int32_t(e), entryVertex);
      else
        entry.removePoint(table[e]);
    } else {
      const double c = onExit ? wm : (wm + wt) / 2;
      entryVertex = insertAfter(m, sidePointAt(entrySide, entry.param, c));
      ++m;
      table[m] = entry.addPoint(c, dir, index, std::int32_t(m), entryVertex);
    }
    link(exitVertex, entryVertex);
  }
}

void wrSeamSplitter::reverseSides()
{
  for (const std::size_t k : {0, 2, 1, 3})
    if (m_sides[k].fixed)
      m_sides[k].flipDirections(0);
}

void wrSeamSplitter::normaliseSides()
{
  for (const std::size_t k : {1, 3, 0, 2})
    m_sides[k].normalise();
}

bool wrSeamSplitter::sameCornerPoint(Corner a, Corner b) const
{
  // Corner i and i + 1 share a side: v = vLo, u = uHi, v = vHi, u = uLo in turn. A
  // side is one surface point when its direction closes or it is a pole.
  const bool collapsed[4] = {m_domain.closedU || m_domain.singularVLo, m_domain.closedV || m_domain.singularUHi,
                             m_domain.closedU || m_domain.singularVHi, m_domain.closedV || m_domain.singularULo};
  const auto chain = [&](int from, int to) {
    for (int i = from; i != to; i = (i + 1) % 4)
      if (!collapsed[i])
        return false;
    return true;
  };
  return a == b || chain(a, b) || chain(b, a);
}

wrParamVertex* wrSeamSplitter::corner(Corner c)
{
  if (m_corners[c])
    return m_corners[c];
  const bool highU = c == kHighLow || c == kHighHigh;
  const bool highV = c == kHighHigh || c == kLowHigh;
  wrParamVertex* vertex = m_vertexPool.allocate();
  vertex->uv = QvGePoint2d(highU ? m_sides[1].param : m_sides[3].param, highV ? m_sides[0].param : m_sides[2].param);
  vertex->index = -1;
  for (int other = 0; other < 4 && vertex->index == -1; ++other)
    if (m_corners[std::size_t(other)] && sameCornerPoint(c, Corner(other)))
      vertex->index = m_corners[std::size_t(other)]->index;
  if (vertex->index == -1) {
    m_points.push_back(surfacePointAt(m_surface.geSurface(), vertex->uv));
    vertex->index = std::int32_t(m_points.size() - 1);
  }
  m_corners[c] = vertex;
  return vertex;
}

void wrSeamSplitter::link(wrParamVertex* a, wrParamVertex* b)
{
  if (!m_edgePool || !a || !b || a->hasLinkTo(b))
    return;
  // A seam link is an edge record kept out of the vertices' edge lists.
  wrParamEdge* edge = m_edgePool->allocate();
  edge->set(a, b, 0);
  a->addLink(edge);
  b->addLink(edge);
}

void wrSeamSplitter::linkCorners()
{
  if (m_domain.closedV) {
    link(m_corners[kHighHigh], m_corners[kHighLow]);
    link(m_corners[kLowHigh], m_corners[kLowLow]);
  }
  if (m_domain.closedU) {
    link(m_corners[kLowLow], m_corners[kHighLow]);
    link(m_corners[kLowHigh], m_corners[kHighHigh]);
  }
}

bool wrSeamSplitter::addCorners(FaceLoops& face)
{
  const wrSurfaceDomain& d = m_domain;
  const bool uWrap = d.planeOrNurbs ? d.closedU : d.closedU || d.singularULo || d.singularUHi;
  const bool vWrap = d.planeOrNurbs ? d.closedV : d.closedV || d.singularVLo || d.singularVHi;
  if (uWrap && vWrap) {
    wrDomainSide& s0 = m_sides[0];
    wrDomainSide& s1 = m_sides[1];
    wrDomainSide& s2 = m_sides[2];
    wrDomainSide& s3 = m_sides[3];
    const double uLo = s3.param;
    const double uHi = s1.param;
    const double vLo = s2.param;
    const double vHi = s0.param;
    const auto add = [this](wrDomainSide& side, double at, std::int32_t dir, Corner c) {
      side.addPoint(at, dir, -1, -1, corner(c));
    };
    if (!s1.isEmpty() && !s1.firstIsPlus()) {
      add(s1, vLo, 1, kHighLow);
      add(s3, vLo, 1, kLowLow);
      add(s2, uLo, 1, kLowLow);
      add(s2, uHi, -1, kHighLow);
    }
    if (!s1.isEmpty() && !s1.lastIsMinus()) {
      add(s1, vHi, -1, kHighHigh);
      add(s3, vHi, -1, kLowHigh);
      add(s0, uLo, 1, kLowHigh);
      add(s0, uHi, -1, kHighHigh);
    }
    if (!s0.isEmpty() && !s0.firstIsPlus()) {
      add(s0, uLo, 1, kLowHigh);
      add(s2, uLo, 1, kLowLow);
      add(s3, vLo, 1, kLowLow);
      add(s3, vHi, -1, kLowHigh);
    }
    if (!s0.isEmpty() && !s0.lastIsMinus()) {
      add(s0, uHi, -1, kHighHigh);
      add(s2, uHi, -1, kHighLow);
      add(s1, vLo, 1, kHighLow);
      add(s1, vHi, -1, kHighHigh);
    }
    const bool anySplit =
        std::any_of(face.loops.begin(), face.loops.end(), [](const wrParamLoop& l) { return l.split != 0; });
    const bool anyHole = std::any_of(face.loops.begin(), face.loops.end(),
                                     [](const wrParamLoop& l) { return (l.kind & kHoleBit) != 0; });
    if (!anySplit && !anyHole) {
      wrParamLoop whole;
      whole.vertices = {corner(kHighHigh), corner(kLowHigh), corner(kLowLow), corner(kHighLow), corner(kHighHigh)};
      whole.kind = kWholeDomainKind;
      face.loops.push_back(std::move(whole));
      m_idTables.emplace_back(face.loops.back().vertices.size(), -1);
    }
    linkCorners();
  }
  return checkSides(uWrap, vWrap);
}

bool wrSeamSplitter::checkSides(bool uWrap, bool vWrap)
{
  const auto opensAndCloses = [](wrDomainSide& side) {
    return side.isEmpty() || (side.firstIsPlus() && side.lastIsMinus());
  };
  wrDomainSide& s0 = m_sides[0];
  wrDomainSide& s1 = m_sides[1];
  wrDomainSide& s2 = m_sides[2];
  wrDomainSide& s3 = m_sides[3];
  if (uWrap && vWrap) {
    if (!s1.isEmpty() && !s3.isEmpty() &&
        (s1.firstIsPlus() != s3.firstIsPlus() || s1.lastIsMinus() != s3.lastIsMinus()))
      return false;
    if (!s0.isEmpty() && s2.isEmpty() && (s0.firstIsPlus() || s0.lastIsMinus()))
      return false;
    return true;
  }
  if (uWrap)
    return opensAndCloses(s1) && opensAndCloses(s3);
  if (vWrap)
    return opensAndCloses(s0) && opensAndCloses(s2);
  return true;
}

void wrSeamSplitter::join(wrParamVertex* a, wrParamVertex* b)
{
  if (m_edgePool && !a->hasEdgeTo(b))
    m_edgePool->allocate(a, b, 1);
}

void wrSeamSplitter::mergeInto(wrParamVertex* x, wrParamVertex* y)
{
  const std::vector<wrParamEdge*> edges = x->edges;
  for (wrParamEdge* edge : edges) {
    wrParamVertex* far = edge->otherEnd(x);
    x->removeEdge(edge);
    far->removeEdge(edge);
    if (far == y || y->hasEdgeTo(far)) {
      edge->removed = 1;
      continue;
    }
    edge->set(edge->from == x ? y : edge->from, edge->to == x ? y : edge->to, edge->origin);
    far->insertEdgeSorted(edge);
    y->insertEdgeSorted(edge);
  }
  y->takeLinks(x);
  m_vertexPool.release(x);
}

void wrSeamSplitter::append(wrParamLoop& loop, wrParamVertex* v, bool meshMode)
{
  if (!loop.vertices.empty() && loop.vertices.back() == v)
    return;
  if (meshMode && !loop.vertices.empty()) {
    wrParamVertex* last = loop.vertices.back();
    if (!last->hasEdgeTo(v)) {
      if (!distinctParamVertices(*last, *v)) {
        mergeInto(v, last);
        return;
      }
      join(last, v);
    }
  }
  loop.vertices.push_back(v);
}

std::int32_t wrSeamSplitter::walkLoop(const wrSidePoint& q, wrParamLoop& loop, bool meshMode)
{
  const std::int32_t c = q.loop;
  const bool forward = q.pos >= 0;
  if (c < 0 || std::size_t(c) >= m_loops->size())
    throw QvError_InvalidIndex();
  const std::vector<wrParamVertex*>& vertices = (*m_loops)[std::size_t(c)].vertices;
  const std::size_t n = vertices.size();
  std::size_t b = std::size_t(forward ? q.pos : ~q.pos);
  if (b >= n)
    throw QvError_InvalidIndex();
  if (meshMode)
    dropEdge(vertices[b], vertices[nextIndex(b, n, !forward)]);
  // Every vertex once at most, then back at a registered one.
  for (std::size_t step = 0; step <= n; ++step) {
    const bool crossing = step > 0 && tableAt(c, std::int32_t(b)) != -1;
    append(loop, vertices[b], meshMode);
    if (crossing) {
      if (meshMode && !vertices[b]->isReleased())
        dropEdge(vertices[b], vertices[nextIndex(b, n, forward)]);
      return tableAt(c, std::int32_t(b));
    }
    b = nextIndex(b, n, forward);
  }
  return -1;
}

wrSidePoint* wrSeamSplitter::walkSides(std::int32_t id, wrParamLoop& loop, bool meshMode)
{
  const QvGeTolerance tight(1e-8, 1e-8);
  std::size_t total = 0;
  for (const wrDomainSide& side : m_sides)
    total += side.points.size();
  // Each turn takes a corner point; more turns than points is a cycle.
  for (std::size_t turn = 0; turn <= total; ++turn) {
    wrDomainSide& side = sideOf(id);
    const std::size_t k = std::size_t(&side - m_sides.data());
    wrSidePoint* p = side.partnerOf(id);
    if (!p)
      return nullptr;
    p->used = true;
    if (p->id != -1 && p->loop != -1)
      return p;
    const QvGePoint2d at = sidePointAt(k, side.param, p->param);
    if (loop.vertices.empty() || !loop.vertices.back()->uv.coincides(at, tight)) {
      if (meshMode && !loop.vertices.empty() && loop.vertices.back() != p->vertex)
        join(loop.vertices.back(), p->vertex);
      loop.vertices.push_back(p->vertex);
    }
    // Round the corner onto the side it leads to.
    static constexpr std::size_t kMinusSide[4] = {1, 0, 1, 0};
    static constexpr std::size_t kPlusSide[4] = {3, 2, 3, 2};
    wrDomainSide& turnTo = m_sides[p->dir == -1 ? kMinusSide[k] : kPlusSide[k]];
    wrSidePoint* next = k < 2 ? turnTo.lastPoint() : turnTo.firstPoint();
    if (!next)
      return nullptr;
    next->used = true;
    if (next->id != -1 && next->loop != -1)
      return next;
    id = next->id;
  }
  return nullptr;
}

bool wrSeamSplitter::rebuildLoops(FaceLoops& face, bool meshMode)
{
  m_loops = &face.loops;
  std::size_t total = 0;
  for (const wrDomainSide& side : m_sides)
    total += side.points.size();
  for (wrDomainSide& side : m_sides) {
    while (wrSidePoint* start = side.firstOpenPoint()) {
      wrParamLoop rebuilt;
      rebuilt.kind = kRebuiltKind;
      const std::int32_t startId = start->id;
      wrSidePoint* q = start;
      // Every round uses up a side point.
      for (std::size_t round = 0;; ++round) {
        if (round > total)
          return false;
        q->used = true;
        const std::int32_t b = walkLoop(*q, rebuilt, meshMode);
        if (b == -1)
          return false;
        if (b == startId)
          break;
        q = walkSides(b, rebuilt, meshMode);
        if (!q)
          return false;
        if (q->id == startId)
          break;
      }
      std::vector<wrParamVertex*>& vertices = rebuilt.vertices;
      if (meshMode && vertices.size() > 1 && vertices.front() != vertices.back()) {
        if (distinctParamVertices(*vertices.back(), *vertices.front())) {
          join(vertices.back(), vertices.front());
        } else {
          mergeInto(vertices.back(), vertices.front());
          vertices.pop_back();
        }
      }
      face.loops.push_back(std::move(rebuilt));
      m_idTables.emplace_back(face.loops.back().vertices.size(), -1);
    }
  }
  for (std::size_t i = face.loops.size(); i-- > 0;)
    if (face.loops[i].split) {
      face.loops.erase(face.loops.begin() + std::ptrdiff_t(i));
      m_idTables.erase(m_idTables.begin() + std::ptrdiff_t(i));
    }
  return true;
}
