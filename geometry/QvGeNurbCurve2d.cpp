#include "geometry/QvGeNurbCurve2d.h"

#include "geometry/QvGeLine2d.h"
#include "geometry/QvGeMatrix3x3.h"

#include <algorithm>
#include <cmath>

namespace
{
// The line search halves its tolerance per level; it goes no finer than this share
// of the control box, and no deeper than this many levels (nor halves a crossing
// more often).
constexpr double kRelativeSearchFloor = 1e-9;
constexpr int kMaxSearchDepth = 64;
}

QvGeNurbCurve2d::QvGeNurbCurve2d()
    : m_impl(new QvGeNurbCurve2dImpl)
{
}

QvGeNurbCurve2d::QvGeNurbCurve2d(const QvGeNurbCurve2d& other)
    : QvGeSplineEnt2d(other)
    , m_impl(new QvGeNurbCurve2dImpl(*other.m_impl))
{
}

QvGeNurbCurve2d::QvGeNurbCurve2d(std::int32_t degree, const QvGeKnotSequence& knots,
                                 const QvGePoint2dArray& controlPoints, const QvGeDoubleArray& weights, bool periodic)
    : QvGeNurbCurve2d()
{
  if (m_impl->takeControlData(degree, knots, controlPoints, weights) && periodic)
    m_impl->flags = kNurbPeriodic;
}

QvGeNurbCurve2d::~QvGeNurbCurve2d()
{
  delete m_impl;
}

QvGeNurbCurve2d& QvGeNurbCurve2d::operator=(const QvGeNurbCurve2d& other)
{
  if (this != &other)
  {
    QvGeSplineEnt2d::operator=(other);
    *m_impl = *other.m_impl;
  }
  return *this;
}

bool QvGeNurbCurve2d::matchesKind(QvGeKind kind) const
{
  return kind == kGeNurbCurve2d || QvGeSplineEnt2d::matchesKind(kind);
}

QvGeKind QvGeNurbCurve2d::kind() const
{
  return kGeNurbCurve2d;
}

QvGeEntity2d* QvGeNurbCurve2d::duplicate() const
{
  return new QvGeNurbCurve2d(*this);
}

QvGeEntity2d& QvGeNurbCurve2d::applyMatrix(const QvGeMatrix3x3& m)
{
  const double scale = m.axisScale();
  if (QvGePoint2d* points = m_impl->controlPoints.writableData())
    for (std::uint32_t i = 0; i < m_impl->controlPoints.length(); ++i)
      points[i].applyMatrix(m);
  if (double* knots = m_impl->knots.values().writableData())
    for (std::uint32_t i = 0; i < m_impl->knots.length(); ++i)
      knots[i] *= scale;
  // A set range follows the knots, so that it still names the same stretch of curve.
  if (m_impl->paramRange.isBounded())
    m_impl->paramRange.setBounded(m_impl->paramRange.lower * scale, m_impl->paramRange.upper * scale);
  m_impl->emptySpanCache();
  return *this;
}

void QvGeNurbCurve2d::getParamRange(QvGeParamRange& range) const
{
  m_impl->getParamRange(range);
}

QvGeCurve2d& QvGeNurbCurve2d::reverseParameter()
{
  m_impl->reverse();
  return *this;
}

bool QvGeNurbCurve2d::setParamRange(const QvGeParamRange& range)
{
  return m_impl->setParamRange(range);
}

double QvGeNurbCurve2d::paramAtPoint(const QvGePoint2d& p, const QvGeTolerance& tol) const
{
  return m_impl->paramOfPoint(p, tol);
}

bool QvGeNurbCurve2d::isClosedCurve(const QvGeTolerance& tol) const
{
  return m_impl->isClosedCurve(tol);
}

bool QvGeNurbCurve2d::getStartPoint(QvGePoint2d& p) const
{
  p = m_impl->startPoint();
  return true;
}

bool QvGeNurbCurve2d::getEndPoint(QvGePoint2d& p) const
{
  p = m_impl->endPoint();
  return true;
}

QvGePoint2d QvGeNurbCurve2d::evaluate(double t) const
{
  return m_impl->pointAtWrapped(t);
}

void QvGeNurbCurve2d::samplePointsBetween(double from, double to, double chordTolerance, QvGePoint2dArray& points,
                                          QvGeDoubleArray* params) const
{
  points.unshare();
  const double working = chordTolerance > 0.0 ? chordTolerance * 0.25 : controlBoxTolerance(500.0);
  m_impl->sampleRange(from, to, working, points, params);
}

std::int32_t QvGeNurbCurve2d::curveDegree() const
{
  return m_impl->degree;
}

const QvGeKnotSequence& QvGeNurbCurve2d::knotSequence() const
{
  return m_impl->knots;
}

std::int32_t QvGeNurbCurve2d::controlPointCount() const
{
  return m_impl->controlPointCount();
}

