#include "GeTestSupport.h"

#include "geometry/QvGeAngle.h"
#include "geometry/QvGeBoundBlock2d.h"
#include "geometry/QvGeBoundBlock3d.h"
#include "geometry/QvGeExtents3d.h"
#include "geometry/QvGeMatrix3x3.h"
#include "geometry/QvGeMatrix4x4.h"
#include "geometry/QvGePlane.h"
#include "runtime/QvResult.h"

#include <cmath>

TEST(QvGeExtents3dTest, GrowingAndValidity)
{
  QvGeExtents3d extents;
  EXPECT_FALSE(extents.isValidExtents());
  extents.addPoint(QvGePoint3d(1.0, 2.0, 3.0));
  EXPECT_TRUE(extents.isValidExtents());
  expectNear(extents.minPoint(), QvGePoint3d(1.0, 2.0, 3.0), 0.0);
  expectNear(extents.maxPoint(), QvGePoint3d(1.0, 2.0, 3.0), 0.0);

  QvGeExtents3d swept;
  swept.addPoint(QvGePoint3d(0.0, 0.0, 0.0)).addPoint(QvGePoint3d(2.0, 2.0, 2.0));
  swept.expandByVector(QvGeVector3d(1.0, -1.0, 0.0));
  expectNear(swept.minPoint(), QvGePoint3d(0.0, -1.0, 0.0), 0.0);
  expectNear(swept.maxPoint(), QvGePoint3d(3.0, 2.0, 2.0), 0.0);

  EXPECT_FALSE(QvGeExtents3d(QvGePoint3d(5.0, 0.0, 0.0), QvGePoint3d(4.0, 1.0, 1.0)).isValidExtents());
  QvGeExtents3d crossed(QvGePoint3d(1.0, 1.0, 1.0), QvGePoint3d(0.0, 0.0, 0.0));
  crossed.addPoint(QvGePoint3d(5.0, 5.0, 5.0));
  expectNear(crossed.minPoint(), QvGePoint3d(5.0, 5.0, 5.0), 0.0);
  QvGeExtents3d ordered(QvGePoint3d(0.0, 0.0, 0.0), QvGePoint3d(1.0, 1.0, 1.0));
  ordered.addPoint(QvGePoint3d(5.0, 5.0, 5.0));
  expectNear(ordered.minPoint(), QvGePoint3d(0.0, 0.0, 0.0), 0.0);
  expectNear(ordered.maxPoint(), QvGePoint3d(5.0, 5.0, 5.0), 0.0);
}

// The transformed box is the exact box of the eight transformed corners.
TEST(QvGeExtents3dTest, TransformCoversTheTransformedCorners)
{
  const QvGeMatrix4x4 matrices[] = {
      QvGeMatrix4x4::rotationOf(kGePi / 4.0, QvGeVector3d::zAxisVector, QvGePoint3d()),
      QvGeMatrix4x4::rotationOf(0.8, QvGeVector3d(1.0, -2.0, 0.5), QvGePoint3d(3.0, 1.0, 0.0)) *
          QvGeMatrix4x4::scalingOf(QvGeVector3d(2.0, -1.0, 0.5), QvGePoint3d(1.0, 1.0, 1.0)),
      mirroringOf(QvGePlane::zxPlane)};
  const QvGeExtents3d boxes[] = {QvGeExtents3d(QvGePoint3d(0.0, 0.0, 0.0), QvGePoint3d(1.0, 1.0, 0.0)),
                                 QvGeExtents3d(QvGePoint3d(-1.0, 2.0, 0.5), QvGePoint3d(3.0, 2.5, 4.0))};
  for (const QvGeMatrix4x4& m : matrices)
    for (const QvGeExtents3d& box : boxes)
    {
      QvGeExtents3d expected;
      for (int corner = 0; corner < 8; ++corner)
      {
        const QvGePoint3d p((corner & 1) ? box.maxPoint().x : box.minPoint().x,
                            (corner & 2) ? box.maxPoint().y : box.minPoint().y,
                            (corner & 4) ? box.maxPoint().z : box.minPoint().z);
        expected.addPoint(multiplyMatrixPoint(m, p));
      }
      QvGeExtents3d transformed(box);
      transformed.transformByMatrix(m);
      expectNear(transformed.minPoint(), expected.minPoint(), 1e-12);
      expectNear(transformed.maxPoint(), expected.maxPoint(), 1e-12);
    }
  QvGeExtents3d flat(QvGePoint3d(0.0, 0.0, 0.0), QvGePoint3d(1.0, 1.0, 0.0));
  flat.transformByMatrix(matrices[0]);
  expectNear(flat.minPoint(), QvGePoint3d(-std::sqrt(0.5), 0.0, 0.0), 1e-15);
  expectNear(flat.maxPoint(), QvGePoint3d(std::sqrt(0.5), std::sqrt(2.0), 0.0), 1e-15);
}

