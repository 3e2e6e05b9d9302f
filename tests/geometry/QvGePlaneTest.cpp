#include "GeTestSupport.h"

#include "geometry/QvGeLine3d.h"
#include "geometry/QvGeLineSeg3d.h"
#include "geometry/QvGeMatrix4x4.h"
#include "geometry/QvGePlane.h"
#include "geometry/QvGePlaneFit.h"
#include "runtime/QvResult.h"

#include <cmath>
#include <memory>
#include <random>

TEST(QvGePlaneTest, ContainmentParametersAndNormals)
{
  EXPECT_TRUE(QvGePlane::xyPlane.containsPoint(QvGePoint3d(3.0, 4.0, 1e-10)));
  EXPECT_FALSE(QvGePlane::xyPlane.containsPoint(QvGePoint3d(3.0, 4.0, 2e-10)));
  expectNear(QvGePlane::xyPlane.paramAtPoint(QvGePoint3d(3.0, 4.0, 5.0)), QvGePoint2d(3.0, 4.0), 0.0);

  const QvGePlane skewed(QvGePoint3d(), QvGeVector3d(2.0, 0.0, 0.0), QvGeVector3d(1.0, 1.0, 0.0));
  expectNear(skewed.normal(), QvGeVector3d(0.0, 0.0, std::sqrt(0.5)), 1e-15);

  // Parameters and evaluation are inverse to each other, also for skewed axes.
  const QvGePlane plane(QvGePoint3d(1.0, 2.0, 3.0), QvGeVector3d(1.0, 1.0, 0.0), QvGeVector3d(0.0, 2.0, 1.0));
  const QvGePoint2d uv(0.3, -1.7);
  expectNear(plane.paramAtPoint(plane.evaluate(uv)), uv, 1e-14);

  // Skewed axes leave the normal short of unit length, which is no flip.
  QvGePlane flipped(plane);
  EXPECT_LT(plane.normal().norm(), 0.9);
  EXPECT_FALSE(flipped.hasFlippedNormal());
  flipped.flipNormal();
  EXPECT_TRUE(flipped.hasFlippedNormal());
  QvGeVector3dArray derivatives;
  QvGeVector3d normal;
  flipped.evaluateWithNormal(uv, 0, derivatives, normal);
  expectNear(normal, plane.normal() / plane.normal().norm(), 1e-15);
  flipped.applyMatrix(QvGeMatrix4x4::identityMatrix);
  EXPECT_FALSE(flipped.hasFlippedNormal());

  QvGePlane fromNormal;
  fromNormal.setFromOriginNormal(QvGePoint3d(0.0, 0.0, 4.0), QvGeVector3d(0.0, 0.0, -2.0));
  expectNear(fromNormal.normal(), QvGeVector3d(0.0, 0.0, -1.0), 0.0);
  expectNear(fromNormal.uAxis(), QvGeVector3d(-1.0, 0.0, 0.0), 0.0);
  QvGePoint3d foot;
  ASSERT_TRUE(fromNormal.footOfPoint(QvGePoint3d(1.0, 2.0, 9.0), foot));
  expectNear(foot, QvGePoint3d(1.0, 2.0, 4.0), 0.0);

  EXPECT_EQ(failureCode([] { QvGePlane(QvGePoint3d(), QvGeVector3d::zeroVector, QvGeVector3d::xAxisVector); }),
            eInvalidInput);
  QvGePlane collinear;
  collinear.setFromThreePoints(QvGePoint3d(1.0, 0.0, 0.0), QvGePoint3d(), QvGePoint3d(2.0, 0.0, 0.0));
  expectNear(collinear.normal(), QvGeVector3d::zeroVector, 0.0);

  const std::unique_ptr<QvGeEntity3d> copy(plane.duplicate());
  ASSERT_TRUE(copy && copy->kind() == kGePlane);
  EXPECT_TRUE(static_cast<const QvGePlane&>(*copy).containsPoint(plane.evaluate(uv)));
}

