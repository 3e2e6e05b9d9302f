#include "GeTestSupport.h"

#include "geometry/QvGeAngle.h"
#include "geometry/QvGeBoundBlock3d.h"
#include "geometry/QvGeCircArc3d.h"
#include "geometry/QvGeLine3d.h"
#include "geometry/QvGeMatrix3x3.h"
#include "geometry/QvGePlane.h"
#include "geometry/QvGePolyline2d.h"
#include "geometry/QvGePolyline3d.h"
#include "runtime/QvResult.h"

#include <cmath>
#include <limits>

namespace
{
QvGePolyline3d corner()
{
  const QvGePoint3d points[] = {{0.0, 0.0, 0.0}, {3.0, 0.0, 0.0}, {3.0, 4.0, 0.0}};
  return QvGePolyline3d(3, points);
}
}

TEST(QvGePolyline3dTest, ArcLengthEvaluation)
{
  const QvGePolyline3d polyline = corner();
  QvGeParamRange range;
  polyline.getParamRange(range);
  EXPECT_EQ(range.lower, 0.0);
  EXPECT_EQ(range.upper, 7.0);
  expectNear(polyline.evaluate(5.0), QvGePoint3d(3.0, 2.0, 0.0), 0.0);
  expectNear(polyline.evaluate(7.0), QvGePoint3d(3.0, 4.0, 0.0), 0.0);
  expectNear(polyline.evaluate(7.0 + 1e-11), QvGePoint3d(3.0, 4.0, 0.0), 0.0);
  EXPECT_EQ(failureCode([&] { polyline.evaluate(8.0); }), eInvalidInput);
  EXPECT_EQ(failureCode([&] { polyline.evaluate(-1.0); }), eInvalidInput);
  {
    ReturningErrorHook hook;
    expectNear(polyline.evaluate(8.0), QvGePoint3d(), 0.0);
  }
  EXPECT_EQ(polyline.paramAtPoint(QvGePoint3d(3.0, 1.0, 0.0)), 4.0);
  EXPECT_EQ(polyline.paramAtPoint(QvGePoint3d(0.0, 0.0, 0.0)), 0.0);
  EXPECT_EQ(polyline.paramAtPoint(QvGePoint3d(5.0, 2.5, 1.0)), 5.5);
  for (const double t : {0.0, 1.5, 3.0, 6.9})
    EXPECT_NEAR(polyline.paramAtPoint(polyline.evaluate(t)), t, 1e-15);

  QvGeVector3dArray derivatives;
  polyline.evaluateWithDerivatives(4.0, 0, derivatives);
  EXPECT_TRUE(derivatives.isEmpty());
  expectNear(polyline.evaluateWithDerivatives(4.0, 2, derivatives), QvGePoint3d(3.0, 1.0, 0.0), 0.0);
  ASSERT_EQ(derivatives.length(), 2u);
  expectNear(derivatives[0], QvGeVector3d(0.0, 1.0, 0.0), 0.0);
  expectNear(derivatives[1], QvGeVector3d::zeroVector, 0.0);

  const QvGePoint3d single[] = {{1.0, 1.0, 1.0}};
  const QvGePolyline3d point(1, single);
  point.getParamRange(range);
  EXPECT_EQ(range.upper, 0.0);
  expectNear(point.evaluate(0.0), single[0], 0.0);
  EXPECT_EQ(failureCode([&] { point.paramAtPoint(single[0]); }), eInvalidIndex);
  QvGePoint3d end;
  EXPECT_FALSE(QvGePolyline3d().getEndPoint(end));
  EXPECT_EQ(failureCode([] {
              QvGeBoundBlock3d block;
              QvGePolyline3d().boundingBlock(block);
            }),
            eInvalidIndex);
  EXPECT_EQ(failureCode([] { QvGePolyline3d(-1, nullptr); }), eInvalidInput);
}

