#include "GeTestSupport.h"

#include "geometry/QvGeAngle.h"
#include "geometry/QvGePlane.h"
#include "geometry/QvGePoint3d.h"
#include "geometry/QvGeVector3d.h"
#include "runtime/QvResult.h"

#include <cmath>
#include <limits>

TEST(QvGeToleranceTest, ScalarBoundsAreInclusive)
{
  EXPECT_TRUE(scalarIsZero(1e-10, 1e-10));
  EXPECT_TRUE(scalarIsZero(-1e-10, 1e-10));
  EXPECT_FALSE(scalarIsZero(1.5e-10, 1e-10));
  EXPECT_TRUE(scalarIsZero(std::numeric_limits<double>::quiet_NaN(), 1e-10));
  EXPECT_TRUE(scalarIsEqual(50.0, 50.0 + 1e-11, 1e-10));
  EXPECT_FALSE(scalarIsEqual(50.0, 50.001, 1e-10));
  EXPECT_EQ(geGlobalTolerance.equalVector, 1e-10);
  EXPECT_EQ(geGlobalTolerance.equalPoint, 1e-10);
}

TEST(QvGeVector3dTest, NormIsScaledAgainstOverflowAndUnderflow)
{
  EXPECT_NEAR(QvGeVector3d(1e200, 1e200, 0.0).norm() / 1e200, std::sqrt(2.0), 1e-15);
  EXPECT_EQ(QvGeVector3d(1e-200, 0.0, 0.0).norm(), 1e-200);
  EXPECT_EQ(QvGeVector3d(3.0, 4.0, 12.0).norm(), 13.0);
  EXPECT_EQ(QvGeVector3d::zeroVector.norm(), 0.0);
}

TEST(QvGeVector3dTest, NormalisingAtTheBoundFails)
{
  EXPECT_EQ(failureCode([] { QvGeVector3d(1e-10, 0.0, 0.0).makeUnit(); }), eInvalidInput);
  EXPECT_EQ(failureCode([] { QvGeVector3d(1.1e-10, 0.0, 0.0).makeUnit(); }), 0);
  // The zero tolerance normalises every non-zero vector.
  expectNear(QvGeVector3d(1e-12, 0.0, 0.0).unitCopy(geZeroTolerance), QvGeVector3d::xAxisVector, 0.0);

  QvGeUnitStatus status;
  QvGeVector3d tiny(1e-11, 0.0, 0.0);
  tiny.makeUnitStatus(geGlobalTolerance, status);
  EXPECT_EQ(status, kGeUnitFirstZero);
  EXPECT_EQ(tiny.x, 1e-11);

  QvGeVector3d v(0.0, 3.0, 4.0);
  EXPECT_EQ(v.unitizeReturningLength(), 5.0);
  expectNear(v, QvGeVector3d(0.0, 0.6, 0.8), 1e-15);
  QvGeVector3d zero;
  EXPECT_EQ(zero.unitizeReturningLength(), 0.0);
}

TEST(QvGeVector3dTest, ComparisonsFollowTheirOwnRules)
{
  const QvGeVector3d x(1.0, 0.0, 0.0);
  EXPECT_TRUE(x == QvGeVector3d(1.0, 1e-11, 0.0));
  EXPECT_TRUE(x.parallelWithin(-x));
  EXPECT_FALSE(x.codirectionalWithin(-x));
  EXPECT_TRUE(x.codirectionalWithin(x * 7.0));

  QvGeUnitStatus status;
  EXPECT_FALSE(QvGeVector3d::zeroVector.parallelWithin(x, geGlobalTolerance, status));
  EXPECT_EQ(status, kGeUnitFirstZero);
  EXPECT_FALSE(x.parallelWithin(QvGeVector3d::zeroVector, geGlobalTolerance, status));
  EXPECT_EQ(status, kGeUnitSecondZero);
  EXPECT_TRUE(QvGeVector3d::zeroVector.perpendicularWithin(x, geGlobalTolerance, status));
  EXPECT_EQ(status, kGeUnitFirstZero);
  EXPECT_TRUE(x.perpendicularWithin(QvGeVector3d(0.0, 5.0, 5.0)));
  EXPECT_FALSE(x.perpendicularWithin(QvGeVector3d(1e-6, 1.0, 0.0)));
}

TEST(QvGeVector3dTest, Angles)
{
  const QvGeVector3d x(1.0, 0.0, 0.0);
  EXPECT_EQ(x.angleBetween(QvGeVector3d::zeroVector), 0.0);
  EXPECT_NEAR(x.angleBetween(QvGeVector3d(-2.0, 0.0, 0.0)), kGePi, 1e-15);
  EXPECT_NEAR(x.angleBetween(QvGeVector3d(1.0, 1.0, 0.0)), kGePi / 4.0, 1e-15);
  EXPECT_NEAR(x.angleAround(QvGeVector3d(0.0, -1.0, 0.0), QvGeVector3d::zAxisVector), 1.5 * kGePi, 1e-15);
  EXPECT_NEAR(x.angleAround(QvGeVector3d(0.0, -1.0, 0.0), -QvGeVector3d::zAxisVector), 0.5 * kGePi, 1e-15);
}

