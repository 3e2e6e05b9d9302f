#include "geometry/QvGePolyline2d.h"

#include "geometry/QvGeMatrix3x3.h"
#include "runtime/QvError.h"
#include "runtime/QvResult.h"

#include <algorithm>
#include <cmath>

QvGePolyline2d::QvGePolyline2d(const QvGePoint2dArray& vertices, const QvGeDoubleArray& bulges, bool closed)
    : m_bulges(bulges)
    , m_vertices(vertices)
    , m_closed(closed)
{
}

bool QvGePolyline2d::matchesKind(QvGeKind kind) const
{
  return kind == kGePolyline2d || QvGeSplineEnt2d::matchesKind(kind);
}

QvGeKind QvGePolyline2d::kind() const
{
  return kGePolyline2d;
}

bool QvGePolyline2d::hasBulges() const
{
  return std::any_of(m_bulges.begin(), m_bulges.end(), [](double bulge) { return !scalarIsZero(bulge, 1e-10); });
}

unsigned QvGePolyline2d::pieceCount() const
{
  const unsigned count = m_vertices.length();
  if (count == 0)
    return 0;
  return m_closed ? count : count - 1;
}

QvGePolyline2d::Piece QvGePolyline2d::pieceAt(unsigned i) const
{
  Piece piece;
  const QvGePoint2d& from = m_vertices[i];
  const QvGePoint2d& to = m_vertices[(i + 1) % m_vertices.length()];
  if (from.coincides(to, geGlobalTolerance))
    return piece;
  piece.empty = false;
  const double bulge = i < m_bulges.length() ? m_bulges[i] : 0.0;
  if (std::fabs(bulge) > geGlobalTolerance.equalVector)
  {
    piece.isArc = true;
    piece.arc.assignByBulge(from, to, bulge, false);
    piece.radius = piece.arc.radius();
    piece.length = piece.radius * std::fabs(piece.arc.sweep());
  }
  else
  {
    piece.segment.assign(from, to);
    piece.length = piece.segment.length();
  }
  return piece;
}

double QvGePolyline2d::totalLength() const
{
  double total = 0.0;
  for (unsigned i = 0; i < pieceCount(); ++i)
    total += pieceAt(i).length;
  return total;
}

QvGeEntity2d& QvGePolyline2d::applyMatrix(const QvGeMatrix3x3& m)
{
  QvGePoint2d* vertices = m_vertices.writableData();
  for (unsigned i = 0; i < m_vertices.length(); ++i)
    vertices[i].applyMatrix(m);
  if (m.det2() < 0.0)
  {
    double* bulges = m_bulges.writableData();
    for (unsigned i = 0; i < m_bulges.length(); ++i)
      bulges[i] = -bulges[i];
  }
  return *this;
}

void QvGePolyline2d::getParamRange(QvGeParamRange& range) const
{
  range.setBounded(0.0, totalLength());
}

double QvGePolyline2d::paramAtPoint(const QvGePoint2d& p, const QvGeTolerance& tol) const
{
  if (m_vertices.isEmpty())
    throw QvError_InvalidIndex();
  double start = 0.0;
  for (unsigned i = 0; i < pieceCount(); ++i)
  {
    const Piece piece = pieceAt(i);
    if (piece.empty)
      continue;
    if (piece.isArc && piece.arc.containsPoint(p, tol))
    {
      // A point within the tolerance before the arc's start would otherwise get
      // the parameter of a whole turn: clamp it to the nearer end.
      const double sweep = std::fabs(piece.arc.sweep());
      double angle = piece.arc.paramAtPoint(p, tol);
      if (angle > sweep)
        angle = angle - sweep < kGeTwoPi - angle ? sweep : 0.0;
      return start + piece.radius * angle;
    }
    if (!piece.isArc && piece.segment.containsPoint(p, tol))
      return start + piece.length * piece.segment.paramAtPoint(p, tol);
    start += piece.length;
  }
  if (!p.coincides(m_vertices.last(), geGlobalTolerance))
    geErrorHook(eInvalidInput);
  return start;
}

bool QvGePolyline2d::isClosedCurve(const QvGeTolerance& tol) const
{
  return m_closed;
}

bool QvGePolyline2d::getStartPoint(QvGePoint2d& p) const
{
  if (m_vertices.isEmpty())
    return false;
  p = m_vertices.first();
  return true;
}

bool QvGePolyline2d::getEndPoint(QvGePoint2d& p) const
{
  if (m_vertices.isEmpty())
    return false;
  p = m_vertices.last();
  return true;
}

QvGePoint2d QvGePolyline2d::evaluate(double t) const
{
  if (m_vertices.isEmpty())
    throw QvError_InvalidIndex();
  if (!(t >= 0.0) || std::isinf(t))
  {
    geErrorHook(eInvalidInput);
    return m_vertices.first();
  }
  // A closed polyline wraps whole laps at once instead of walking them.
  if (m_closed)
  {
    const double total = totalLength();
    if (total > 0.0 && t > total)
      t = std::fmod(t, total);
  }
  // A second walk takes what rounding leaves beyond the closing segment.
  for (int walk = 0; walk < 2; ++walk)
  {
    bool consumed = false;
    for (unsigned i = 0; i < pieceCount(); ++i)
    {
      const Piece piece = pieceAt(i);
      if (piece.empty)
        continue;
      if (t <= piece.length)
        return piece.isArc ? piece.arc.evaluate(t / piece.radius) : piece.segment.evaluate(t / piece.length);
      t -= piece.length;
      consumed = true;
    }
    if (!m_closed || !consumed)
      break;
  }
  if (std::fabs(t) > 1e-10)
    geErrorHook(eInvalidInput);
  return m_vertices.last();
}

void QvGePolyline2d::samplePointsBetween(double from, double to, double chordTolerance, QvGePoint2dArray& points,
                                         QvGeDoubleArray* params) const
{
  if (from == to)
  {
    from = 0.0;
    to = totalLength();
  }
  if (to < from)
    return;
  double start = 0.0;
  bool walking = false;
  for (unsigned i = 0; i < pieceCount(); ++i)
  {
    const Piece piece = pieceAt(i);
    if (piece.empty)
      continue;
    const double pieceEnd = start + piece.length;
    if (!walking)
    {
      if (!(start <= from && from < pieceEnd))
      {
        start = pieceEnd;
        continue;
      }
      walking = true;
    }
    const double first = std::max(from, start);
    const double last = std::min(pieceEnd, to);
    if (piece.isArc)
      piece.arc.samplePointsBetween((first - start) / piece.radius, (last - start) / piece.radius, chordTolerance,
                                    points, params);
    else
      piece.segment.samplePointsBetween((first - start) / piece.length, (last - start) / piece.length,
                                        chordTolerance, points, params);
    if (to <= pieceEnd)
      return;
    start = pieceEnd;
  }
}