TEST(QvGeBoundBlock3dTest, BoxAndOrientedForms)
{
  QvGeBoundBlock3d block;
  block.extendByPoint(QvGePoint3d(1.0, 2.0, 3.0));
  expectNear(block.minPoint(), QvGePoint3d(1.0, 2.0, 3.0), 0.0);
  expectNear(block.maxPoint(), QvGePoint3d(1.0, 2.0, 3.0), 0.0);

  const QvGeVector3d u = QvGeVector3d(1.0, 1.0, 0.0) * std::sqrt(0.5);
  const QvGeVector3d v = QvGeVector3d(-1.0, 1.0, 0.0) * std::sqrt(0.5);
  const QvGeBoundBlock3d turned(QvGePoint3d(0.0, 0.0, -1.0) - u - v, 2.0 * u, 2.0 * v,
                                QvGeVector3d(0.0, 0.0, 2.0));
  EXPECT_FALSE(turned.isBox());
  expectNear(turned.minPoint(), QvGePoint3d(-std::sqrt(2.0), -std::sqrt(2.0), -1.0), 1e-15);
  expectNear(turned.maxPoint(), QvGePoint3d(std::sqrt(2.0), std::sqrt(2.0), 1.0), 1e-15);
  EXPECT_TRUE(turned.contains(QvGePoint3d(0.0, 1.4, 0.0)));
  EXPECT_FALSE(turned.contains(QvGePoint3d(1.0, 1.0, 0.0)));

  QvGeBoundBlock3d rotated(QvGePoint3d(0.0, 0.0, 0.0), QvGePoint3d(2.0, 1.0, 1.0));
  rotated.rotateAbout(kGeHalfPi, QvGeVector3d::zAxisVector, QvGePoint3d());
  EXPECT_FALSE(rotated.isBox());
  QvGeBoundBlock3d applied(QvGePoint3d(0.0, 0.0, 0.0), QvGePoint3d(2.0, 1.0, 1.0));
  applied.applyMatrix(QvGeMatrix4x4::rotationOf(kGeHalfPi, QvGeVector3d::zAxisVector, QvGePoint3d()));
  EXPECT_TRUE(applied.isBox());
  expectNear(applied.minPoint(), QvGePoint3d(-1.0, 0.0, 0.0), 1e-15);
  expectNear(applied.maxPoint(), QvGePoint3d(0.0, 2.0, 1.0), 1e-15);

  QvGeBoundBlock3d scaled(QvGePoint3d(0.0, 0.0, 0.0), QvGePoint3d(1.0, 1.0, 1.0));
  scaled.scaleAbout(-1.0, QvGePoint3d());
  QvGePoint3d minimum;
  QvGePoint3d maximum;
  scaled.getExtents(minimum, maximum);
  EXPECT_GT(minimum.x, maximum.x);
}

TEST(QvGeBoundBlock3dTest, SidesExtensionAndDisjointness)
{
  EXPECT_EQ(failureCode([] {
              QvGeBoundBlock3d(QvGePoint3d(), QvGeVector3d(1.0, 0.0, 0.0), QvGeVector3d(2.0, 0.0, 0.0),
                               QvGeVector3d(0.0, 0.0, 1.0));
            }),
            eInvalidInput);
  EXPECT_EQ(failureCode([] {
              QvGeBoundBlock3d(QvGePoint3d(), QvGeVector3d(1.0, 0.0, 0.0), QvGeVector3d(0.0, 1.0, 0.0),
                               QvGeVector3d(1.0, 1.0, 0.0));
            }),
            eInvalidInput);
  const QvGeBoundBlock3d point(QvGePoint3d(1.0, 2.0, 3.0), QvGeVector3d::zeroVector, QvGeVector3d::zeroVector,
                               QvGeVector3d::zeroVector);
  EXPECT_TRUE(point.isBox());
  expectNear(point.maxPoint(), QvGePoint3d(1.0, 2.0, 3.0), 0.0);
  const QvGeBoundBlock3d flat(QvGePoint3d(), QvGeVector3d(2.0, 0.0, 0.0), QvGeVector3d::zeroVector,
                              QvGeVector3d(0.0, 0.0, 3.0));
  expectNear(flat.maxPoint(), QvGePoint3d(2.0, 0.0, 3.0), 1e-15);

  QvGeBoundBlock3d oriented(QvGePoint3d(-1.0, -1.0, -1.0), QvGeVector3d(2.0, 0.0, 0.0), QvGeVector3d(0.0, 2.0, 0.0),
                            QvGeVector3d(0.0, 0.0, 2.0));
  oriented.extendByPoint(QvGePoint3d(-3.0, 0.0, 0.0));
  expectNear(oriented.minPoint(), QvGePoint3d(-3.0, -1.0, -1.0), 1e-15);
  expectNear(oriented.maxPoint(), QvGePoint3d(1.0, 1.0, 1.0), 1e-15);

  const QvGeBoundBlock3d a(QvGePoint3d(0.0, 0.0, 0.0), QvGePoint3d(1.0, 1.0, 1.0));
  EXPECT_FALSE(a.isDisjoint(QvGeBoundBlock3d(QvGePoint3d(1.0, 0.0, 0.0), QvGePoint3d(2.0, 1.0, 1.0))));
  EXPECT_TRUE(a.isDisjoint(QvGeBoundBlock3d(QvGePoint3d(1.5, 0.0, 0.0), QvGePoint3d(2.0, 1.0, 1.0))));
  // A diamond beside the box's corner: its own box overlaps, the diamond does not.
  QvGeBoundBlock3d diamond(QvGePoint3d(1.0, 1.0, 0.5), QvGePoint3d(2.0, 2.0, 0.6));
  diamond.rotateAbout(kGePi / 4.0, QvGeVector3d::zAxisVector, QvGePoint3d(1.5, 1.5, 0.0));
  EXPECT_LT(diamond.minPoint().x, 1.0);
  EXPECT_TRUE(a.isDisjoint(diamond));
  diamond.moveBy(QvGeVector3d(-0.5, -0.5, 0.0));
  EXPECT_FALSE(a.isDisjoint(diamond));
}

