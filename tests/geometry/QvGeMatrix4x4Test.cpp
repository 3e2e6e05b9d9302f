#include "GeTestSupport.h"

#include "geometry/QvGeAngle.h"
#include "geometry/QvGeMatrix4x4.h"
#include "geometry/QvGePlane.h"
#include "runtime/QvResult.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>

namespace
{
QvGeMatrix4x4 diagonal(double a, double b, double c)
{
  QvGeMatrix4x4 m;
  m(0, 0) = a;
  m(1, 1) = b;
  m(2, 2) = c;
  return m;
}

QvGeMatrix4x4 randomAffine(std::mt19937& random)
{
  std::uniform_real_distribution<double> value(-10.0, 10.0);
  QvGeMatrix4x4 m;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j)
      m(i, j) = value(random);
  return m;
}
}

// The storage convention: columns are the images of the axes and of the origin,
// and p' = M p with the division by the fourth row.
TEST(QvGeMatrix4x4Test, ColumnsMapTheFrame)
{
  QvGeMatrix4x4 m;
  const QvGePoint3d origin(1.0, 2.0, 3.0);
  const QvGeVector3d x(0.0, 2.0, 0.0);
  const QvGeVector3d y(-1.0, 0.0, 0.0);
  const QvGeVector3d z(0.0, 0.0, 4.0);
  m.assignAxes(origin, x, y, z);
  expectNear(multiplyMatrixPoint(m, QvGePoint3d(0.0, 0.0, 0.0)), origin, 0.0);
  expectNear(multiplyMatrixPoint(m, QvGePoint3d(1.0, 0.0, 0.0)), origin + x, 0.0);
  expectNear(multiplyMatrixPoint(m, QvGePoint3d(2.0, 3.0, 0.5)), origin + 2.0 * x + 3.0 * y + 0.5 * z, 0.0);
  expectNear(multiplyMatrixVector(m, QvGeVector3d(1.0, 1.0, 1.0)), x + y + z, 0.0);
  EXPECT_EQ(m(1, 0), 2.0);
  EXPECT_EQ(m(0, 3), 1.0);

  QvGeMatrix4x4 projective;
  projective(3, 2) = 1.0;
  projective(3, 3) = 0.0;
  expectNear(multiplyMatrixPoint(projective, QvGePoint3d(2.0, 4.0, 2.0)), QvGePoint3d(1.0, 2.0, 1.0), 0.0);
  EXPECT_TRUE(projective.hasProjectiveRow());
  EXPECT_FALSE(QvGeMatrix4x4::identityMatrix.hasProjectiveRow());
  QvGeMatrix4x4 nearlyAffine;
  nearlyAffine(3, 2) = 2e-10;
  EXPECT_TRUE(nearlyAffine.hasProjectiveRow());
}

TEST(QvGeMatrix4x4Test, InverseTimesMatrixIsIdentity)
{
  std::mt19937 random(12345);
  for (int i = 0; i < 50; ++i)
  {
    const QvGeMatrix4x4 m = randomAffine(random);
    const QvGeMatrix4x4 inverse = m.inverseCopy();
    EXPECT_TRUE((m * inverse).equalWithin(QvGeMatrix4x4::identityMatrix, QvGeTolerance(1e-9, 1e-9)));
    EXPECT_TRUE((inverse * m).equalWithin(QvGeMatrix4x4::identityMatrix, QvGeTolerance(1e-9, 1e-9)));
    const QvGePoint3d p(1.5, -2.0, 0.25);
    expectNear(multiplyMatrixPoint(inverse, multiplyMatrixPoint(m, p)), p, 1e-9);
  }
}

TEST(QvGeMatrix4x4Test, InverseEdgeCases)
{
  // The fourth row is ignored: the matrix is inverted as if it were affine.
  QvGeMatrix4x4 m = diagonal(2.0, 4.0, 8.0);
  m(3, 2) = 1.0;
  m(3, 3) = 0.0;
  EXPECT_TRUE(m.inverseCopy().equalWithin(diagonal(0.5, 0.25, 0.125)));

  EXPECT_EQ(failureCode([] { diagonal(1e-101, 1e-101, 1e-101).inverseCopy(); }), eDegenerateGeometry);
  EXPECT_EQ(failureCode([] { diagonal(1e-100, 1.0, 1.0).inverseCopy(); }), 0);
  ReturningErrorHook hook;
  EXPECT_TRUE(diagonal(0.0, 1.0, 1.0).inverseCopy().equalWithin(QvGeMatrix4x4::identityMatrix, geZeroTolerance));
  EXPECT_EQ(hook.codes(), std::vector<int>{eDegenerateGeometry});
}