TEST(QvGePlaneTest, Intersections)
{
  QvGeLine3d line;
  ASSERT_TRUE(QvGePlane::xyPlane.intersectPlane(QvGePlane::yzPlane, line));
  EXPECT_TRUE(line.containsPoint(QvGePoint3d()));
  EXPECT_TRUE(line.direction().parallelWithin(QvGeVector3d::yAxisVector));
  EXPECT_FALSE(QvGePlane::xyPlane.intersectPlane(QvGePlane(QvGePoint3d(0.0, 0.0, 1.0), QvGeVector3d::xAxisVector,
                                                           QvGeVector3d::yAxisVector),
                                                 line));
  const QvGePlane a(QvGePoint3d(0.0, 0.0, 2.0), QvGeVector3d(1.0, 0.0, 1.0), QvGeVector3d(0.0, 1.0, 0.0));
  const QvGePlane b(QvGePoint3d(5.0, 1.0, 0.0), QvGeVector3d(0.0, 1.0, 1.0), QvGeVector3d(1.0, 0.0, 0.0));
  ASSERT_TRUE(a.intersectPlane(b, line));
  for (const double t : {-3.0, 0.0, 7.0})
  {
    EXPECT_TRUE(a.containsPoint(line.evaluate(t), QvGeTolerance(1e-10, 1e-9)));
    EXPECT_TRUE(b.containsPoint(line.evaluate(t), QvGeTolerance(1e-10, 1e-9)));
  }

  QvGePoint3d hit;
  EXPECT_FALSE(QvGePlane::xyPlane.intersectLine(QvGeLineSeg3d(QvGePoint3d(0.0, 0.0, 1.0), QvGePoint3d(0.0, 0.0, 2.0)), hit));
  expectNear(hit, QvGePoint3d(), 0.0);
  ASSERT_TRUE(QvGePlane::xyPlane.intersectLine(QvGeLineSeg3d(QvGePoint3d(1.0, 1.0, 1.0), QvGePoint3d(3.0, 5.0, -1.0)), hit));
  expectNear(hit, QvGePoint3d(2.0, 3.0, 0.0), 1e-15);
  hit = QvGePoint3d(7.0, 7.0, 7.0);
  EXPECT_FALSE(QvGePlane::xyPlane.intersectLine(QvGeLine3d(QvGePoint3d(0.0, 0.0, 1.0), QvGeVector3d::xAxisVector), hit));
  expectNear(hit, QvGePoint3d(7.0, 7.0, 7.0), 0.0);
  ASSERT_TRUE(QvGePlane::xyPlane.intersectRay(QvGePoint3d(0.0, 0.0, 4.0), QvGeVector3d(1.0, 0.0, -2.0), hit, 1e-10));
  expectNear(hit, QvGePoint3d(2.0, 0.0, 0.0), 0.0);
}

TEST(QvGePlaneFitTest, StatusesOfTheFit)
{
  QvGePlane plane;
  const QvGePoint3d line[] = {{0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, {2.0, 0.0, 0.0}};
  EXPECT_EQ(fitPlaneToPoints(line, 3, plane), kGeStatusDegenerateAxes);
  const QvGePoint3d same[] = {{1.0, 2.0, 3.0}, {1.0, 2.0, 3.0}};
  EXPECT_EQ(fitPlaneToPoints(same, 2, plane), kGeStatusCoincidentPoints);
  EXPECT_EQ(fitPlaneToPoints(nullptr, 0, plane), kGeStatusDegenerateAxes);
  const QvGePoint3d bent[] = {{0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, {1.0, 1.0, 0.0}, {0.0, 1.0, 0.0}, {0.5, 0.5, 1e-3}};
  EXPECT_EQ(fitPlaneToPoints(bent, 5, plane), kGeStatusNonCoplanar);

  const QvGePoint3d square[] = {{0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, {1.0, 1.0, 0.0}, {0.0, 1.0, 0.0}};
  QvGeVector3d normal;
  ASSERT_EQ(normalOfPoints(square, 4, &normal), kGeStatusOk);
  expectNear(normal, QvGeVector3d(0.0, 0.0, -1.0), 0.0);
  QvGeVector3d untouched(9.0, 9.0, 9.0);
  EXPECT_EQ(normalOfPoints(line, 3, &untouched), kGeStatusDegenerateAxes);
  expectNear(untouched, QvGeVector3d(9.0, 9.0, 9.0), 0.0);

  // Points spread over a tilted plane: the fitted plane holds them all.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> value(-5.0, 5.0);
  const QvGePlane tilted(QvGePoint3d(1.0, 2.0, 3.0), QvGeVector3d(1.0, 2.0, -1.0), QvGeVector3d(0.5, -1.0, 3.0));
  QvGePoint3dArray points;
  for (int i = 0; i < 20; ++i)
    points.append(tilted.evaluate(QvGePoint2d(value(random), value(random))));
  ASSERT_EQ(normalOfPointArray(points, normal, QvGeTolerance(1e-10, 1e-9)), kGeStatusOk);
  EXPECT_TRUE(normal.parallelWithin(tilted.normal(), QvGeTolerance(1e-9, 1e-9)));
}

TEST(QvGePlaneFitTest, DoubledSignedArea)
{
  QvGePoint3dArray square{{0.0, 0.0, 0.0}, {2.0, 0.0, 0.0}, {2.0, 2.0, 0.0}, {0.0, 2.0, 0.0}};
  EXPECT_EQ(doubledSignedArea(square), 8.0);
  square.append(QvGePoint3d(0.0, 0.0, 0.0));
  EXPECT_EQ(doubledSignedArea(square), 8.0);
  QvGePoint3dArray clockwise{{0.0, 0.0, 0.0}, {0.0, 2.0, 0.0}, {2.0, 2.0, 0.0}, {2.0, 0.0, 0.0}};
  EXPECT_EQ(doubledSignedArea(clockwise), -8.0);
  EXPECT_EQ(failureCode([] { doubledSignedArea(QvGePoint3dArray()); }), eInvalidIndex);
}
