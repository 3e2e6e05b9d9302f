#include "solids/render/QvAcisLoopConditioning.h"

#include "runtime/QvError.h"
#include "solids/render/QvAcisFaceLoops.h"
#include "solids/render/QvAcisSurfaceAdaptor.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kHuge = std::numeric_limits<double>::infinity();

bool usablePeriod(double period)
{
  return std::isfinite(period) && period > 0.0;
}

// The value in lo..hi that differs from value by whole periods: raised while below lo,
// then lowered while above hi, the number of periods computed, not stepped.
double wrapInto(double value, double lo, double hi, double period)
{
  if (!usablePeriod(period) || !std::isfinite(value))
    return value;
  if (value < lo)
    value += std::ceil((lo - value) / period) * period;
  if (value > hi)
    value -= std::ceil((value - hi) / period) * period;
  // A far value rounds on the way: reduce it exactly.
  if (value < lo || value > hi) {
    value = lo + std::fmod(value - lo, period);
    if (value < lo)
      value += period;
  }
  return value;
}

double& coordinate(QvGePoint2d& point, int c)
{
  return c == 0 ? point.x : point.y;
}

double coordinate(const QvGePoint2d& point, int c)
{
  return c == 0 ? point.x : point.y;
}

std::size_t before(std::size_t i, std::size_t n)
{
  return (i + n - 1) % n;
}

std::size_t after(std::size_t i, std::size_t n)
{
  return (i + 1) % n;
}

// The vertices stand for one point: within (t, t), or within the global tolerance.
bool duplicates(const wrParamVertex& a, const wrParamVertex& b, double t)
{
  return a.uv.coincides(b.uv, QvGeTolerance(t, t)) || a.uv.coincides(b.uv);
}

wrParamVertex* copyOf(const wrParamVertex& vertex, RecordPool<wrParamVertex>& pool)
{
  wrParamVertex* copy = pool.allocate();
  copy->uv = vertex.uv;
  copy->index = vertex.index;
  return copy;
}

// The vertex that goes hands its seam links to the one that stays and goes back to the
// pool.
void handOver(wrParamVertex& gone, wrParamVertex& kept, RecordPool<wrParamVertex>& pool)
{
  if (&gone == &kept)
    return;
  kept.takeLinks(&gone);
  pool.release(&gone);
}

struct Jump
{
  bool u = false;
  bool v = false;
  bool any() const { return u || v; }
};

Jump jumpOf(const wrSurfaceDomain& domain, const QvGePoint2d& a, const QvGePoint2d& b)
{
  return {domain.closedU && std::fabs(a.x - b.x) > domain.uSeamJump,
          domain.closedV && std::fabs(a.y - b.y) > domain.vSeamJump};
}

// The number of periods that brings to within jump of from, at least one; to moves
// toward from. A jump below half the period can leave it beyond the jump still.
void shiftToward(double from, double& to, double period, double jump, bool once)
{
  if (!usablePeriod(period))
    return;
  double count = once ? 1.0 : std::max(1.0, std::ceil((std::fabs(from - to) - jump) / period));
  if (!std::isfinite(count))
    count = 1.0;
  to += from > to ? count * period : -count * period;
}

} // namespace

// --- Domain classification ---

bool wrSurfaceDomain::onUSeam(const QvGePoint2d& uv, double t) const
{
  return closedU && (std::fabs(uv.x - uLo) <= t || std::fabs(uv.x - uHi) <= t);
}

bool wrSurfaceDomain::onVSeam(const QvGePoint2d& uv, double t) const
{
  return closedV && (std::fabs(uv.y - vLo) <= t || std::fabs(uv.y - vHi) <= t);
}

bool wrSurfaceDomain::onSeam(const QvGePoint2d& uv, double t) const
{
  if (closedU)
    return onUSeam(uv, t);
  return closedV && onVSeam(uv, t);
}

std::int32_t wrSurfaceDomain::classify(const QvGePoint2d& uv, double t) const
{
  const bool singular =
      (singularULo && std::fabs(uLo - uv.x) <= 1e-10) || (singularUHi && std::fabs(uHi - uv.x) <= 1e-10) ||
      (singularVLo && std::fabs(vLo - uv.y) <= 1e-10) || (singularVHi && std::fabs(vHi - uv.y) <= 1e-10);
  const bool seam = onSeam(uv, t);
  return seam && singular ? 3 : seam ? 1 : singular ? 2 : 4;
}