TEST(QvGeMatrix4x4Test, Rotation)
{
  const QvGePoint3d x(1.0, 0.0, 0.0);
  expectNear(multiplyMatrixPoint(QvGeMatrix4x4::rotationOf(kGeHalfPi, QvGeVector3d::zAxisVector, QvGePoint3d()), x),
             QvGePoint3d(0.0, 1.0, 0.0), 1e-15);
  expectNear(multiplyMatrixPoint(QvGeMatrix4x4::rotationOf(kGeHalfPi, -QvGeVector3d::zAxisVector, QvGePoint3d()), x),
             QvGePoint3d(0.0, -1.0, 0.0), 1e-15);
  // About an arbitrary axis through a centre: the axis stays put, angles are kept.
  const QvGeVector3d axis(1.0, 2.0, 2.0);
  const QvGePoint3d centre(1.0, -1.0, 3.0);
  const QvGeMatrix4x4 r = QvGeMatrix4x4::rotationOf(0.7, axis, centre);
  expectNear(multiplyMatrixPoint(r, centre + 2.5 * axis), centre + 2.5 * axis, 1e-12);
  const QvGeVector3d radial = QvGeVector3d(2.0, -1.0, 0.0);
  const QvGeVector3d turned = multiplyMatrixVector(r, radial);
  EXPECT_NEAR(radial.angleBetween(turned), 0.7, 1e-12);
  EXPECT_GT(radial.cross(turned).dot(axis), 0.0);
  EXPECT_TRUE(r.isConformal());

  EXPECT_TRUE(QvGeMatrix4x4::rotationOf(5e-11, axis, centre).equalWithin(QvGeMatrix4x4::identityMatrix, geZeroTolerance));
  EXPECT_EQ(failureCode([&] { QvGeMatrix4x4::rotationOf(2e10, axis, centre); }), eInvalidInput);
}

TEST(QvGeMatrix4x4Test, ScalingMirroringAndTests)
{
  const QvGeMatrix4x4 scaling = QvGeMatrix4x4::scalingOf(QvGeVector3d(3.0, 1.0, 2.0), QvGePoint3d(1.0, 1.0, 1.0));
  EXPECT_EQ(scaling.axisScale(), 3.0);
  expectNear(multiplyMatrixPoint(scaling, QvGePoint3d(1.0, 1.0, 1.0)), QvGePoint3d(1.0, 1.0, 1.0), 0.0);
  EXPECT_FALSE(scaling.isConformal());
  EXPECT_TRUE(scaling.hasPerpendicularAxes());
  EXPECT_TRUE(QvGeMatrix4x4::scalingUniformOf(2.0, QvGePoint3d()).isConformal());

  expectNear(multiplyMatrixPoint(mirroringOf(QvGePlane::xyPlane), QvGePoint3d(1.0, 2.0, 3.0)),
             QvGePoint3d(1.0, 2.0, -3.0), 0.0);
  const QvGePlane sameAsXy(QvGePoint3d(), QvGeVector3d::xAxisVector, QvGeVector3d::yAxisVector);
  expectNear(multiplyMatrixPoint(mirroringOf(sameAsXy), QvGePoint3d(1.0, 2.0, 3.0)), QvGePoint3d(1.0, 2.0, -3.0),
             1e-15);
  const QvGePlane offset(QvGePoint3d(0.0, 0.0, 5.0), QvGeVector3d(1.0, 1.0, 0.0), QvGeVector3d(-1.0, 1.0, 0.0));
  expectNear(multiplyMatrixPoint(mirroringOf(offset), QvGePoint3d(1.0, 2.0, 3.0)), QvGePoint3d(1.0, 2.0, 7.0), 1e-14);
  expectNear(multiplyMatrixPoint(mirroringOf(QvGePlane::yzPlane), QvGePoint3d(1.0, 2.0, 3.0)),
             QvGePoint3d(-1.0, 2.0, 3.0), 0.0);
  EXPECT_LT(mirroringOf(QvGePlane::zxPlane).det3(), 0.0);

  QvGeMatrix4x4 flat = diagonal(1.0, 1.0, 0.0);
  EXPECT_TRUE(flat.isDegenerate());
  QvGeMatrix4x4 sheared;
  sheared.assignAxes(QvGePoint3d(), QvGeVector3d(1.0, 0.0, 0.0), QvGeVector3d(2.0, 0.0, 0.0), QvGeVector3d::zAxisVector);
  EXPECT_TRUE(sheared.isDegenerate());
  EXPECT_FALSE(QvGeMatrix4x4::identityMatrix.isDegenerate());
}

