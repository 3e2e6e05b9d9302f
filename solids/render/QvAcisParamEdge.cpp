// The operations on one edge of a face's triangulation in its parameter plane: its
// ends and direction, side marks, splitting, moving an end, and its class by the
// normals of the triangles on either side.
#include "solids/render/QvAcisMeshRecords.h"

#include "geometry/QvGeVector2d.h"
#include "runtime/QvError.h"

#include <cmath>
#include <numbers>

void wrParamEdge::set(wrParamVertex* newFrom, wrParamVertex* newTo, std::int32_t newOrigin)
{
  from = newFrom;
  to = newTo;
  origin = newOrigin;
  computeAngle();
}

void wrParamEdge::computeAngle()
{
  if (keepAngle)
    return;
  // The unsigned angle from the u axis, taken the long way round only when the
  // direction lies below the axis by more than 1e-10: a direction a hair below it
  // stays near 0, beside the edges that leave along it.
  const double du = to->uv.x - from->uv.x;
  const double dv = to->uv.y - from->uv.y;
  const double unsignedAngle = std::atan2(std::fabs(dv), du);
  angle = dv >= -1e-10 ? unsignedAngle : 2.0 * std::numbers::pi - unsignedAngle;
}

double wrParamEdge::angleFrom(const wrParamVertex* vertex) const
{
  return hasEnd(vertex) ? outgoingAngle(vertex) : kNoAngle;
}

void wrParamEdge::setSideMark(const wrParamVertex* p, const wrParamVertex* q, std::uint8_t value)
{
  if (p == from && q == to)
    forwardMark = value;
  else if (p == to && q == from)
    backwardMark = value;
}

std::uint8_t wrParamEdge::sideMark(const wrParamVertex* p) const
{
  if (p == from)
    return forwardMark;
  return p == to ? backwardMark : 0;
}

void wrParamEdge::splitAt(wrParamVertex* v, RecordPool<wrParamEdge>& pool)
{
  wrParamVertex* a = from;
  wrParamVertex* b = to;
  wrParamEdge* toA = nullptr;
  wrParamEdge* toB = nullptr;
  v->edgeTo(a, toA);
  v->edgeTo(b, toB);
  if (toA)
    toA->origin = origin;
  if (toB)
    toB->origin = origin;
  b->removeEdge(this);
  if (!toB)
    pool.allocate(b, v, origin);
  if (toA) {
    a->removeEdge(this);
    removed = 1;
    return;
  }
  set(a, v, origin);
  v->insertEdgeSorted(this);
}

void wrParamEdge::moveEnd(wrParamVertex* c, wrParamVertex* o)
{
  if (from == c)
    set(o, to, origin);
  else if (to == c)
    set(from, o, origin);
  for (wrParamEdge* link : c->links) {
    wrParamVertex* y = link->otherEnd(c);
    if (y == o)
      continue;
    link->set(o, y, link->origin);
    o->addLink(link);
  }
  c->clearLinks();
}

void wrParamEdge::classifyByNormals(const std::vector<QvGeVector3d>& triangleNormals)
{
  if (leftTriangle == -1 || rightTriangle == -1) {
    origin = 1;
    return;
  }
  for (const std::int32_t t : {leftTriangle, rightTriangle})
    if (t < 0 || std::size_t(t) >= triangleNormals.size())
      throw QvError(eInvalidIndex);
  const QvGeVector3d& left = triangleNormals[std::size_t(leftTriangle)];
  const QvGeVector3d& right = triangleNormals[std::size_t(rightTriangle)];
  const QvGeTolerance tight(1e-8, 1e-8);
  origin = !left.isZeroLength(tight) && !right.isZeroLength(tight) && left.parallelWithin(right, tight) ? 2 : 3;
}

bool distinctParamPoints(const QvGePoint2d& a, const QvGePoint2d& b)
{
  return !b.coincides(a) && !(b - a).isZeroLength();
}

bool distinctParamVertices(const wrParamVertex& a, const wrParamVertex& b)
{
  return distinctParamPoints(a.uv, b.uv);
}
