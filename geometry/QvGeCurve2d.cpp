#include "geometry/QvGeCurve2d.h"

#include "geometry/QvGeEqualStepSampler.h"
#include "runtime/QvResult.h"

bool QvGeCurve2d::matchesKind(QvGeKind kind) const
{
  return kind == kGeCurve2d || QvGeEntity2d::matchesKind(kind);
}

QvGeCurve2d& QvGeCurve2d::reverseParameter()
{
  geErrorHook(eNotImplemented);
  return *this;
}

bool QvGeCurve2d::setParamRange(const QvGeParamRange& range)
{
  return false;
}

QvGePoint2d QvGeCurve2d::evaluateWithDerivatives(double t, int count, QvGeVector2dArray& derivatives) const
{
  geErrorHook(eNotImplemented);
  return QvGePoint2d::originPoint;
}

void QvGeCurve2d::samplePointsByCount(int count, QvGePoint2dArray& points) const
{
  QvGeParamRange range;
  getParamRange(range);
  if (range.isBounded() && count > 1)
    appendEqualStepSamples(*this, range, count, points);
}
