#include "geometry/QvGeAngle.h"

#include "geometry/QvGeTolerance.h"
#include "runtime/QvResult.h"

#include <cmath>

double reduceAngle(double a)
{
  return a - std::floor(a / kGeTwoPi) * kGeTwoPi;
}

double raiseByTurnsTo(double a, double bound)
{
  if (!(a < bound))
    return a;
  // fmod of a negative difference lies in (−2π, 0].
  double raised = bound + std::fmod(a - bound, kGeTwoPi);
  if (raised < bound)
    raised += kGeTwoPi;
  return raised;
}

double lowerByTurnsTo(double a, double bound)
{
  if (!(a > bound))
    return a;
  double lowered = bound + std::fmod(a - bound, kGeTwoPi);
  if (lowered > bound)
    lowered -= kGeTwoPi;
  return lowered;
}

double wholeTurnOffset(double a)
{
  if (a > kGePi)
    return std::floor((a + kGePi) / kGeTwoPi) * kGeTwoPi;
  if (a < -kGePi)
    return -std::floor((kGePi - a) / kGeTwoPi) * kGeTwoPi;
  return 0.0;
}

double arcStepForDeviation(double e)
{
  if (!(e > 0.0))
    return kGePi / 16.0;
  if (e < 5e-6)
    return kGeTwoPi / 1000.0;
  if (1.0 - e <= -1.0)
    return kGeHalfPi;
  return 2.0 * std::acos(1.0 - e);
}

int arcSegmentCount(double span, double step)
{
  const double count = std::ceil(std::fabs(span) / step);
  if (!std::isfinite(span) || !std::isfinite(step) || std::isnan(count))
  {
    geErrorHook(eInvalidInput);
    return 0;
  }
  return count > kGeMaxArcSegments ? kGeMaxArcSegments : static_cast<int>(count);
}
