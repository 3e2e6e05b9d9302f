#include "geometry/QvGeTess.h"

#include "geometry/QvGeLineSeg2d.h"
#include "runtime/QvAllocator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace QvGeTess
{
namespace
{
QvGePoint2d pointOf(const Vertex* v)
{
  return v->owner->pointAt(v->index);
}

double cross(const QvGeVector2d& a, const QvGeVector2d& b)
{
  return a.x * b.y - a.y * b.x;
}

// The vertex test shared by the merge and the division: whether the corner at v is
// reflex, straight or nearly straight, and if so where its probe ends.
bool needsDiagonal(const Vertex* v, double probeLength, QvGePoint2d& probeEnd)
{
  const QvGePoint2d p = pointOf(v);
  const QvGeVector2d m = p - pointOf(v->prev);
  const QvGeVector2d w = p - pointOf(v->next);
  const double lm = m.norm();
  const double lw = w.norm();
  if (lm <= 1e-10 || lw <= 1e-10)
    return false;
  const double sine = cross(m, w) / lm / lw;
  if (!(sine <= 0.1 && (sine <= 0.0 || m.dot(w) <= 0.0)))
    return false;
  const double k = probeLength / lm;
  if (sine >= -0.2)
    probeEnd = p + QvGeVector2d(k * m.y, -k * m.x);
  else
    probeEnd = p + m * k + w * (probeLength / lw);
  return true;
}

std::uint32_t chainVertexCount(const Contour* contour, bool all)
{
  std::uint32_t count = 0;
  for (const Contour* c = contour; c; c = all ? c->next() : nullptr)
    count += c->vertexCount();
  return count;
}
}

QvSmartPtr<Contour> Contour::create(const QvGePoint2d* points, std::uint32_t count)
{
  return QvRxObjectImpl<Contour>::createObject(static_cast<const void*>(points), count, true);
}

QvSmartPtr<Contour> Contour::create(const QvGePoint3d* points, std::uint32_t count)
{
  return QvRxObjectImpl<Contour>::createObject(static_cast<const void*>(points), count, false);
}

Contour::Contour(const void* points, std::uint32_t count, bool is2d)
    : m_points(points)
    , m_pointCount(count)
    , m_flags(is2d ? std::uint32_t(kContour2d) : 0u)
{
}

Contour::~Contour()
{
  while (m_next && m_next->referenceCount() == 1)
  {
    const QvSmartPtr<Contour> following = std::move(m_next);
    m_next = std::move(following->m_next);
  }
  while (m_head)
    removeVertex(m_head);
}

std::uint32_t Contour::vertexCount() const
{
  std::uint32_t count = 0;
  if (const Vertex* v = m_head)
    do
    {
      ++count;
      v = v->next;
    } while (v != m_head);
  return count;
}

Vertex* Contour::addVertex(std::uint32_t index, std::int32_t edgeValue)
{
  if (index >= m_pointCount)
    throw QvError_InvalidIndex();
  Vertex* vertex = static_cast<Vertex*>(allocateMemory(sizeof(Vertex)));
  std::memset(vertex, 0, sizeof(Vertex));
  vertex->index = index;
  vertex->edgeValue = edgeValue;
  linkVertex(vertex);
  return vertex;
}

void Contour::linkVertex(Vertex* vertex)
{
  vertex->owner = this;
  if (!m_head)
  {
    vertex->next = vertex;
    vertex->prev = vertex;
    m_head = vertex;
    return;
  }
  vertex->next = m_head;
  vertex->prev = m_head->prev;
  m_head->prev->next = vertex;
  m_head->prev = vertex;
}

void Contour::removeVertex(Vertex* vertex)
{
  if (vertex == m_head)
    m_head = vertex->next == vertex ? nullptr : vertex->next;
  vertex->prev->next = vertex->next;
  vertex->next->prev = vertex->prev;
  freeMemory(vertex);
}

QvGePoint2d Contour::pointAt(std::uint32_t index) const
{
  if (index >= m_pointCount)
    throw QvError_InvalidIndex();
  if (is2d())
    return static_cast<const QvGePoint2d*>(m_points)[index];
  const QvGePoint3d& p = static_cast<const QvGePoint3d*>(m_points)[index];
  return QvGePoint2d(p.x, p.y);
}

Vertex* Contour::insertBefore(Vertex* position, std::uint32_t index, std::int32_t edgeValue)
{
  Vertex* vertex = static_cast<Vertex*>(allocateMemory(sizeof(Vertex)));
  std::memset(vertex, 0, sizeof(Vertex));
  vertex->owner = position->owner;
  vertex->index = index;
  vertex->edgeValue = edgeValue;
  vertex->next = position;
  vertex->prev = position->prev;
  position->prev->next = vertex;
  position->prev = vertex;
  return vertex;
}

double Contour::extent() const
{
  if (!m_head)
    return 0.0;
  QvGePoint2d low = pointOf(m_head);
  QvGePoint2d high = low;
  const Vertex* v = m_head;
  do
  {
    const QvGePoint2d p = pointOf(v);
    low = QvGePoint2d(std::min(low.x, p.x), std::min(low.y, p.y));
    high = QvGePoint2d(std::max(high.x, p.x), std::max(high.y, p.y));
    v = v->next;
  } while (v != m_head);
  return std::max({std::fabs(low.x), std::fabs(low.y), std::fabs(high.x), std::fabs(high.y), (high - low).norm()});
}

void Contour::removeCoincidentVertices(double tolerance)
{
  const QvGeTolerance tol(tolerance, tolerance);
  for (Contour* c = this; c; c = c->next())
  {
    if (!c->m_head || c->m_head->next == c->m_head)
      continue;
    Vertex* n = c->m_head;
    for (;;)
    {
      Vertex* m = n->next;
      if (pointOf(n).coincides(pointOf(m), tol))
      {
        if (m == c->m_head)
        {
          c->removeVertex(n);
          break;
        }
        c->removeVertex(m);
      }
      else
      {
        if (m == c->m_head)
          break;
        n = m;
      }
    }
  }
}

double Contour::orientationValue() const
{
  double sum = 0.0;
  if (const Vertex* v = m_head)
    do
    {
      const QvGePoint2d a = pointOf(v);
      const QvGePoint2d b = pointOf(v->next);
      sum += a.y * b.x - a.x * b.y;
      v = v->next;
    } while (v != m_head);
  return sum / 2.0;
}

void Contour::updateOrientation()
{
  if (orientationValue() > 0.0)
    m_flags |= kContourPositive;
  else
    m_flags &= ~std::uint32_t(kContourPositive);
}

void Contour::reverse()
{
  if (Vertex* v = m_head)
  {
    std::int32_t carried = v->prev->edgeValue;
    do
    {
      Vertex* following = v->next;
      std::swap(carried, v->edgeValue);
      std::swap(v->next, v->prev);
      v = following;
    } while (v != m_head);
  }
  m_flags ^= kContourPositive;
}

void Contour::bridgeTo(Vertex* a, Contour* other, Vertex* b)
{
  Vertex* aCopy = insertBefore(a, a->index, 0);
  Vertex* bCopy = insertBefore(b, b->index, 0);
  aCopy->next = b;
  b->prev = aCopy;
  bCopy->next = a;
  a->prev = bCopy;
  for (Vertex* v = b; v != a; v = v->next)
    v->owner = this;
  m_head = a;
  other->m_head = nullptr;
}

bool Contour::collectCrossings(const Vertex* a, const Vertex* b, const QvGePoint2d& bPoint, bool all,
                               QvArray<Crossing>& crossings) const
{
  crossings.clear();
  const QvGePoint2d start = pointOf(a);
  const QvGeVector2d d1 = bPoint - start;
  const auto sharesIndex = [&](const Vertex* v) { return v->index == a->index || (b && v->index == b->index); };
  for (const Contour* c = this; c; c = all ? c->next() : nullptr)
  {
    Vertex* f = c->m_head;
    if (!f)
      continue;
    do
    {
      const Vertex* h = f->next;
      if (!sharesIndex(f) && !sharesIndex(h))
      {
        const QvGePoint2d fp = pointOf(f);
        const QvGeVector2d d2 = pointOf(h) - fp;
        const QvGeVector2d g = fp - start;
        const double den = d1.y * d2.x - d1.x * d2.y;
        if (den != 0.0)
        {
          const double t = (g.y * d2.x - g.x * d2.y) / den;
          const double u = (g.y * d1.x - g.x * d1.y) / den;
          if (t >= 0.0 && t < 1.0 && u >= 0.0 && u < 1.0)
            crossings.append(Crossing{f, t});
        }
      }
      f = f->next;
    } while (f != c->m_head);
  }
  if (Crossing* items = crossings.writableData())
    std::sort(items, items + crossings.length(), [](const Crossing& x, const Crossing& y) { return x.t < y.t; });
  return !crossings.isEmpty();
}

bool isInCone(const Vertex* p, const Vertex* q)
{
  const QvGePoint2d point = pointOf(p);
  const QvGeVector2d a = point - pointOf(p->prev);
  const QvGeVector2d b = point - pointOf(p->next);
  const QvGeVector2d c = point - pointOf(q);
  if (cross(a, b) >= 0.0)
    return cross(a, c) > 0.0 && cross(c, b) > 0.0;
  return !(cross(c, a) > 0.0 && cross(b, c) > 0.0);
}

Vertex* findVisibleVertex(const Contour* contour, const Vertex* r, QvArray<Crossing>& crossings, bool all)
{
  const QvGePoint2d from = pointOf(r);
  double best = 1e300;
  // Candidates at equal distances could take turns for ever; no search needs more
  // rounds than there are vertices to choose from.
  std::uint32_t rounds = chainVertexCount(contour, all) + 1;
  while (!crossings.isEmpty())
  {
    Vertex* e1 = crossings[0].edge;
    Vertex* e2 = e1->next;
    if (all && r->owner == e1->owner)
      return nullptr;
    const bool firstFits = e1->prev != r && isInCone(e1, r) && isInCone(r, e1);
    const bool secondFits = e2->next != r && isInCone(e2, r) && isInCone(r, e2);
    if (!firstFits && !secondFits)
    {
      if (crossings.length() < 2)
        return nullptr;
      // The two sides of one bridge: look past it.
      const Vertex* other = crossings[1].edge;
      if (e1->index == other->next->index && e1->next->index == other->index)
      {
        crossings.removeAt(0);
        continue;
      }
      return nullptr;
    }
    const double d1 = (pointOf(e1) - from).normSquared();
    const double d2 = (pointOf(e2) - from).normSquared();
    Vertex* candidate = firstFits && secondFits ? (d1 < d2 ? e1 : e2) : firstFits ? e1 : e2;
    const double d = candidate == e1 ? d1 : d2;
    if (d > best || d <= 1e-10 || rounds-- == 0)
      return nullptr;
    best = d;
    if (!contour->collectCrossings(r, candidate, pointOf(candidate), all, crossings))
      return candidate;
  }
  return nullptr;
}

void Contour::mergeHoles(double extent)
{
  removeCoincidentVertices(1e-15 * extent);
  for (Contour* c = this; c->next();)
    if (!c->next()->m_head)
      c->setNext(c->next()->next());
    else
      c = c->next();
  if (!m_head)
    return;

  updateOrientation();
  if (!(m_flags & kContourPositive))
    reverse();
  for (Contour* c = next(); c; c = c->next())
  {
    c->updateOrientation();
    if (c->m_flags & kContourPositive)
      c->reverse();
  }

  const double probeLength = 1.1 * extent;
  QvArray<Crossing> crossings;
  while (Contour* hole = next())
  {
    bool bridged = false;
    Vertex* r = hole->m_head;
    do
    {
      QvGePoint2d probeEnd;
      if (needsDiagonal(r, probeLength, probeEnd) && collectCrossings(r, nullptr, probeEnd, true, crossings) &&
          crossings[0].edge->owner != hole)
      {
        if (Vertex* f = findVisibleVertex(this, r, crossings, true))
        {
          if (f->owner == this)
          {
            bridgeTo(f, hole, r);
            setNext(hole->next());
          }
          else
          {
            Contour* other = f->owner;
            hole->bridgeTo(r, other, f);
            Contour* before = hole;
            while (before->next() != other)
              before = before->next();
            before->setNext(other->next());
          }
          bridged = true;
          break;
        }
      }
      r = r->next;
    } while (r != hole->m_head);
    // A hole that no probe can join to the region (it lies outside the outer
    // contour, or is walled in on every side) is left out rather than tried again.
    if (!bridged)
      setNext(hole->next());
  }
}

void Contour::decompose(double extent)
{
  const double probeLength = 1.1 * extent;
  QvArray<Crossing> crossings;
  for (Contour* q = this; q; q = q->next())
  {
    bool split = true;
    while (split)
    {
      split = false;
      if (q->vertexCount() <= 3)
        break;
      q->m_flags &= ~std::uint32_t(kContourUnresolved);
      Vertex* r = q->m_head;
      do
      {
        QvGePoint2d probeEnd;
        if (needsDiagonal(r, probeLength, probeEnd))
        {
          q->m_flags |= kContourUnresolved;
          if (q->collectCrossings(r, nullptr, probeEnd, false, crossings))
            if (Vertex* o = findVisibleVertex(q, r, crossings, false))
            {
              q->m_flags &= ~std::uint32_t(kContourUnresolved);
              q->splitByDiagonal(r, o);
              split = true;
              break;
            }
        }
        r = r->next;
      } while (r != q->m_head);
      if (!split && (q->m_flags & kContourUnresolved))
        split = q->splitAtTouchingVertex();
    }
  }
}

void Contour::splitByDiagonal(Vertex* r, Vertex* o)
{
  const QvSmartPtr<Contour> splitOff = QvRxObjectImpl<Contour>::createObject(m_points, m_pointCount, is2d());
  Vertex* rCopy = insertBefore(r, r->index, 0);
  Vertex* oCopy = insertBefore(o, o->index, 0);
  oCopy->next = r;
  r->prev = oCopy;
  rCopy->next = o;
  o->prev = rCopy;
  m_head = r;
  splitOff->m_head = o;
  splitOff->setNext(next());
  setNext(splitOff.get());
}

bool Contour::splitAtTouchingVertex()
{
  Vertex* q = m_head;
  if (!q)
    return false;
  do
  {
    const QvGePoint2d p = pointOf(q);
    Vertex* s = q->next->next;
    while (s != q && s != q->prev)
    {
      Vertex* d = s->next;
      const QvGePoint2d sp = pointOf(s);
      const QvGePoint2d dp = pointOf(d);
      if (QvGeLineSeg2d(sp, dp).containsPoint(p, geGlobalTolerance))
      {
        m_flags &= ~std::uint32_t(kContourUnresolved);
        const QvGeVector2d edge = dp - sp;
        const double t = (p - sp).dot(edge) / edge.normSquared();
        if (std::fabs(t - 1.0) > 1e-10)
          d = insertBefore(d, q->index, d->edgeValue);
        Vertex* b = q->prev;
        const QvSmartPtr<Contour> splitOff = QvRxObjectImpl<Contour>::createObject(m_points, m_pointCount, is2d());
        b->next = d;
        d->prev = b;
        s->next = q;
        q->prev = s;
        m_head = b;
        splitOff->m_head = q;
        splitOff->setNext(next());
        setNext(splitOff.get());
        return true;
      }
      s = d;
    }
    q = q->next;
  } while (q != m_head);
  return false;
}

QvSmartPtr<Contour> Contour::copyChain(bool all) const
{
  QvSmartPtr<Contour> first;
  Contour* last = nullptr;
  for (const Contour* c = this; c; c = all ? c->next() : nullptr)
  {
    const QvSmartPtr<Contour> copy = QvRxObjectImpl<Contour>::createObject(c->m_points, c->m_pointCount, c->is2d());
    copy->m_flags |= c->m_flags & kContourPositive;
    if (const Vertex* v = c->m_head)
      do
      {
        copy->addVertex(v->index, v->edgeValue);
        v = v->next;
      } while (v != c->m_head);
    if (last)
      last->setNext(copy.get());
    else
      first = copy;
    last = copy.get();
  }
  return first;
}
}

QvSmartPtr<QvGeTess::Contour> tessellateContours(QvGeTess::Contour* first, int flags)
{
  if (!first)
    return nullptr;
  QvSmartPtr<QvGeTess::Contour> chain = (flags & kTessWorkOnCopy) ? first->copyChain(true) : first;
  const double extent = first->extent();
  if (!(flags & kTessSkipMerge))
  {
    chain->mergeHoles(extent);
    if (!chain->head())
      return nullptr;
  }
  chain->decompose(extent);
  return chain;
}