TEST(QvGeMatrix4x4Test, FrameOfNormalIsTheArbitraryAxisFrame)
{
  const QvGeVector3d normals[] = {{0.0, 0.0, 1.0}, {0.0, 0.0, -3.0}, {1.0, 2.0, 3.0}, {0.001, 0.0, 1.0}};
  for (const QvGeVector3d& n : normals)
  {
    const QvGeMatrix4x4 frame = QvGeMatrix4x4::frameOfNormal(n);
    const QvGeVector3d unit = n / n.norm();
    expectNear(frame.xColumn(), n.orthogonalVector(), 1e-15);
    expectNear(frame.yColumn(), unit.cross(n.orthogonalVector()), 1e-15);
    expectNear(frame.zColumn(), unit, 1e-15);
    EXPECT_TRUE((frame * QvGeMatrix4x4::inverseFrameOfNormal(n)).equalWithin(QvGeMatrix4x4::identityMatrix));
  }
  EXPECT_EQ(failureCode([] { QvGeMatrix4x4::frameOfNormal(QvGeVector3d::zeroVector); }), eInvalidInput);
  // The unit +Z normal gives, bit for bit, the frame that a longer +Z normal is worked
  // out to: the identity, all its zeros positive.
  const QvGeMatrix4x4 unitZ = QvGeMatrix4x4::frameOfNormal(QvGeVector3d(0.0, 0.0, 1.0));
  const QvGeMatrix4x4 longZ = QvGeMatrix4x4::frameOfNormal(QvGeVector3d(0.0, 0.0, 2.0));
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 4; ++column) {
      EXPECT_EQ(std::bit_cast<std::uint64_t>(unitZ(row, column)), std::bit_cast<std::uint64_t>(longZ(row, column)));
      EXPECT_EQ(std::bit_cast<std::uint64_t>(unitZ(row, column)),
                std::bit_cast<std::uint64_t>(QvGeMatrix4x4::identityMatrix(row, column)));
    }
  // A negative zero among the normal's coordinates is carried into the frame's.
  EXPECT_TRUE(std::signbit(QvGeMatrix4x4::frameOfNormal(QvGeVector3d(-0.0, 0.0, 1.0))(1, 0)));
}

TEST(QvGeMatrix4x4Test, ProductsMayAliasTheirArguments)
{
  const QvGeMatrix4x4 a = QvGeMatrix4x4::rotationOf(0.3, QvGeVector3d(1.0, 1.0, 0.0), QvGePoint3d(1.0, 0.0, 0.0));
  const QvGeMatrix4x4 b = QvGeMatrix4x4::translationOf(QvGeVector3d(1.0, 2.0, 3.0));
  QvGeMatrix4x4 m = a;
  m.postMultiply(b);
  EXPECT_TRUE(m.equalWithin(a * b, geZeroTolerance));
  m = a;
  m.preMultiply(b);
  EXPECT_TRUE(m.equalWithin(b * a, geZeroTolerance));
  m = a;
  m.assignProduct(m, m);
  EXPECT_TRUE(m.equalWithin(a * a, geZeroTolerance));
  const QvGeMatrix4x4 t = a.transposed();
  EXPECT_EQ(t(0, 3), a(3, 0));
  EXPECT_EQ(t(2, 1), a(1, 2));
}