// --- Loop operations ---

void wrParamLoop::snapToDomain(const wrSurfaceDomain& domain, double t)
{
  const auto snap = [t](double& x, bool closed, double lo, double hi, double period) {
    if (closed) {
      x = wrapInto(x, lo, hi, period);
      if (std::fabs(x - lo) <= t)
        x = lo;
      if (std::fabs(x - hi) <= t)
        x = hi;
    } else if (x < lo + t / 2) {
      x = lo;
    } else if (x > hi - t / 2) {
      x = hi;
    }
  };
  for (wrParamVertex* vertex : vertices) {
    QvGePoint2d& uv = vertex->uv;
    snap(uv.x, domain.closedU, domain.uLo, domain.uHi, domain.uPeriod);
    snap(uv.y, domain.closedV, domain.vLo, domain.vHi, domain.vPeriod);
    if (domain.singularULo && std::fabs(uv.x - domain.uLo) <= t)
      uv.x = domain.uLo;
    if (domain.singularUHi && std::fabs(uv.x - domain.uHi) <= t)
      uv.x = domain.uHi;
    if (domain.singularVLo && std::fabs(uv.y - domain.vLo) <= t)
      uv.y = domain.vLo;
    if (domain.singularVHi && std::fabs(uv.y - domain.vHi) <= t)
      uv.y = domain.vHi;
  }
}

void wrParamLoop::collapsePoleRun(double param, int c, int o, RecordPool<wrParamVertex>& pool)
{
  const std::size_t n = vertices.size();
  if (n < 3)
    return;
  const auto onLine = [&](std::size_t i) { return std::fabs(coordinate(vertices[i]->uv, c) - param) <= 1e-10; };
  std::size_t start = 0;
  while (start < n && onLine(start))
    ++start;
  if (start == n)
    return;
  // The result in the original order: each entry keyed by its position, a copy
  // inserted after a one-vertex run half a place after it.
  std::vector<std::pair<double, wrParamVertex*>> kept;
  kept.reserve(n + n / 2 + 1);
  std::size_t k = 0;
  while (k < n) {
    const std::size_t i = (start + k) % n;
    if (!onLine(i)) {
      kept.emplace_back(double(i), vertices[i]);
      ++k;
      continue;
    }
    // A run from position first to last, between the off-line vertices prev and next.
    std::size_t length = 0;
    while (k + length < n && onLine((start + k + length) % n))
      ++length;
    const std::size_t first = i;
    const std::size_t last = (start + k + length - 1) % n;
    const QvGePoint2d& prev = vertices[before(first, n)]->uv;
    const QvGePoint2d& next = vertices[after(last, n)]->uv;
    wrParamVertex* head = vertices[first];
    wrParamVertex* tail = vertices[last];
    double tailKey = double(last);
    if (length == 1) {
      tail = copyOf(*head, pool);
      tailKey = double(first) + 0.5;
    } else if (head == tail) {
      tail = copyOf(*head, pool);
    }
    coordinate(head->uv, o) = coordinate(prev, o);
    coordinate(head->uv, c) = param;
    coordinate(tail->uv, o) = coordinate(next, o);
    coordinate(tail->uv, c) = param;
    kept.emplace_back(double(first), head);
    kept.emplace_back(tailKey, tail);
    k += length;
  }
  std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  vertices.clear();
  for (const auto& entry : kept)
    vertices.push_back(entry.second);
}