TEST(QvGePolyline3dTest, SamplesAreasPlanesAndLines)
{
  const QvGePolyline3d polyline = corner();
  QvGePoint3dArray points;
  QvGeDoubleArray params;
  polyline.samplePointsBetween(1.0, 5.0, 0.0, points, &params);
  ASSERT_EQ(points.length(), 3u);
  expectNear(points[0], QvGePoint3d(1.0, 0.0, 0.0), 0.0);
  expectNear(points[1], QvGePoint3d(3.0, 0.0, 0.0), 0.0);
  expectNear(points[2], QvGePoint3d(3.0, 2.0, 0.0), 0.0);
  EXPECT_EQ(params[0], 1.0);
  EXPECT_EQ(params[1], 3.0);
  EXPECT_EQ(params[2], 5.0);

  double area = 0.0;
  ASSERT_TRUE(polyline.areaBetween(0.0, 7.0, area));
  EXPECT_EQ(area, 6.0);
  ASSERT_TRUE(polyline.areaBetween(1.0, 5.0, area));
  EXPECT_EQ(area, 2.0);

  QvGePlane plane;
  ASSERT_TRUE(polyline.containingPlane(plane));
  EXPECT_TRUE(plane.normal().parallelWithin(QvGeVector3d::zAxisVector));
  const QvGePoint3d collinear[] = {{0.0, 0.0, 0.0}, {1.0, 1.0, 1.0}, {3.0, 3.0, 3.0}};
  ASSERT_TRUE(QvGePolyline3d(3, collinear).containingPlane(plane));
  for (const QvGePoint3d& p : collinear)
    EXPECT_TRUE(plane.containsPoint(p));
  const QvGePoint3d bent[] = {{0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {1.0, 1.0, 0.5}};
  EXPECT_FALSE(QvGePolyline3d(4, bent).containingPlane(plane));

  QvGeLine3d line;
  ASSERT_TRUE(QvGePolyline3d(3, collinear).getLine(line));
  EXPECT_TRUE(line.containsPoint(QvGePoint3d(-2.0, -2.0, -2.0)));
  EXPECT_FALSE(polyline.getLine(line));
  EXPECT_EQ(failureCode([&] { QvGePolyline3d(1, collinear).getLine(line); }), eDegenerateGeometry);

  EXPECT_EQ(polyline.lengthBetween(1.0, 4.0), 3.0);
  EXPECT_EQ(failureCode([&] { polyline.lengthBetween(4.0, 1.0); }), eInvalidInput);
  EXPECT_EQ(polyline.paramAtDistance(4.0, 1.5, false), 2.5);
}

// The curve base answers its queries through a polyline approximation of the curve.
TEST(QvGePolyline3dTest, ApproximatesCurves)
{
  QvGeCircArc3d arc;
  arc.assignArc(QvGePoint3d(1.0, 1.0, 1.0), QvGeVector3d(0.0, 1.0, 1.0), QvGeVector3d(1.0, 0.0, 0.0), 2.0, 0.0, kGePi);
  const QvGePolyline3d approximation(arc, 1e-3);
  QvGePoint3d start;
  ASSERT_TRUE(approximation.getStartPoint(start));
  expectNear(start, arc.startPoint(), 1e-12);
  QvGeParamRange range;
  approximation.getParamRange(range);
  EXPECT_NEAR(range.upper, 2.0 * kGePi, 1e-2);
  EXPECT_LT(range.upper, 2.0 * kGePi);

  double area = 0.0;
  ASSERT_TRUE(arc.QvGeCurve3d::areaBetween(0.0, kGePi, area, geGlobalTolerance));
  EXPECT_NEAR(area, 2.0 * kGePi, 2e-2);
  QvGePlane plane;
  ASSERT_TRUE(arc.QvGeCurve3d::containingPlane(plane, QvGeTolerance(1e-10, 1e-9)));
  EXPECT_TRUE(plane.normal().parallelWithin(arc.normal(), QvGeTolerance(1e-9, 1e-9)));

  const QvGeLine3d unbounded(QvGePoint3d(), QvGeVector3d::xAxisVector);
  EXPECT_EQ(failureCode([&] { QvGePolyline3d(unbounded, 0.1); }), eInvalidInput);
}

TEST(QvGePolyline2dTest, SquareAndBulges)
{
  const QvGePolyline2d square(QvGePoint2dArray{{0.0, 0.0}, {1.0, 0.0}, {1.0, 1.0}, {0.0, 1.0}}, QvGeDoubleArray(),
                              true);
  QvGeParamRange range;
  square.getParamRange(range);
  EXPECT_EQ(range.upper, 4.0);
  expectNear(square.evaluate(5.0), QvGePoint2d(1.0, 0.0), 0.0);
  expectNear(square.evaluate(3.5), QvGePoint2d(0.0, 0.5), 0.0);
  expectNear(square.evaluate(4.0), QvGePoint2d(0.0, 0.0), 0.0);
  EXPECT_EQ(square.paramAtPoint(QvGePoint2d(1.0, 0.5)), 1.5);
  EXPECT_TRUE(square.isClosedCurve());
  EXPECT_FALSE(square.hasBulges());
  // Laps beyond the length are taken whole, not walked one by one.
  const QvGePoint2d far = square.evaluate(4e300);
  EXPECT_TRUE(std::isfinite(far.x) && std::isfinite(far.y));
  EXPECT_EQ(failureCode([&] { square.evaluate(std::numeric_limits<double>::infinity()); }), eInvalidInput);

  // A half circle of radius 1 over the chord (0,0)–(2,0); a positive bulge runs
  // counter-clockwise, below the chord.
  const QvGePolyline2d half(QvGePoint2dArray{{0.0, 0.0}, {2.0, 0.0}}, QvGeDoubleArray{1.0}, false);
  half.getParamRange(range);
  EXPECT_NEAR(range.upper, kGePi, 1e-15);
  expectNear(half.evaluate(kGePi / 2.0), QvGePoint2d(1.0, -1.0), 1e-15);
  EXPECT_NEAR(half.paramAtPoint(QvGePoint2d(1.0 + std::sqrt(0.5), -std::sqrt(0.5))), 0.75 * kGePi, 1e-14);
  EXPECT_TRUE(half.hasBulges());
  EXPECT_FALSE(QvGePolyline2d(QvGePoint2dArray{{0.0, 0.0}, {2.0, 0.0}}, QvGeDoubleArray{1e-11}, false).hasBulges());
  EXPECT_EQ(failureCode([&] { half.evaluate(4.0); }), eInvalidInput);
  EXPECT_EQ(failureCode([&] { half.paramAtPoint(QvGePoint2d(5.0, 5.0)); }), eInvalidInput);
  EXPECT_EQ(failureCode([] { QvGePolyline2d().evaluate(0.0); }), eInvalidIndex);
}

TEST(QvGePolyline2dTest, MatricesSamplingAndRepeatedVertices)
{
  const QvGePolyline2d path(QvGePoint2dArray{{0.0, 0.0}, {2.0, 0.0}, {2.0, 0.0}, {2.0, 3.0}},
                            QvGeDoubleArray{0.5, 0.0, -0.3}, false);
  QvGeParamRange range;
  path.getParamRange(range);
  for (const double t : {0.0, 0.3, 1.9, range.upper - 0.5, range.upper})
    EXPECT_NEAR(path.paramAtPoint(path.evaluate(t)), t, 1e-12);

  QvGePolyline2d mirrored(path);
  QvGeMatrix3x3 mirror;
  mirror(1, 1) = -1.0;
  mirrored.applyMatrix(mirror);
  EXPECT_EQ(mirrored.bulges()[0], -0.5);
  EXPECT_EQ(path.bulges()[0], 0.5);
  for (const double t : {0.4, 1.7, 3.0})
    expectNear(mirrored.evaluate(t), multiplyMatrixPoint2d(mirror, path.evaluate(t)), 1e-14);
  QvGePolyline2d rotated(path);
  rotated.rotateAbout(1.0, QvGePoint2d(1.0, 1.0));
  EXPECT_EQ(rotated.bulges()[2], -0.3);
  expectNear(rotated.evaluate(2.5), multiplyMatrixPoint2d(QvGeMatrix3x3::rotationOf(1.0, QvGePoint2d(1.0, 1.0)),
                                                          path.evaluate(2.5)),
             1e-14);

  QvGePoint2dArray points;
  QvGeDoubleArray params;
  path.samplePointsBetween(0.0, 0.0, 0.01, points, &params);
  ASSERT_GT(points.length(), 4u);
  EXPECT_EQ(points.length(), params.length());
  expectNear(points.first(), QvGePoint2d(0.0, 0.0), 1e-12);
  expectNear(points.last(), QvGePoint2d(2.0, 3.0), 1e-12);
  for (const QvGePoint2d& p : points)
    expectNear(path.evaluate(path.paramAtPoint(p, QvGeTolerance(1e-10, 1e-9))), p, 1e-9);
  points.clear();
  path.samplePointsBetween(5.0, 1.0, 0.01, points, nullptr);
  EXPECT_TRUE(points.isEmpty());
}
