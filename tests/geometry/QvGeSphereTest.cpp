#include "GeTestSupport.h"

#include "geometry/QvGeAngle.h"
#include "geometry/QvGeMatrix4x4.h"
#include "geometry/QvGeScaleFactors.h"
#include "geometry/QvGeSphere.h"
#include "runtime/QvResult.h"

#include <memory>

namespace
{
QvGeSphere wholeSphere(double radius)
{
  QvGeSphere sphere(1.0, QvGePoint3d(), QvGeVector3d::zAxisVector, QvGeVector3d::xAxisVector, 0.0, 0.0, 0.0, 0.0);
  sphere.assignCentreRadius(radius, QvGePoint3d());
  return sphere;
}
}

TEST(QvGeSphereTest, EvaluateAndParameters)
{
  const QvGeSphere sphere = wholeSphere(2.0);
  expectNear(sphere.evaluate(QvGePoint2d(0.0, 0.0)), QvGePoint3d(2.0, 0.0, 0.0), 1e-15);
  expectNear(sphere.evaluate(QvGePoint2d(kGeHalfPi, 0.0)), QvGePoint3d(0.0, 2.0, 0.0), 1e-15);
  expectNear(sphere.evaluate(QvGePoint2d(0.0, kGeHalfPi)), QvGePoint3d(0.0, 0.0, -2.0), 1e-15);
  expectNear(sphere.paramAtPoint(QvGePoint3d(0.0, 0.0, -2.0)), QvGePoint2d(0.0, kGeHalfPi), 1e-15);
  expectNear(sphere.paramAtPoint(QvGePoint3d(-2.0, 0.0, 0.0)), QvGePoint2d(0.0, kGePi), 1e-15);
  EXPECT_EQ(sphere.paramAtPoint(QvGePoint3d(0.0, 2.0, 0.0)).y, 0.0);
  EXPECT_EQ(failureCode([&] { sphere.paramAtPoint(QvGePoint3d()); }), eInvalidInput);
  EXPECT_TRUE(sphere.wrapsAlongV());
  EXPECT_FALSE(sphere.wrapsAlongU());

  // A tilted sphere: parameters invert evaluation over its whole range.
  const QvGeSphere tilted(1.5, QvGePoint3d(1.0, -2.0, 3.0), QvGeVector3d(1.0, 1.0, 0.0), QvGeVector3d(1.0, -1.0, 2.0),
                          -kGeHalfPi, kGeHalfPi, -kGePi, kGePi);
  for (const double u : {-1.2, 0.0, 0.4, 1.5})
    for (const double v : {-3.0, -0.5, 0.0, 2.0, 3.1})
      expectNear(tilted.paramAtPoint(tilted.evaluate(QvGePoint2d(u, v))), QvGePoint2d(u, v), 1e-12);
  const std::unique_ptr<QvGeEntity3d> copy(tilted.duplicate());
  ASSERT_TRUE(copy && copy->matchesKind(kGeSurface));
}

TEST(QvGeSphereTest, NormalsAndTransformations)
{
  QvGeSphere sphere = wholeSphere(2.0);
  QvGeVector3dArray derivatives{QvGeVector3d::xAxisVector};
  QvGeVector3d normal;
  sphere.evaluateWithNormal(QvGePoint2d(0.0, 0.0), 1, derivatives, normal);
  expectNear(normal, QvGeVector3d::xAxisVector, 1e-15);
  EXPECT_TRUE(derivatives.isEmpty());
  sphere.flipNormal();
  sphere.evaluateWithNormal(QvGePoint2d(0.0, 0.0), 1, derivatives, normal);
  expectNear(normal, -QvGeVector3d::xAxisVector, 1e-15);

  QvGeSphere inward = wholeSphere(-2.0);
  expectNear(inward.evaluateWithNormal(QvGePoint2d(0.0, 0.0), 0, derivatives, normal), QvGePoint3d(2.0, 0.0, 0.0),
             1e-15);
  expectNear(normal, -QvGeVector3d::xAxisVector, 1e-15);

  derivatives.append(QvGeVector3d::xAxisVector);
  expectNear(inward.evaluateWithDerivatives(QvGePoint2d(0.3, 0.2), 2, derivatives), QvGePoint3d(), 0.0);
  EXPECT_TRUE(derivatives.isEmpty());

  inward.moveBy(QvGeVector3d(5.0, 0.0, 0.0));
  inward.applyMatrix(QvGeMatrix4x4::scalingUniformOf(3.0, QvGePoint3d(1.0, 1.0, 1.0)));
  expectNear(inward.center(), QvGePoint3d(), 0.0);
  EXPECT_EQ(inward.radius(), -2.0);
}

TEST(QvGeScaleFactorsTest, MatricesAndUniformity)
{
  EXPECT_TRUE(QvGeScaleFactors(2.0, 2.0, 2.0 + 5e-11).isUniform(1e-10));
  EXPECT_FALSE(QvGeScaleFactors(2.0, 2.0, 2.1).isUniform(1e-10));
  EXPECT_TRUE(QvGeScaleFactors::identity.isUniform(0.0));

  QvGeMatrix4x4 m;
  QvGeScaleFactors(2.0, 3.0, 4.0).toMatrix(m);
  expectNear(multiplyMatrixPoint(m, QvGePoint3d(1.0, 1.0, 1.0)), QvGePoint3d(2.0, 3.0, 4.0), 0.0);
  QvGeScaleFactors factors(2.0, 3.0, 4.0);
  factors.removeFromMatrix(m);
  EXPECT_TRUE(m.equalWithin(QvGeMatrix4x4::identityMatrix, geZeroTolerance));
  EXPECT_EQ(factors.sx, 2.0);

  // The scaled, rotated and moved matrix of a block reference.
  const QvGeMatrix4x4 placement = QvGeMatrix4x4::translationOf(QvGeVector3d(5.0, 6.0, 7.0)) *
                                  QvGeMatrix4x4::rotationOf(0.6, QvGeVector3d::zAxisVector, QvGePoint3d());
  QvGeMatrix4x4 mirrored = placement * QvGeMatrix4x4::scalingOf(QvGeVector3d(-2.0, 3.0, 4.0), QvGePoint3d());
  QvGeScaleFactors lengths(2.0, 3.0, 4.0);
  lengths.removeFromMatrix(mirrored);
  EXPECT_EQ(lengths.sx, -2.0);
  EXPECT_TRUE(mirrored.equalWithin(placement, QvGeTolerance(1e-15, 1e-15)));

  QvGeMatrix4x4 untouched = placement;
  QvGeScaleFactors zero(0.0, 1.0, 1.0);
  EXPECT_EQ(failureCode([&] { zero.removeFromMatrix(untouched); }), eInvalidInput);
  EXPECT_TRUE(untouched.equalWithin(placement, geZeroTolerance));
}
