#include "GeTestSupport.h"

#include "geometry/QvGeAngle.h"
#include "geometry/QvGeBoundBlock3d.h"
#include "geometry/QvGeLine2d.h"
#include "geometry/QvGeLine3d.h"
#include "geometry/QvGeLineSeg2d.h"
#include "geometry/QvGeLineSeg3d.h"
#include "geometry/QvGeMatrix4x4.h"
#include "geometry/QvGePlane.h"
#include "geometry/QvGeRay2d.h"
#include "runtime/QvResult.h"

#include <cmath>
#include <memory>

TEST(QvGeLineSeg3dTest, NearestPointsParametersAndReversal)
{
  QvGeLineSeg3d segment(QvGePoint3d(0.0, 0.0, 0.0), QvGePoint3d(10.0, 0.0, 0.0));
  expectNear(segment.nearestPoint(QvGePoint3d(15.0, 3.0, 0.0)), QvGePoint3d(10.0, 0.0, 0.0), 0.0);
  expectNear(segment.nearestPoint(QvGePoint3d(-2.0, 1.0, 0.0)), QvGePoint3d(0.0, 0.0, 0.0), 0.0);
  expectNear(segment.nearestPoint(QvGePoint3d(4.0, 1.0, 7.0)), QvGePoint3d(4.0, 0.0, 0.0), 0.0);
  EXPECT_EQ(segment.paramAtPoint(QvGePoint3d(15.0, 3.0, 0.0)), 1.5);
  EXPECT_EQ(segment.distanceToPoint(QvGePoint3d(13.0, 4.0, 0.0)), 5.0);
  EXPECT_EQ(segment.lengthBetween(0.75, 0.25), -5.0);
  EXPECT_DOUBLE_EQ(segment.paramAtDistance(0.5, 2.0, true), 0.7);
  EXPECT_DOUBLE_EQ(segment.paramAtDistance(0.5, 2.0, false), 0.3);

  segment.reverseParameter();
  expectNear(segment.direction(), QvGeVector3d(-10.0, 0.0, 0.0), 0.0);
  QvGeParamRange range;
  segment.getParamRange(range);
  EXPECT_EQ(range.lower, -1.0);
  EXPECT_EQ(range.upper, 0.0);
  expectNear(segment.startPoint(), QvGePoint3d(10.0, 0.0, 0.0), 0.0);
  expectNear(segment.endPoint(), QvGePoint3d(0.0, 0.0, 0.0), 0.0);

  // Every point the curve reports lies where its parameter says.
  const QvGeLineSeg3d slanted(QvGePoint3d(1.0, 2.0, 3.0), QvGePoint3d(-4.0, 6.0, 1.0));
  for (const double t : {0.0, 0.25, 0.5, 1.0})
    EXPECT_NEAR(slanted.paramAtPoint(slanted.evaluate(t)), t, 1e-15);
}

TEST(QvGeLineSeg3dTest, CopiesRunBetweenTheEndPoints)
{
  QvGeLineSeg3d segment(QvGePoint3d(0.0, 0.0, 0.0), QvGePoint3d(10.0, 0.0, 0.0));
  QvGeParamRange inner(0.2, 0.8);
  segment.setParamRange(inner);
  const std::unique_ptr<QvGeEntity3d> copy(segment.duplicate());
  ASSERT_TRUE(copy && copy->matchesKind(kGeLineSeg3d));
  const QvGeLineSeg3d& duplicate = static_cast<const QvGeLineSeg3d&>(*copy);
  expectNear(duplicate.startPoint(), QvGePoint3d(2.0, 0.0, 0.0), 1e-15);
  expectNear(duplicate.endPoint(), QvGePoint3d(8.0, 0.0, 0.0), 1e-15);
  QvGeParamRange range;
  duplicate.getParamRange(range);
  EXPECT_EQ(range.lower, 0.0);
  EXPECT_EQ(range.upper, 1.0);
}