QvGePoint2d QvGeNurbCurve2d::controlPoint(std::int32_t index) const
{
  if (index < 0)
    throw QvError_InvalidIndex();
  return m_impl->controlPoints[static_cast<std::uint32_t>(index)];
}

bool QvGeNurbCurve2d::isRational() const
{
  return m_impl->isRational();
}

bool QvGeNurbCurve2d::isPeriodic() const
{
  return (m_impl->flags & kNurbPeriodic) != 0;
}

const QvGeDoubleArray& QvGeNurbCurve2d::weights() const
{
  return m_impl->weights;
}

QvGeNurbCurve2d& QvGeNurbCurve2d::assignNurbsData(std::int32_t degree, const QvGeKnotSequence& knots,
                                                  const QvGePoint2dArray& controlPoints, const QvGeDoubleArray& weights)
{
  m_impl->assignControlData(degree, knots, controlPoints, weights);
  return *this;
}

double QvGeNurbCurve2d::startParameter() const
{
  return m_impl->startParameter();
}

double QvGeNurbCurve2d::endParameter() const
{
  return m_impl->endParameter();
}

bool QvGeNurbCurve2d::getLine(QvGeLine2d& line, const QvGeTolerance& tol) const
{
  return m_impl->getLine(line, tol);
}

double QvGeNurbCurve2d::controlBoxTolerance(double divisor) const
{
  if (std::fabs(divisor) <= 1e-10)
    return 0.0;
  return m_impl->controlBoxLargestSide() / divisor;
}

bool QvGeNurbCurve2d::intersectWithLine(const QvGeLinearEnt2d& line, QvGePoint2dArray& points,
                                        const QvGeTolerance& tol, QvGeDoubleArray* params) const
{
  const std::uint32_t before = points.length();
  QvGeLine2d straight;
  if (getLine(straight, tol))
  {
    QvGePoint2d meeting;
    if (line.intersect(straight, meeting, tol))
    {
      points.append(meeting);
      if (params)
        params->append(paramAtPoint(meeting, geGlobalTolerance));
    }
  }
  else
  {
    const double pointTolerance = std::max(tol.equalPoint, kRelativeSearchFloor * controlBoxTolerance(1.0));
    searchLine(line, startParameter(), endParameter(), controlBoxTolerance(20.0), pointTolerance, points, params, 0);
  }
  return points.length() > before;
}

void QvGeNurbCurve2d::searchLine(const QvGeLinearEnt2d& line, double from, double to, double searchTolerance,
                                 double pointTolerance, QvGePoint2dArray& points, QvGeDoubleArray* params,
                                 int depth) const
{
  QvGePoint2dArray samples;
  QvGeDoubleArray sampleParams;
  samplePointsBetween(from, to, searchTolerance, samples, &sampleParams);
  if (samples.isEmpty())
    throw QvError_InvalidIndex();
  const QvGePoint2d base = line.firstPoint();
  const QvGeVector2d direction = (line.secondPoint() - base).unitCopy();
  const auto side = [&](const QvGePoint2d& p) { return direction.cross(p - base); };
  const auto append = [&](const QvGePoint2d& p, double t) {
    points.append(p);
    if (params)
      params->append(t);
  };
  const bool atEnd = std::fabs(to - endParameter()) <= 1e-10;
  const std::uint32_t count = samples.length();
  for (std::uint32_t c = 0; c + 1 < count; ++c)
  {
    const double d0 = side(samples[c]);
    const double d1 = side(samples[c + 1]);
    // Ends on opposite sides hold a crossing however far they lie from the line.
    const bool crosses = (d0 < 0.0 && d1 > 0.0) || (d0 > 0.0 && d1 < 0.0);
    if (searchTolerance > pointTolerance && depth < kMaxSearchDepth)
    {
      if (std::fabs(d0) <= searchTolerance || std::fabs(d1) <= searchTolerance || crosses)
        searchLine(line, sampleParams[c], sampleParams[c + 1], searchTolerance * 0.5, pointTolerance, points, params,
                   depth + 1);
    }
    else if (std::fabs(d0) <= pointTolerance)
      append(samples[c], sampleParams[c]);
    else if (std::fabs(d1) > pointTolerance && crosses)
    {
      // The crossing between two samples, halved down to the tolerance.
      double low = sampleParams[c];
      double high = sampleParams[c + 1];
      double middle = low;
      QvGePoint2d p = samples[c];
      for (int step = 0; step < kMaxSearchDepth; ++step)
      {
        middle = low + (high - low) * 0.5;
        p = evaluate(middle);
        const double d = side(p);
        if (std::fabs(d) <= pointTolerance)
          break;
        ((d < 0.0) == (d0 < 0.0) ? low : high) = middle;
      }
      append(p, middle);
    }
    else if (atEnd && c + 2 == count && std::fabs(d1) <= pointTolerance)
      append(samples[c + 1], sampleParams[c + 1]);
  }
}
