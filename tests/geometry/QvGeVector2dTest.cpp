#include "GeTestSupport.h"

#include "geometry/QvGeAngle.h"
#include "geometry/QvGeMatrix3x3.h"
#include "runtime/QvResult.h"

TEST(QvGeVector2dTest, ComparisonsAreEuclidean)
{
  const QvGeVector2d x(1.0, 0.0);
  EXPECT_TRUE(x.isEqualWithin(QvGeVector2d(1.0, 1e-10)));
  // Each component is within the bound, the distance is not.
  EXPECT_FALSE(x.isEqualWithin(QvGeVector2d(1.0 + 8e-11, 8e-11)));
  EXPECT_TRUE(QvGeVector2d(3.0, 0.0).perpendicularWithin(QvGeVector2d(1e-11, 5.0)));
  EXPECT_FALSE(QvGeVector2d(300.0, 0.0).perpendicularWithin(QvGeVector2d(1e-11, 5.0)));
  EXPECT_TRUE(x.parallelWithin(QvGeVector2d(-4.0, 0.0)));
  EXPECT_FALSE(x.codirectionalWithin(QvGeVector2d(-4.0, 0.0)));
  EXPECT_EQ(failureCode([&] { x.parallelWithin(QvGeVector2d::zeroVector); }), eInvalidInput);
}

TEST(QvGeVector2dTest, Angles)
{
  EXPECT_EQ(QvGeVector2d(0.0, 0.0).polarAngle(), 0.0);
  EXPECT_EQ(QvGeVector2d(-0.0, -0.0).polarAngle(), 0.0);
  // Short vectors keep their direction.
  EXPECT_NEAR(QvGeVector2d(1e-11, 1e-11).polarAngle(), 0.25 * kGePi, 1e-15);
  EXPECT_NEAR(QvGeVector2d(-1e-12, 0.0).polarAngle(), kGePi, 1e-15);
  EXPECT_EQ(QvGeVector2d(-1.0, 0.0).polarAngle(), kGePi);
  EXPECT_EQ(QvGeVector2d(-1.0, -0.0).polarAngle(), kGePi);
  EXPECT_EQ(QvGeVector2d(0.0, -1.0).polarAngle(), -kGeHalfPi);
  EXPECT_NEAR(QvGeVector2d(2.0, 0.0).angleBetween(QvGeVector2d(-1.0, 1.0)), 0.75 * kGePi, 1e-15);
  EXPECT_EQ(failureCode([] { QvGeVector2d(2.0, 0.0).angleBetween(QvGeVector2d::zeroVector); }), eInvalidInput);
  QvGeVector2d v(1.0, 0.0);
  v.rotate(kGeHalfPi);
  expectNear(QvGePoint2d(v.x, v.y), QvGePoint2d(0.0, 1.0), 1e-16);
  QvGePoint2d p(2.0, 1.0);
  p.rotateAbout(kGePi, QvGePoint2d(1.0, 1.0));
  expectNear(p, QvGePoint2d(0.0, 1.0), 1e-15);
}

TEST(QvGeMatrix3x3Test, InverseAndConventions)
{
  QvGeMatrix3x3 m;
  m(0, 0) = 2.0;
  m(1, 1) = 4.0;
  m.assignTranslationColumn(QvGeVector2d(2.0, 8.0));
  const QvGeMatrix3x3 inverse = m.inverseCopy();
  EXPECT_EQ(inverse(0, 0), 0.5);
  EXPECT_EQ(inverse(1, 1), 0.25);
  EXPECT_EQ(inverse(0, 2), -1.0);
  EXPECT_EQ(inverse(1, 2), -2.0);

  QvGeMatrix3x3 nearlySingular;
  nearlySingular(0, 0) = 1e-101;
  EXPECT_EQ(failureCode([&] { nearlySingular.inverseCopy(); }), eInvalidInput);

  // Row 2 takes no part in transforming a point.
  QvGeMatrix3x3 odd = QvGeMatrix3x3::rotationOf(0.4, QvGePoint2d(1.0, 2.0));
  const QvGePoint2d p(3.0, -1.0);
  const QvGePoint2d expected = multiplyMatrixPoint2d(odd, p);
  odd(2, 2) = 2.0;
  expectNear(multiplyMatrixPoint2d(odd, p), expected, 0.0);

  const QvGeMatrix3x3 rotation = QvGeMatrix3x3::rotationOf(0.4, QvGePoint2d(1.0, 2.0));
  QvGePoint2d rotated = p;
  rotated.rotateAbout(0.4, QvGePoint2d(1.0, 2.0));
  expectNear(multiplyMatrixPoint2d(rotation, p), rotated, 1e-15);
  expectNear(multiplyMatrixPoint2d(rotation.inverseCopy() * rotation, p), p, 1e-14);
  EXPECT_EQ(QvGeMatrix3x3::scalingOf(3.0, QvGePoint2d(1.0, 1.0)).axisScale(), 3.0);
  expectNear(multiplyMatrixPoint2d(QvGeMatrix3x3::scalingOf(3.0, QvGePoint2d(1.0, 1.0)), QvGePoint2d(1.0, 1.0)),
             QvGePoint2d(1.0, 1.0), 0.0);
}