// A singular matrix collapses the block onto a plane instead of filling it with
// not-a-numbers.
TEST(QvGeBoundBlock3dTest, CollapsingMatrixGivesAFlatBlock)
{
  QvGeBoundBlock3d block(QvGePoint3d(0.0, 0.0, 0.0), QvGePoint3d(2.0, 1.0, 1.0));
  block.rotateAbout(0.3, QvGeVector3d::zAxisVector, QvGePoint3d());
  block.applyMatrix(QvGeMatrix4x4::scalingOf(QvGeVector3d(1.0, 1.0, 0.0), QvGePoint3d()));
  QvGePoint3d minimum;
  QvGePoint3d maximum;
  block.getExtents(minimum, maximum);
  EXPECT_FALSE(std::isnan(minimum.x) || std::isnan(maximum.y));
  EXPECT_EQ(minimum.z, 0.0);
  EXPECT_EQ(maximum.z, 0.0);
  EXPECT_TRUE(block.contains(QvGePoint3d(0.5, 0.5, 0.0)));
  EXPECT_FALSE(block.contains(QvGePoint3d(0.5, 0.5, 0.1)));
}

TEST(QvGeBoundBlock2dTest, BoxAndParallelogramForms)
{
  QvGeBoundBlock2d origin;
  origin.extendByPoint(QvGePoint2d(5.0, 5.0));
  QvGePoint2d minimum;
  QvGePoint2d maximum;
  origin.getMinMax(minimum, maximum);
  expectNear(minimum, QvGePoint2d(0.0, 0.0), 0.0);
  expectNear(maximum, QvGePoint2d(5.0, 5.0), 0.0);

  QvGeBoundBlock2d box(QvGePoint2d(2.0, 1.0), QvGePoint2d(0.0, 0.0));
  box.applyMatrix(QvGeMatrix3x3::rotationOf(kGeHalfPi, QvGePoint2d()));
  EXPECT_FALSE(box.isBox());
  QvGePoint2d base;
  QvGeVector2d side1;
  QvGeVector2d side2;
  box.getBaseAndSides(base, side1, side2);
  expectNear(base, QvGePoint2d(0.0, 0.0), 1e-15);
  expectNear(QvGePoint2d(side1.x, side1.y), QvGePoint2d(0.0, 2.0), 1e-15);
  expectNear(QvGePoint2d(side2.x, side2.y), QvGePoint2d(-1.0, 0.0), 1e-15);

  // Growing in its own frame keeps it a parallelogram.
  box.extendByPoint(QvGePoint2d(0.0, 3.0));
  EXPECT_FALSE(box.isBox());
  box.getBaseAndSides(base, side1, side2);
  expectNear(QvGePoint2d(side1.x, side1.y), QvGePoint2d(0.0, 3.0), 1e-15);

  QvGeMatrix3x3 shear;
  shear(0, 1) = 1.0;
  box.applyMatrix(shear);
  EXPECT_TRUE(box.isBox());
  box.getMinMax(minimum, maximum);
  expectNear(minimum, QvGePoint2d(-1.0, 0.0), 1e-15);
  expectNear(maximum, QvGePoint2d(3.0, 3.0), 1e-15);

  const QvGeBoundBlock2d a(QvGePoint2d(0.0, 0.0), QvGePoint2d(1.0, 1.0));
  EXPECT_FALSE(a.isDisjoint(QvGeBoundBlock2d(QvGePoint2d(1.0, 1.0), QvGePoint2d(2.0, 2.0))));
  EXPECT_TRUE(a.isDisjoint(QvGeBoundBlock2d(QvGePoint2d(1.1, 0.0), QvGePoint2d(2.0, 2.0))));
  QvGeBoundBlock2d turned(QvGePoint2d(3.0, 0.0), QvGePoint2d(4.0, 1.0));
  turned.applyMatrix(QvGeMatrix3x3::rotationOf(0.1, QvGePoint2d(3.5, 0.5)));
  EXPECT_TRUE(a.isDisjoint(turned));
  EXPECT_FALSE(turned.isDisjoint(turned));
  EXPECT_EQ(failureCode([&] { a.containsPoint(QvGePoint2d()); }), eNotImplemented);
}
