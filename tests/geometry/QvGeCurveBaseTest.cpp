#include "GeTestSupport.h"

#include "geometry/QvGeAngle.h"
#include "geometry/QvGeCircArc2d.h"
#include "geometry/QvGeCircArc3d.h"
#include "geometry/QvGeEllipArc3d.h"
#include "geometry/QvGeLineSeg2d.h"
#include "runtime/QvResult.h"

#include <cmath>

namespace
{
// A curve that samples to a single point over its whole range: the degenerate case
// of the sampled nearest point.
class SinglePointCurve : public QvGeCurve3d
{
public:
  void getParamRange(QvGeParamRange& range) const override { range.setBounded(0.0, 1.0); }
  bool getStartPoint(QvGePoint3d& p) const override { return false; }
  bool getEndPoint(QvGePoint3d& p) const override { return false; }
  QvGePoint3d evaluateWithDerivatives(double t, int count, QvGeVector3dArray& derivatives) const override
  {
    return evaluate(t);
  }
  QvGePoint3d evaluate(double t) const override { return QvGePoint3d(4.0, 5.0, 6.0); }
  void samplePointsBetween(double from, double to, double chordTolerance, QvGePoint3dArray& points,
                           QvGeDoubleArray* params) const override
  {
    points.append(evaluate(from));
    if (params)
      params->append(from);
  }
};
}

TEST(QvGeCurve3dTest, SampledNearestPointAndDistance)
{
  const QvGeEllipArc3d ellipse(QvGePoint3d(), QvGeVector3d::xAxisVector, QvGeVector3d::yAxisVector, 3.0, 1.0, 0.0,
                               kGePi);
  expectNear(ellipse.nearestPoint(QvGePoint3d(6.0, -0.5, 2.0)), QvGePoint3d(3.0, 0.0, 0.0), 1e-12);
  const QvGePoint3d near = ellipse.nearestPoint(QvGePoint3d(0.0, 5.0, 0.0));
  EXPECT_NEAR(near.y, 1.0, 1e-9);
  EXPECT_NEAR(ellipse.distanceToPoint(QvGePoint3d(0.0, 5.0, 0.0)), 4.0, 1e-9);
  // Beyond the arc's end the nearest point is the end.
  expectNear(ellipse.nearestPoint(QvGePoint3d(-4.0, -2.0, 0.0)), QvGePoint3d(-3.0, 0.0, 0.0), 1e-12);

  // A single sample is its own nearest point, not the origin.
  const SinglePointCurve single;
  expectNear(single.nearestPoint(QvGePoint3d(1.0, 1.0, 1.0)), QvGePoint3d(4.0, 5.0, 6.0), 0.0);
  EXPECT_FALSE(single.isClosedCurve());
}

TEST(QvGeCurve3dTest, EqualStepSampling)
{
  const QvGeCircArc3d circle;
  QvGePoint3dArray points;
  circle.samplePointsByCount(4, points);
  ASSERT_EQ(points.length(), 3u);
  expectNear(points[1], circle.evaluate(kGeTwoPi / 3.0), 1e-15);
  points.clear();
  circle.samplePointsByCount(1, points);
  EXPECT_EQ(points.length(), 1u);

  QvGeCircArc3d half;
  half.assignArc(QvGePoint3d(), QvGeVector3d::zAxisVector, QvGeVector3d::xAxisVector, 1.0, 0.0, kGePi);
  points.clear();
  half.samplePointsByCount(5, points);
  ASSERT_EQ(points.length(), 5u);
  expectNear(points[4], QvGePoint3d(-1.0, 0.0, 0.0), 1e-15);

  QvGePoint2dArray points2d;
  const QvGeLineSeg2d segment(QvGePoint2d(0.0, 0.0), QvGePoint2d(4.0, 0.0));
  segment.samplePointsByCount(1, points2d);
  EXPECT_TRUE(points2d.isEmpty());
  segment.samplePointsByCount(5, points2d);
  ASSERT_EQ(points2d.length(), 5u);
  expectNear(points2d[3], QvGePoint2d(3.0, 0.0), 1e-15);
  QvGeCircArc2d circle2d;
  points2d.clear();
  circle2d.samplePointsByCount(4, points2d);
  EXPECT_EQ(points2d.length(), 3u);
}

TEST(QvGeCurve3dTest, SampledLengthsAndParametersAtDistances)
{
  const QvGeEllipArc3d circle(QvGePoint3d(), QvGeVector3d::xAxisVector, QvGeVector3d::yAxisVector, 2.0, 2.0, 0.0,
                              kGePi);
  // The inherited length is the chord length of π/16 steps.
  EXPECT_NEAR(circle.lengthBetween(0.0, kGePi), 16.0 * 4.0 * std::sin(kGePi / 32.0), 1e-12);
  // An arc of length 1 on a radius of 2 spans half a radian.
  EXPECT_NEAR(circle.paramAtDistance(0.5, 1.0, true), 1.0, 1e-5);
  EXPECT_NEAR(circle.paramAtDistance(2.5, 1.0, false), 2.0, 1e-5);
  EXPECT_EQ(circle.paramAtDistance(0.5, 100.0, true), kGePi);
  EXPECT_EQ(circle.paramAtDistance(0.5, 100.0, false), 0.0);
}

TEST(QvGeCurve2dTest, BaseOperationsLeftToSubclasses)
{
  const QvGeCircArc2d arc;
  QvGeVector2dArray derivatives;
  EXPECT_EQ(failureCode([&] { arc.evaluateWithDerivatives(0.0, 1, derivatives); }), eNotImplemented);
  QvGeLineSeg2d segment(QvGePoint2d(), QvGePoint2d(1.0, 0.0));
  QvGeParamRange range;
  EXPECT_FALSE(segment.setParamRange(range));
}