TEST(QvGeLineSeg3dTest, Containment)
{
  const QvGeLineSeg3d segment(QvGePoint3d(0.0, 0.0, 0.0), QvGePoint3d(10.0, 0.0, 0.0));
  EXPECT_TRUE(segment.containsPoint(QvGePoint3d(10.0 + 1e-11, 0.0, 0.0)));
  EXPECT_FALSE(segment.containsPoint(QvGePoint3d(5.0, 2e-10, 0.0)));
  EXPECT_TRUE(segment.containsPoint(QvGePoint3d(5.0, 1e-10, 0.0)));
  EXPECT_FALSE(segment.containsPoint(QvGePoint3d(10.1, 0.0, 0.0)));
  const QvGeLine3d line(QvGePoint3d(0.0, 0.0, 0.0), QvGeVector3d(1.0, 1.0, 0.0));
  EXPECT_TRUE(line.containsPoint(QvGePoint3d(-100.0, -100.0, 0.0)));
  EXPECT_FALSE(line.containsPoint(QvGePoint3d(1.0, 1.0, 1e-9)));
  EXPECT_TRUE(segment.overlapsLinear(QvGeLineSeg3d(QvGePoint3d(8.0, 0.0, 0.0), QvGePoint3d(20.0, 0.0, 0.0))));
  EXPECT_FALSE(segment.overlapsLinear(QvGeLineSeg3d(QvGePoint3d(11.0, 0.0, 0.0), QvGePoint3d(20.0, 0.0, 0.0))));
  EXPECT_FALSE(segment.overlapsLinear(QvGeLineSeg3d(QvGePoint3d(5.0, 0.0, 0.0), QvGePoint3d(5.0, 5.0, 0.0))));
}

TEST(QvGeLine3dTest, IntersectionsAndSlots)
{
  const QvGeLine3d alongX(QvGePoint3d(0.0, 0.0, 0.0), QvGeVector3d(1.0, 0.0, 0.0));
  QvGePoint3d meeting;
  ASSERT_TRUE(alongX.intersectLines(QvGeLine3d(QvGePoint3d(5.0, -1.0, 0.0), QvGeVector3d(0.0, 1.0, 0.0)), meeting));
  expectNear(meeting, QvGePoint3d(5.0, 0.0, 0.0), 1e-14);
  EXPECT_FALSE(alongX.intersectLines(QvGeLine3d(QvGePoint3d(0.0, 0.0, 1.0), QvGeVector3d(0.0, 1.0, 0.0)), meeting));
  EXPECT_FALSE(alongX.intersectLines(QvGeLine3d(QvGePoint3d(0.0, 1.0, 0.0), QvGeVector3d(-3.0, 0.0, 0.0)), meeting));
  const QvGeLine3d slanted(QvGePoint3d(1.0, 1.0, 1.0), QvGeVector3d(1.0, 2.0, 3.0));
  const QvGeLine3d other(QvGePoint3d(3.0, 5.0, 7.0) - QvGeVector3d(2.0, -1.0, 0.5), QvGeVector3d(2.0, -1.0, 0.5));
  ASSERT_TRUE(slanted.intersectLines(other, meeting));
  expectNear(meeting, QvGePoint3d(3.0, 5.0, 7.0), 1e-12);

  EXPECT_EQ(failureCode([] { QvGeLine3d(QvGePoint3d(), QvGeVector3d(1e-10, 0.0, 0.0)); }), eDegenerateGeometry);
  EXPECT_EQ(failureCode([&] { QvGeLine3d(alongX).reverseParameter(); }), eNotImplemented);
  QvGePoint3dArray points;
  EXPECT_FALSE(alongX.getStartPoint(meeting));
  EXPECT_FALSE(alongX.isClosedCurve());
  alongX.samplePointsBetween(-1.0, 2.0, 0.0, points, nullptr);
  ASSERT_EQ(points.length(), 2u);
  expectNear(points[1], QvGePoint3d(2.0, 0.0, 0.0), 0.0);

  QvGeVector3dArray derivatives;
  expectNear(slanted.evaluateWithDerivatives(2.0, 3, derivatives), QvGePoint3d(3.0, 5.0, 7.0), 0.0);
  ASSERT_EQ(derivatives.length(), 3u);
  expectNear(derivatives[0], QvGeVector3d(1.0, 2.0, 3.0), 0.0);
  expectNear(derivatives[2], QvGeVector3d::zeroVector, 0.0);

  QvGePlane plane;
  ASSERT_TRUE(slanted.containingPlane(plane));
  EXPECT_TRUE(plane.containsPoint(slanted.evaluate(-3.0), QvGeTolerance(1e-10, 1e-12)));
  EXPECT_TRUE(plane.containsPoint(slanted.evaluate(5.0), QvGeTolerance(1e-10, 1e-12)));
  QvGeBoundBlock3d block;
  QvGeLineSeg3d(QvGePoint3d(3.0, 0.0, 1.0), QvGePoint3d(1.0, 2.0, 1.0)).boundingBlock(block);
  expectNear(block.minPoint(), QvGePoint3d(1.0, 0.0, 1.0), 0.0);
  expectNear(block.maxPoint(), QvGePoint3d(3.0, 2.0, 1.0), 0.0);
}

