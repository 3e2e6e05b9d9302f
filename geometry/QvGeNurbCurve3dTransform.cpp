#include "geometry/QvGeEllipArc3d.h"
#include "geometry/QvGeLine3d.h"
#include "geometry/QvGeLineSeg3d.h"
#include "geometry/QvGeMatrix4x4.h"
#include "geometry/QvGeNurbCurve3d.h"
#include "geometry/QvGeNurbCurve3dImpl.h"

#include <algorithm>
#include <cmath>
#include <numbers>

QvGeEntity3d& QvGeNurbCurve3d::applyMatrix(const QvGeMatrix4x4& m)
{
  const std::int32_t fitCount = fitPointCount();
  if (fitCount > 0 && m.isConformal() && !m.hasProjectiveRow())
  {
    for (std::int32_t i = 0; i < fitCount; ++i)
    {
      QvGePoint3d p = m_impl->fitPoints[static_cast<std::uint32_t>(i)];
      replaceFitPoint(i, p.applyMatrix(m));
    }
    QvGeVector3d start = m_impl->startTangent;
    QvGeVector3d end = m_impl->endTangent;
    replaceFitTangents(start.applyMatrix(m), end.applyMatrix(m));
    return *this;
  }
  m_impl->dropFitData();
  const std::int32_t count = controlPointCount();
  if (m.hasProjectiveRow())
  {
    // The homogeneous point (w·P, w) goes through the whole matrix; its last
    // component becomes the weight.
    if (!m_impl->isRational())
      m_impl->weights.setLengthFill(static_cast<std::uint32_t>(count), 1.0);
    for (std::int32_t i = 0; i < count; ++i)
    {
      const QvGePoint3d& p = m_impl->controlPoints[static_cast<std::uint32_t>(i)];
      const double w = m_impl->weights[static_cast<std::uint32_t>(i)];
      double h[4];
      for (int row = 0; row < 4; ++row)
        h[row] = m(row, 0) * w * p.x + m(row, 1) * w * p.y + m(row, 2) * w * p.z + m(row, 3) * w;
      m_impl->controlPoints.setAt(static_cast<std::uint32_t>(i), QvGePoint3d(h[0] / h[3], h[1] / h[3], h[2] / h[3]));
      m_impl->weights.setAt(static_cast<std::uint32_t>(i), h[3]);
    }
  }
  else
  {
    for (std::int32_t i = 0; i < count; ++i)
    {
      QvGePoint3d p = m_impl->controlPoints[static_cast<std::uint32_t>(i)];
      m_impl->controlPoints.setAt(static_cast<std::uint32_t>(i), p.applyMatrix(m));
    }
  }
  m_impl->emptySpanCache();
  return *this;
}

QvGeCurve3d& QvGeNurbCurve3d::reverseParameter()
{
  m_impl->reverse();
  return *this;
}

void QvGeNurbCurve3d::splitAtParameter(double u, QvGeNurbCurve3d*& first, QvGeNurbCurve3d*& second) const
{
  first = nullptr;
  second = nullptr;
  QvGeNurbCurve3dImpl::ControlData halves[2];
  if (!m_impl->splitControlData(u, halves[0], halves[1]))
    return;
  QvGeNurbCurve3d* made[2] = {nullptr, nullptr};
  try
  {
    for (int i = 0; i < 2; ++i)
      if (!halves[i].points.isEmpty())
        made[i] = new QvGeNurbCurve3d(m_impl->degree, halves[i].knots, halves[i].points, halves[i].weights);
  }
  catch (...)
  {
    delete made[0];
    throw;
  }
  first = made[0];
  second = made[1];
}

QvGeNurbCurve3d::QvGeNurbCurve3d(const QvGeEllipArc3d& arc, std::int32_t minimumSegments)
    : QvGeNurbCurve3d()
{
  const double sweep = arc.endAngle() - arc.startAngle();
  const double quarter = std::numbers::pi / 2.0;
  const std::int32_t natural = sweep <= quarter ? 1 : sweep <= 2.0 * quarter ? 2 : sweep <= 3.0 * quarter ? 3 : 4;
  const std::int32_t segments = std::max(natural, minimumSegments);
  const double delta = sweep / segments;
  const double middleWeight = std::cos(delta / 2.0);

  QvGePoint3dArray points;
  QvGeDoubleArray weights;
  points.reserve(2 * static_cast<std::uint32_t>(segments) + 1);
  weights.reserve(2 * static_cast<std::uint32_t>(segments) + 1);
  double angle = arc.startAngle();
  QvGePoint3d previous = arc.evaluate(angle);
  QvGeLine3d previousTangent(previous, arc.tangentDirectionAt(angle));
  points.append(previous);
  weights.append(1.0);
  for (std::int32_t j = 1; j <= segments; ++j)
  {
    angle = arc.startAngle() + j * delta;
    const QvGePoint3d q = arc.evaluate(angle);
    const QvGeLine3d tangent(q, arc.tangentDirectionAt(angle));
    QvGePoint3d middle;
    if (previousTangent.direction().parallelWithin(tangent.direction()))
      middle = arc.evaluate(angle - delta / 2.0);
    else if (!previousTangent.intersectLines(tangent, middle))
      // Tangents that miss each other only by rounding: the corner of the two
      // tangents of an ellipse lies on the ray through the middle of the arc.
      middle = arc.centerPoint() + (arc.evaluate(angle - delta / 2.0) - arc.centerPoint()) / middleWeight;
    points.append(middle);
    weights.append(middleWeight);
    points.append(q);
    weights.append(1.0);
    previousTangent = tangent;
  }

  QvGeDoubleArray knots;
  knots.reserve(2 * static_cast<std::uint32_t>(segments) + 4);
  for (int i = 0; i < 3; ++i)
    knots.append(0.0);
  for (std::int32_t j = 1; j < segments; ++j)
  {
    knots.append(static_cast<double>(j) / segments);
    knots.append(static_cast<double>(j) / segments);
  }
  for (int i = 0; i < 3; ++i)
    knots.append(1.0);
  assignNurbsData(2, QvGeKnotSequence(knots), points, weights);
}

QvGeNurbCurve3d::QvGeNurbCurve3d(const QvGeLineSeg3d& segment)
    : QvGeNurbCurve3d()
{
  QvGeParamRange range;
  QvGePoint3d start;
  QvGePoint3d end;
  segment.getRangeAndEnds(range, start, end);
  assignNurbsData(1, QvGeKnotSequence({range.lower, range.lower, range.upper, range.upper}),
                  {start, end}, QvGeDoubleArray());
}
