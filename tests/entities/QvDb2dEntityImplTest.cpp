#include "entities/QvDb2dEntityImpl.h"

#include "geometry/QvGeMatrix4x4.h"
#include "geometry/QvGePlane.h"
#include "geometry/QvGePoint3d.h"
#include "QvTestSupport.h"

#include <gtest/gtest.h>

TEST(QvDb2dEntityImplTest, ScalingAndMirroringKeepAUnitNormalAndAPositiveThickness)
{
  QvDb2dEntityImpl scaled;
  scaled.thickness = 1.5;
  scaled.transformPlanarData(QvGeMatrix4x4::scalingUniformOf(2.0, QvGePoint3d(0.0, 0.0, 0.0)));
  EXPECT_DOUBLE_EQ(scaled.thickness, 3.0);
  EXPECT_TRUE(scaled.normal.isEqualWithin(QvGeVector3d(0.0, 0.0, 1.0)));

  QvDb2dEntityImpl mirrored;
  mirrored.thickness = 2.0;
  mirrored.transformPlanarData(mirroringOf(QvGePlane(QvGePoint3d(0.0, 0.0, 0.0), QvGeVector3d(1.0, 0.0, 0.0), QvGeVector3d(0.0, 1.0, 0.0))));
  EXPECT_DOUBLE_EQ(mirrored.thickness, 2.0);
  EXPECT_TRUE(mirrored.normal.isEqualWithin(QvGeVector3d(0.0, 0.0, -1.0)));
}

TEST(QvDb2dEntityImplTest, AMatrixThatCollapsesTheNormalRaisesTheGeometryError)
{
  QvDb2dEntityImpl planar;
  planar.thickness = 1.0;
  QvGeMatrix4x4 flatten;
  flatten(2, 2) = 0.0;
  EXPECT_EQ(errorCodeOf([&] { planar.transformPlanarData(flatten); }), eInvalidInput);
}