void wrParamLoop::fixPoleCorners(const wrSurfaceDomain& domain, bool reversed, double t)
{
  const std::size_t n = vertices.size();
  if (n == 0)
    return;
  const QvGeTolerance tolerance(t, t);
  // The vertices at the corner (at, line) of a pole line move their coordinate m to
  // target when the rule allows; the line is coordinate 1 - m at value line.
  const auto move = [&](int m, double at, double line, double target, bool ruleA) {
    const QvGePoint2d corner = m == 0 ? QvGePoint2d(at, line) : QvGePoint2d(line, at);
    const auto onLine = [&](const wrParamVertex* v) { return std::fabs(coordinate(v->uv, 1 - m) - line) <= t; };
    const auto atTarget = [&](const wrParamVertex* v) { return std::fabs(coordinate(v->uv, m) - target) <= t; };
    const bool forward = ruleA ? !reversed : reversed;
    for (std::size_t i = 0; i < n; ++i) {
      wrParamVertex* vertex = vertices[i];
      if (!vertex->uv.coincides(corner, tolerance))
        continue;
      const wrParamVertex* prev = vertices[before(i, n)];
      const wrParamVertex* next = vertices[after(i, n)];
      const bool moves = (forward && onLine(prev) && !atTarget(prev)) ||
                         (!forward && onLine(next) && !atTarget(next) && (!onLine(prev) || atTarget(prev)));
      if (moves)
        coordinate(vertex->uv, m) = target;
    }
  };
  if (domain.singularVHi && domain.closedU) {
    move(0, domain.uLo, domain.vHi, domain.uHi, true);
    move(0, domain.uHi, domain.vHi, domain.uLo, false);
  }
  if (domain.singularVLo && domain.closedU) {
    move(0, domain.uLo, domain.vLo, domain.uHi, false);
    move(0, domain.uHi, domain.vLo, domain.uLo, true);
  }
  if (domain.singularULo && domain.closedV) {
    move(1, domain.vHi, domain.uLo, domain.vLo, false);
    move(1, domain.vLo, domain.uLo, domain.vHi, true);
  }
  if (domain.singularUHi && domain.closedV) {
    move(1, domain.vHi, domain.uHi, domain.vLo, false);
    move(1, domain.vLo, domain.uHi, domain.vHi, false);
  }
  if (!(domain.closedU && domain.closedV) || !usablePeriod(domain.uPeriod) || !usablePeriod(domain.vPeriod))
    return;
  const QvGePoint2d corners[4] = {
      {domain.uLo, domain.vLo}, {domain.uLo, domain.vHi}, {domain.uHi, domain.vHi}, {domain.uHi, domain.vLo}};
  const auto atCorner = [&](const wrParamVertex* v) {
    return std::any_of(std::begin(corners), std::end(corners),
                       [&](const QvGePoint2d& corner) { return v->uv.coincides(corner, tolerance); });
  };
  for (std::size_t i = 0; i < n; ++i) {
    if (!atCorner(vertices[i]))
      continue;
    // The nearest vertex before it that is not at a corner.
    std::size_t j = before(i, n);
    while (j != i && atCorner(vertices[j]))
      j = before(j, n);
    if (j == i)
      return;
    const QvGePoint2d& near = vertices[j]->uv;
    QvGePoint2d& uv = vertices[i]->uv;
    uv.x = domain.uLo + std::floor((near.x - domain.uLo) / domain.uPeriod + 0.5) * domain.uPeriod;
    uv.y = domain.vLo + std::floor((near.y - domain.vLo) / domain.vPeriod + 0.5) * domain.vPeriod;
  }
}