TEST(QvGeLineSeg3dTest, MoversWorkThroughApplyMatrix)
{
  QvGeLineSeg3d segment(QvGePoint3d(1.0, 0.0, 0.0), QvGePoint3d(2.0, 0.0, 0.0));
  segment.rotateAbout(kGeHalfPi, QvGeVector3d::zAxisVector, QvGePoint3d());
  segment.moveBy(QvGeVector3d(0.0, 0.0, 1.0));
  segment.scaleAbout(2.0, QvGePoint3d());
  expectNear(segment.startPoint(), QvGePoint3d(0.0, 2.0, 2.0), 1e-15);
  expectNear(segment.endPoint(), QvGePoint3d(0.0, 4.0, 2.0), 1e-15);
  segment.reflectIn(QvGePlane::zxPlane);
  expectNear(segment.endPoint(), QvGePoint3d(0.0, -4.0, 2.0), 1e-15);
}

TEST(QvGeLinearEnt2dTest, IntersectionAndContainment)
{
  const QvGeLineSeg2d a(QvGePoint2d(0.0, 0.0), QvGePoint2d(1.0, 1.0));
  const QvGeLineSeg2d b(QvGePoint2d(4.0, 0.0), QvGePoint2d(3.0, 1.0));
  QvGePoint2d meeting;
  EXPECT_FALSE(a.intersect(b, meeting));
  expectNear(meeting, QvGePoint2d(2.0, 2.0), 1e-15);
  EXPECT_TRUE(QvGeLine2d(a.firstPoint(), a.secondPoint()).intersect(QvGeLine2d(b.firstPoint(), b.secondPoint()), meeting));
  const QvGeLineSeg2d c(QvGePoint2d(0.0, 1.0), QvGePoint2d(1.0, 0.0));
  EXPECT_TRUE(a.intersect(c, meeting));
  expectNear(meeting, QvGePoint2d(0.5, 0.5), 1e-15);
  meeting = QvGePoint2d(9.0, 9.0);
  EXPECT_FALSE(a.intersect(QvGeLineSeg2d(QvGePoint2d(0.0, 1.0), QvGePoint2d(5.0, 6.0)), meeting));
  expectNear(meeting, QvGePoint2d(9.0, 9.0), 0.0);

  EXPECT_TRUE(a.containsPoint(QvGePoint2d(1.0, 1.0 + 1e-11)));
  EXPECT_FALSE(a.containsPoint(QvGePoint2d(1.5, 1.5)));
  EXPECT_TRUE(QvGeLine2d(a.firstPoint(), a.secondPoint()).containsPoint(QvGePoint2d(1.5, 1.5)));
  const QvGeRay2d ray(QvGePoint2d(0.0, 0.0), QvGePoint2d(1.0, 0.0));
  EXPECT_TRUE(ray.containsPoint(QvGePoint2d(50.0, 0.0)));
  EXPECT_FALSE(ray.containsPoint(QvGePoint2d(-1.0, 0.0)));
  QvGeParamRange range;
  ray.getParamRange(range);
  EXPECT_TRUE(range.boundedBelow);
  EXPECT_FALSE(range.boundedAbove);
  EXPECT_TRUE(ray.matchesKind(kGeLinearEnt2d));
  EXPECT_EQ(a.length(), std::sqrt(2.0));
  EXPECT_TRUE(a.sameEnds(QvGeLineSeg2d(QvGePoint2d(0.0, 0.0), QvGePoint2d(1.0, 1.0))));
  EXPECT_FALSE(a.sameEnds(QvGeLineSeg2d(QvGePoint2d(1.0, 1.0), QvGePoint2d(0.0, 0.0))));
  EXPECT_NEAR(a.distanceToFoot(QvGePoint2d(2.0, 0.0)), std::sqrt(2.0), 1e-15);
}

TEST(QvGeEntityTest, KindsChainThroughTheBases)
{
  const QvGeLineSeg3d segment;
  EXPECT_EQ(segment.kind(), kGeLineSeg3d);
  for (const QvGeKind kind : {kGeLineSeg3d, kGeLinearEnt3d, kGeCurve3d, kGeEntity3d})
    EXPECT_TRUE(segment.matchesKind(kind));
  EXPECT_FALSE(segment.matchesKind(kGeLine3d));
  EXPECT_FALSE(segment.matchesKind(kGeEntity2d));
  const QvGeLine2d line;
  for (const QvGeKind kind : {kGeLine2d, kGeLinearEnt2d, kGeCurve2d, kGeEntity2d})
    EXPECT_TRUE(line.matchesKind(kind));
  EXPECT_FALSE(line.matchesKind(kGeLineSeg2d));
  EXPECT_TRUE(QvGePlane::xyPlane.matchesKind(kGeSurface));
  EXPECT_TRUE(QvGePlane::xyPlane.matchesKind(kGePlanarEnt));
  EXPECT_EQ(QvGePlane::xyPlane.kind(), kGePlane);
}
