#include "graphics/gi/QvGiLinetypeCurves.h"

#include "geometry/QvGeAngle.h"
#include "geometry/QvGeEllipArc3d.h"
#include "geometry/QvGeLineSeg3d.h"
#include "geometry/QvGePolyline3d.h"
#include "QvTestSupport.h"
#include "runtime/QvError.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace {

TEST(QvGiLinetypeCurvesTest, ACachingCurveAnswersFromItsSamplesInTheWrappedParameters)
{
  const QvGeEllipArc3d ellipse({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 3.0, 1.0, 0.0, kGePi);
  const QvGeCachingCurve3d cache(ellipse, 1e-3);
  ASSERT_GT(cache.sampleCount(), 3u);
  EXPECT_EQ(cache.kind(), kGeCachingCurve3d);
  QvGeParamRange range;
  cache.getParamRange(range);
  EXPECT_EQ(range.lower, 0.0);
  EXPECT_EQ(range.upper, kGePi);

  // The whole length is the sum of the chords; within one span it is proportional.
  const QvGePolyline3d chords(ellipse, 1e-3);
  QvGeParamRange chordRange;
  chords.getParamRange(chordRange);
  const double total = cache.lengthBetween(0.0, kGePi);
  EXPECT_NEAR(total, chordRange.upper, 1e-9);
  EXPECT_NEAR(total, ellipse.lengthBetween(0.0, kGePi), 1e-2);
  const double small = 1e-4;
  EXPECT_NEAR(cache.lengthBetween(0.0, 2 * small), 2 * cache.lengthBetween(0.0, small), 1e-12);

  // Distances run to the ends and stop there.
  EXPECT_NEAR(cache.paramAtDistance(0.0, total, true), kGePi, 1e-9);
  EXPECT_EQ(cache.paramAtDistance(kGePi, total + 1, false), 0.0);
  EXPECT_NEAR(cache.paramAtDistance(0.0, total + 1, true), kGePi, 1e-12);
  const double half = cache.paramAtDistance(0.0, total / 2, true);
  EXPECT_NEAR(cache.lengthBetween(0.0, half), total / 2, 1e-9);
  EXPECT_NEAR(cache.paramAtDistance(half, total / 2, false), 0.0, 1e-9);

  // Just past the end extrapolates along the last span; further is refused.
  QvGePoint3d end;
  ASSERT_TRUE(cache.getEndPoint(end));
  EXPECT_NEAR(cache.evaluate(kGePi + 5e-11).distance(end), 0.0, 1e-9);
  EXPECT_EQ(errorCodeOf([&] { cache.evaluate(kGePi + 2e-10); }), eDegenerateGeometry);
  QvGePoint3dArray points;
  EXPECT_EQ(errorCodeOf([&] { cache.samplePointsBetween(0.0, 1.0, 0.1, points, nullptr); }), eNotImplemented);
}

TEST(QvGiLinetypeCurvesTest, LengthScaledCurvesMeasureAlongWhatTheyHold)
{
  const QvGeLineSeg3d segment(QvGePoint3d(0, 0, 0), QvGePoint3d(10, 0, 0));
  const QvGeLengthScaledCurve3d scaled(segment, 1.2);
  EXPECT_NEAR(scaled.lengthBetween(0.0, 0.5), 6.0, 1e-12);
  EXPECT_NEAR(scaled.paramAtDistance(0.0, 6.0, true), 0.5, 1e-12);
  EXPECT_EQ(errorCodeOf([&] { scaled.evaluate(0.5); }), eNotImplemented);
  for (double factor : {0.0, -2.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
    EXPECT_NEAR(QvGeLengthScaledCurve3d(segment, factor).paramAtDistance(0.0, 5.0, true), 0.5, 1e-12) << factor;
}

} // namespace