void wrParamLoop::classify(const wrSurfaceDomain& domain, double t)
{
  const std::size_t n = vertices.size();
  if (n < 2)
    return;
  split = 0;
  kind = kNoArea;
  if (domain.closedU || domain.closedV) {
    // Unwrapping: the walk starts where a step does not jump and moves each vertex
    // behind a jump by whole periods toward the vertex before it in the walk.
    std::size_t s = 0;
    while (s < n && jumpOf(domain, vertices[s]->uv, vertices[after(s, n)]->uv).any())
      ++s;
    // Every step jumping leaves no start: the loop stays as it is.
    if (s < n) {
      const auto walk = [&](bool forward) {
        // False when a vertex on a seam and a singular side stopped the walk.
        std::size_t h = s;
        do {
          const std::size_t k = forward ? after(h, n) : before(h, n);
          QvGePoint2d& to = vertices[k]->uv;
          const QvGePoint2d& from = vertices[h]->uv;
          const Jump jump = jumpOf(domain, from, to);
          if (jump.any() && k != s) {
            const bool poleSeam = domain.classify(to, t) == 3;
            if (jump.u)
              shiftToward(from.x, to.x, domain.uPeriod, domain.uSeamJump, poleSeam);
            if (jump.v)
              shiftToward(from.y, to.y, domain.vPeriod, domain.vSeamJump, poleSeam);
            if (poleSeam)
              return false;
          }
          h = k;
        } while (h != s);
        return true;
      };
      bool backward = !walk(true);
      if (!backward) {
        const Jump closing = jumpOf(domain, vertices[s]->uv, vertices[before(s, n)]->uv);
        const bool singularV = domain.singularVLo || domain.singularVHi;
        const bool singularU = domain.singularULo || domain.singularUHi;
        backward =
            (closing.u && singularV) || (closing.v && singularU) || (domain.closedU && domain.closedV && closing.any());
      }
      if (backward)
        walk(false);
    }
  }
  if (!domain.planeOrNurbs)
    for (std::size_t i = 0; i < n; ++i) {
      const QvGePoint2d& a = vertices[i]->uv;
      const QvGePoint2d& b = vertices[after(i, n)]->uv;
      const Jump jump = jumpOf(domain, a, b);
      if (!jump.any())
        continue;
      const double along = jump.u ? b.x - a.x : a.y - b.y;
      kind = along > 0.0 ? kAroundSeam : kAroundSeamReversed;
      return;
    }
  double area = 0.0;
  for (std::size_t i = 0; i + 1 < n; ++i)
    area += vertices[i]->uv.x * vertices[i + 1]->uv.y - vertices[i + 1]->uv.x * vertices[i]->uv.y;
  const QvGePoint2d& first = vertices.front()->uv;
  const QvGePoint2d& last = vertices.back()->uv;
  if (!last.coincides(first))
    area += last.x * first.y - first.x * last.y;
  kind = area > 1e-10 ? kCounterClockwise : area < -1e-10 ? kClockwise : kNoArea;
}

void wrParamLoop::resolveSeamSteps(const wrSurfaceDomain& domain, double t)
{
  const std::size_t n = vertices.size();
  if (n == 0)
    return;
  const auto onUSide = [&](double u) { return std::fabs(u - domain.uLo) <= t || std::fabs(u - domain.uHi) <= t; };
  const auto onVSide = [&](double v) { return std::fabs(v - domain.vLo) <= t || std::fabs(v - domain.vHi) <= t; };
  const auto onU = [&](const QvGePoint2d& p) { return domain.closedU && onUSide(p.x); };
  const auto onV = [&](const QvGePoint2d& p) { return domain.closedV && onVSide(p.y); };
  std::size_t start = 0;
  while (start < n && domain.onSeam(vertices[start]->uv, t))
    ++start;
  if (start == n)
    return;
  // Flips a seam value to the other side: each step tries q's side, then p's, and
  // stops when neither is on a side; four flips are enough for any step.
  const auto flipAcross = [&](double& p, double& q, double lo, double hi, double jump) {
    const auto at = [t](double x, double side) { return std::fabs(x - side) <= t; };
    for (int flips = 0; flips < 4 && std::fabs(p - q) >= jump; ++flips) {
      if (at(q, hi))
        q = lo;
      else if (at(q, lo))
        q = hi;
      else if (at(p, hi))
        p = lo;
      else if (at(p, lo))
        p = hi;
      else
        return;
    }
  };
  const QvGeTolerance tolerance(t, t);
  for (std::size_t k = 0; k < n; ++k) {
    QvGePoint2d& p = vertices[(start + k) % n]->uv;
    QvGePoint2d& q = vertices[(start + k + 1) % n]->uv;
    if (kind & 4) {
      if (domain.closedU)
        flipAcross(p.x, q.x, domain.uLo, domain.uHi, domain.uSeamJump);
      if (domain.closedV)
        flipAcross(p.y, q.y, domain.vLo, domain.vHi, domain.vSeamJump);
      continue;
    }
    if (p.coincides(q, tolerance))
      continue;
    const auto other = [t](double x, double lo, double hi) { return std::fabs(x - lo) <= t ? hi : lo; };
    if (onU(q) && !onU(p) && std::fabs(p.x - q.x) >= domain.uSeamJump)
      q.x = other(q.x, domain.uLo, domain.uHi);
    if (onV(q) && !onV(p) && std::fabs(p.y - q.y) >= domain.vSeamJump)
      q.y = other(q.y, domain.vLo, domain.vHi);
    if (onU(p) && onU(q) && !onV(p) && !onV(q)) {
      // The step runs along the u seam.
      const double dv = std::fabs(p.y - q.y);
      if (dv >= domain.vSeamJump || dv <= t)
        q.x = p.x;
      else
        p.x = q.x = ((kind & 2) && p.y < q.y) || ((kind & 1) && p.y > q.y) ? domain.uLo : domain.uHi;
    }
    if (onV(p) && onV(q) && !onU(p) && !onU(q)) {
      // The step runs along the v seam.
      const double du = std::fabs(p.x - q.x);
      if (du >= domain.uSeamJump || du <= t)
        q.y = p.y;
      else
        p.y = q.y = ((kind & 2) && p.x < q.x) || ((kind & 1) && p.x > q.x) ? domain.vHi : domain.vLo;
    }
  }
  if (kind & 4)
    return;
  // A corner vertex moves toward its neighbour, found past any other corner vertices.
  const auto atCorner = [&](const QvGePoint2d& p) { return onU(p) && onV(p); };
  for (std::size_t e = 0; e < n; ++e) {
    QvGePoint2d& corner = vertices[e]->uv;
    if (!atCorner(corner))
      continue;
    const bool forward = e + 1 < n;
    std::size_t f = forward ? e + 1 : before(e, n);
    for (std::size_t steps = 1; steps < n && atCorner(vertices[f]->uv); ++steps)
      f = forward ? after(f, n) : before(f, n);
    if (f == e)
      continue;
    const QvGePoint2d& near = vertices[f]->uv;
    if (std::fabs(corner.x - near.x) > domain.uSeamJump && usablePeriod(domain.uPeriod))
      corner.x += near.x < corner.x ? -domain.uPeriod : domain.uPeriod;
    if (std::fabs(corner.y - near.y) > domain.vSeamJump && usablePeriod(domain.vPeriod))
      corner.y += corner.y > near.y ? -domain.vPeriod : domain.vPeriod;
  }
}