// The arbitrary-axis rule of the DXF format: Ax = Wy × N when both |Nx| and |Ny| are
// below 1/64, else Wz × N. Expected values are worked out here from that rule.
TEST(QvGeVector3dTest, OrthogonalVectorFollowsTheArbitraryAxisRule)
{
  const auto dxfAxis = [](const QvGeVector3d& n) {
    const QvGeVector3d u = n / n.norm();
    const QvGeVector3d w = std::fabs(u.x) < 1.0 / 64.0 && std::fabs(u.y) < 1.0 / 64.0 ? QvGeVector3d::yAxisVector
                                                                                      : QvGeVector3d::zAxisVector;
    const QvGeVector3d a = w.cross(u);
    return a / a.norm();
  };
  const QvGeVector3d normals[] = {{0.0, 0.0, 5.0},  {0.0, 0.0, -1.0}, {1.0, 0.0, 0.0},  {0.01, 0.01, 1.0},
                                  {0.02, 0.0, 1.0}, {1.0, 2.0, 3.0},  {-3.0, 0.5, 0.2}, {1.0 / 64.0, 0.0, 1.0}};
  for (const QvGeVector3d& n : normals)
  {
    const QvGeVector3d axis = n.orthogonalVector();
    expectNear(axis, dxfAxis(n), 1e-15);
    EXPECT_NEAR(axis.dot(n), 0.0, 1e-15);
  }
  expectNear(QvGeVector3d(0.0, 0.0, 5.0).orthogonalVector(), QvGeVector3d::xAxisVector, 0.0);
  expectNear(QvGeVector3d(0.0, 0.0, -1.0).orthogonalVector(), -QvGeVector3d::xAxisVector, 0.0);
  expectNear(QvGeVector3d(1.0, 0.0, 0.0).orthogonalVector(), QvGeVector3d::yAxisVector, 0.0);
  EXPECT_EQ(failureCode([] { QvGeVector3d::zeroVector.orthogonalVector(); }), eInvalidInput);
}

TEST(QvGeVector3dTest, RotationAndPlaneCoordinates)
{
  QvGeVector3d v(1.0, 0.0, 0.0);
  v.rotateAbout(kGeHalfPi, QvGeVector3d::zAxisVector);
  expectNear(v, QvGeVector3d(0.0, 1.0, 0.0), 1e-15);
  const QvGePlane plane(QvGePoint3d(5.0, 5.0, 5.0), QvGeVector3d(2.0, 0.0, 0.0), QvGeVector3d(0.0, 0.0, 3.0));
  const QvGeVector2d coordinates = QvGeVector3d(1.0, 2.0, 3.0).planeCoordinates(plane);
  EXPECT_EQ(coordinates.x, 2.0);
  EXPECT_EQ(coordinates.y, 9.0);
}

TEST(QvGePoint3dTest, CoincidenceBoundIsInclusive)
{
  const QvGePoint3d origin;
  EXPECT_TRUE(origin.coincides(QvGePoint3d(0.0, 0.0, 1e-10)));
  EXPECT_FALSE(origin.coincides(QvGePoint3d(0.0, 0.0, 1.1e-10)));
  EXPECT_EQ(QvGePoint3d(1.0, 2.0, 3.0).distance(QvGePoint3d(4.0, 6.0, 3.0)), 5.0);
}

TEST(QvGePoint3dTest, ProjectionOntoPlanes)
{
  const QvGePlane tilted(QvGePoint3d(0.0, 0.0, 2.0), QvGeVector3d(1.0, 0.0, 0.0), QvGeVector3d(0.0, 1.0, 1.0));
  const QvGePoint3d p(3.0, 1.0, 7.0);
  const QvGePoint3d along = p.projectAlong(tilted, QvGeVector3d(0.0, 0.0, 1.0));
  EXPECT_TRUE(tilted.containsPoint(along));
  expectNear(along, QvGePoint3d(3.0, 1.0, 3.0));
  const QvGePoint3d orthogonal = p.projectOntoPlane(tilted);
  EXPECT_TRUE(tilted.containsPoint(orthogonal));
  EXPECT_TRUE((p - orthogonal).parallelWithin(tilted.normal()));
  EXPECT_EQ(failureCode([&] { p.projectAlong(QvGePlane::xyPlane, QvGeVector3d(1.0, 1.0, 0.0)); }), eInvalidAxis);
  EXPECT_EQ(failureCode([&] { p.projectAlong(QvGePlane::xyPlane, QvGeVector3d::zeroVector); }), eDegenerateGeometry);
}