void wrParamLoop::removeDuplicates(double t, RecordPool<wrParamVertex>& pool)
{
  while (vertices.size() >= 2 && duplicates(*vertices.back(), *vertices.front(), t)) {
    handOver(*vertices.back(), *vertices.front(), pool);
    vertices.pop_back();
  }
  for (std::size_t i = 1; i < vertices.size();) {
    if (duplicates(*vertices[i], *vertices[i - 1], t)) {
      handOver(*vertices[i], *vertices[i - 1], pool);
      vertices.erase(vertices.begin() + std::ptrdiff_t(i));
    } else {
      ++i;
    }
  }
  if (vertices.size() == 1) {
    pool.release(vertices.front());
    vertices.clear();
  }
}

void wrParamLoop::bridgeDiagonalJumps(const wrSurfaceDomain& domain, RecordPool<wrParamVertex>& pool)
{
  if (!domain.closedU || !domain.closedV)
    return;
  const auto nearestCorner = [&](const QvGePoint2d& p) {
    return QvGePoint2d(std::fabs(p.x - domain.uLo) <= std::fabs(p.x - domain.uHi) ? domain.uLo : domain.uHi,
                       std::fabs(p.y - domain.vLo) <= std::fabs(p.y - domain.vHi) ? domain.vLo : domain.vHi);
  };
  // Each bridge adds at most three vertices; no more than three per original vertex.
  std::size_t budget = 3 * vertices.size();
  for (std::size_t i = 0; i < vertices.size();) {
    const wrParamVertex& prev = *vertices[before(i, vertices.size())];
    const wrParamVertex& cur = *vertices[i];
    if (!(std::fabs(prev.uv.x - cur.uv.x) > domain.uSeamJump && std::fabs(prev.uv.y - cur.uv.y) > domain.vSeamJump)) {
      ++i;
      continue;
    }
    const QvGePoint2d pc = nearestCorner(prev.uv);
    const QvGePoint2d cc = nearestCorner(cur.uv);
    const QvGePoint2d x(cc.x, pc.y);
    const bool prevAt = prev.uv.coincides(pc);
    const bool curAt = cur.uv.coincides(cc);
    std::vector<wrParamVertex*> bridge;
    if (prevAt) {
      bridge.push_back(newVertex(x, prev.index, pool));
      bridge.push_back(newVertex(x, prev.index, pool));
      if (!curAt)
        bridge.push_back(newVertex(cc, prev.index, pool));
    } else if (curAt) {
      bridge.push_back(newVertex(pc, cur.index, pool));
      bridge.push_back(newVertex(x, cur.index, pool));
      bridge.push_back(newVertex(x, cur.index, pool));
    }
    if (bridge.empty() || bridge.size() > budget) {
      ++i;
      continue;
    }
    budget -= bridge.size();
    vertices.insert(vertices.begin() + std::ptrdiff_t(i), bridge.begin(), bridge.end());
  }
}

void wrParamLoop::appendCopies(std::size_t start, const QvGePoint2dArray& source, RecordPool<wrParamVertex>& pool,
                               const std::vector<std::int32_t>* indices)
{
  const std::size_t count = source.length();
  if (start >= count)
    return;
  if (indices && indices->size() != count)
    throw QvError(eInvalidIndex);
  vertices.reserve(vertices.size() + count - start);
  for (std::size_t i = start; i < count; ++i)
    vertices.push_back(newVertex(source[std::uint32_t(i)], indices ? (*indices)[i] : -1, pool));
}

// --- The face ---

void prepareFaceLoops(FaceLoops& face, bool reversed)
{
  for (const wrParamLoop& loop : face.loops)
    for (const wrParamVertex* vertex : loop.vertices)
      if (!std::isfinite(vertex->uv.x) || !std::isfinite(vertex->uv.y))
        throw QvError(eInvalidInput);
  wrSurface& adaptor = *face.adaptor;
  RecordPool<wrParamVertex>& pool = *face.vertexPool;
  // A step with no bound, one wider than the face, or the unbounded step of an open
  // direction on the iso-line path leaves the tolerance to the face's box.
  double t0 = adaptor.stepTolerance();
  // Measured here, not kept: the loops change below.
  wrParamBox box;
  box.fromFace(face);
  if (!std::isfinite(t0) || 1e3 * t0 > std::max(box.uMax - box.uMin, box.vMax - box.vMin))
    t0 = 1e-5 * std::min(box.uMax - box.uMin, box.vMax - box.vMin);
  const wrSurfaceDomain domain(adaptor);
  const bool closed = domain.closedU || domain.closedV;
  std::vector<wrParamLoop>& loops = face.loops;
  for (std::size_t i = 0; i < loops.size();) {
    wrParamLoop& loop = loops[i];
    if (loop.vertices.size() < 3) {
      loops.erase(loops.begin() + std::ptrdiff_t(i));
      continue;
    }
    const bool givenClosed = loop.isExplicitlyClosed();
    if (givenClosed)
      loop.vertices.pop_back();
    loop.snapToDomain(domain, 1e-6);
    if (closed) {
      if (domain.singularULo)
        loop.collapsePoleRun(domain.uLo, 0, 1, pool);
      if (domain.singularUHi)
        loop.collapsePoleRun(domain.uHi, 0, 1, pool);
      if (domain.singularVLo)
        loop.collapsePoleRun(domain.vLo, 1, 0, pool);
      if (domain.singularVHi)
        loop.collapsePoleRun(domain.vHi, 1, 0, pool);
      loop.fixPoleCorners(domain, reversed, 1e-6);
    }
    loop.classify(domain, 1e-6);
    if (closed) {
      loop.snapToDomain(domain, 1e-6);
      loop.resolveSeamSteps(domain, 1e-4);
    }
    loop.removeDuplicates(t0, pool);
    if (domain.closedU && domain.closedV)
      loop.bridgeDiagonalJumps(domain, pool);
    if (loop.vertices.empty()) {
      loops.erase(loops.begin() + std::ptrdiff_t(i));
      continue;
    }
    if (givenClosed)
      loop.vertices.push_back(loop.vertices.front());
    ++i;
  }
}
