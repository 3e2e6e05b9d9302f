// Regions and solids drawn on a bitmap device: pixels where their edges are and none
// elsewhere.
#include "graphics/gs/SampleDeviceTestSupport.h"

#include "database/drawing/QvDbDatabase.h"
#include "solids/entities/QvDb3dSolid.h"
#include "solids/entities/QvDbRegion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

class SolidBitmapTest : public SampleDeviceTest
{
protected:
  template <class Entity> QvSmartPtr<Entity> ofHandle(QvDbDatabase* drawing, const char* handle)
  {
    const QvDbObjectId id = drawing->idFromHandle(QvDbHandleValue::fromText(handle));
    return Entity::cast(id.openObjectOrThrow(kForRead).get());
  }
};

// A pixel drawn within one pixel of the point.
bool drawnNear(const Rendering& picture, const QvGePoint2d& point)
{
  const int x = int(std::lround(point.x)), y = int(std::lround(point.y));
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      if (picture.at(x + dx, y + dy))
        return true;
  return false;
}

} // namespace

TEST_F(SolidBitmapTest, RegionHasPixelsAlongItsSidesAndNoneInside)
{
  const QvGePoint3d low(-6836.33, -45.81, 0), high(-3632.04, 3983.34, 0);
  const QvGePoint3d corners[4] = {low, {high.x, low.y, 0}, high, {low.x, high.y, 0}};
  for (const char* name : {"example_2000.dxf", "example_2000.dwg"}) {
    const QvSmartPtr<QvDbDatabase> drawing = read(name);
    ASSERT_TRUE(drawing) << name;
    const QvSmartPtr<QvDbRegion> region = ofHandle<QvDbRegion>(drawing.get(), "176");
    ASSERT_TRUE(region) << name;
    const Rendering picture = renderDrawable(drawing.get(), region.get(), 200, 200, [&](const QvGeExtents3d&) {
      return Placement{low + (high - low) / 2.0, (high.x - low.x) * 1.25, (high.y - low.y) * 1.25};
    });
    // Along each side, away from the corners.
    for (int side = 0; side < 4; ++side)
      for (int step = 1; step < 10; ++step) {
        const QvGePoint3d at = corners[side] + (corners[(side + 1) % 4] - corners[side]) * (step / 10.0);
        EXPECT_TRUE(drawnNear(picture, picture.devicePoint(at))) << name << " side " << side << " step " << step;
      }
    // Inside, three pixels clear of the sides, nothing.
    const QvGePoint2d topLeft = picture.devicePoint(corners[3]), bottomRight = picture.devicePoint(corners[1]);
    int inside = 0;
    for (int y = int(topLeft.y) + 3; y < int(bottomRight.y) - 3; ++y)
      for (int x = int(topLeft.x) + 3; x < int(bottomRight.x) - 3; ++x)
        inside += picture.at(x, y);
    EXPECT_EQ(inside, 0) << name;
  }
}

TEST_F(SolidBitmapTest, ConeInPlanHasPixelsOnItsBaseCircle)
{
  const QvSmartPtr<QvDbDatabase> drawing = read("2000/Cone.dwg");
  ASSERT_TRUE(drawing);
  const QvGePoint3d centre(10, 10, 0);
  const Rendering picture = renderModelSpace(drawing.get(), 200, 200, [&](const QvGeExtents3d&) {
    return Placement{centre, 14.0, 14.0};
  });
  for (int step = 0; step < 16; ++step) {
    const double angle = step * std::numbers::pi / 8 + 0.1;
    const QvGePoint3d on = centre + QvGeVector3d(std::cos(angle), std::sin(angle), 0) * 5.0;
    EXPECT_TRUE(drawnNear(picture, picture.devicePoint(on))) << "at " << angle;
  }
  // Between the circle and the iso-lines that run to the apex, nothing.
  const QvGePoint3d between = centre + QvGeVector3d(std::cos(0.4), std::sin(0.4), 0) * 2.5;
  EXPECT_FALSE(drawnNear(picture, picture.devicePoint(between)));
}

// With ISOLINES other than the count its wires were stored for, the cone computes its
// iso-lines: in plan, pixels along the eight radii from the centre to the base circle and
// none between them away from the lines.
TEST_F(SolidBitmapTest, ConeInPlanDrawsItsComputedGenerators)
{
  const QvSmartPtr<QvDbDatabase> drawing = read("2000/Cone.dwg");
  ASSERT_TRUE(drawing);
  drawing->databaseImpl()->header().ISOLINES = 8;
  const QvGePoint3d centre(10, 10, 0);
  const Rendering picture = renderModelSpace(drawing.get(), 200, 200, [&](const QvGeExtents3d&) {
    return Placement{centre, 14.0, 14.0};
  });
  for (int k = 0; k < 8; ++k) {
    const QvGeVector3d radial(std::cos(k * std::numbers::pi / 4), std::sin(k * std::numbers::pi / 4), 0);
    for (const double radius : {1.0, 2.0, 3.0, 4.0})
      EXPECT_TRUE(drawnNear(picture, picture.devicePoint(centre + radial * radius))) << k << " at " << radius;
    const QvGeVector3d between(std::cos((k + 0.5) * std::numbers::pi / 4), std::sin((k + 0.5) * std::numbers::pi / 4),
                               0);
    EXPECT_FALSE(drawnNear(picture, picture.devicePoint(centre + between * 3.5))) << k;
  }
}

// The GDI view draws every shaded render mode as wireframe: seen from the side (looking
// along -y), the cone draws within the triangle of its outline, (5, 0), (15, 0) and
// (10, 15) in the view's x and z, and nothing around it, without filling it.
TEST_F(SolidBitmapTest, ConeSeenFromTheSideDrawsAsWireframeInShadedModes)
{
  const QvSmartPtr<QvDbDatabase> drawing = read("2000/Cone.dwg");
  ASSERT_TRUE(drawing);
  constexpr int kSize = 200;
  constexpr double kField = 20.0;
  constexpr double kScale = kSize / kField;
  const QvGePoint3d target(10, 10, 7.5);
  // The outline's corners in pixels; the view is symmetric about x = 10, so whichever
  // way its x runs they are the same.
  const auto pixelOf = [&](double x, double z) {
    return QvGePoint2d(kSize / 2.0 + (x - target.x) * kScale, kSize / 2.0 - (z - target.z) * kScale);
  };
  const QvGePoint2d corners[3] = {pixelOf(5, 0), pixelOf(15, 0), pixelOf(10, 15)};
  // Signed distance of a pixel centre to the outline, in pixels: negative inside.
  const auto outlineDistance = [&](const QvGePoint2d& p) {
    double distance = -1e300;
    for (int i = 0; i < 3; ++i) {
      const QvGePoint2d& a = corners[i];
      const QvGePoint2d& b = corners[(i + 1) % 3];
      const QvGePoint2d& c = corners[(i + 2) % 3];
      QvGeVector2d normal = (b - a).perpendicular().unitCopy();
      if (normal.dot(c - a) > 0)
        normal = -normal;
      distance = std::max(distance, normal.dot(p - a));
    }
    return distance;
  };
  for (const int mode : {3, 4, 5, 6}) {
    SCOPED_TRACE(mode);
    const Rendering picture = renderModelSpace(
        drawing.get(), kSize, kSize,
        [&](const QvGeExtents3d&) {
          return Placement{target, kField, kField};
        },
        [&](ExGsGDIBitmapVectorizeDevice&, QvGsBaseVectorizeView& view) {
          view.setCamera(target + QvGeVector3d(0, 100, 0), target, QvGeVector3d(0, 0, 1), kField, kField, 0);
          view.setRenderMode(mode);
        });
    int emptyInside = 0;
    int drawnOutside = 0;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x) {
        const double distance = outlineDistance(QvGePoint2d(x + 0.5, y + 0.5));
        emptyInside += distance < -1.5 && !picture.at(x, y);
        drawnOutside += distance > 1.5 && picture.at(x, y);
      }
    EXPECT_GT(emptyInside, 0);
    EXPECT_EQ(drawnOutside, 0);
  }
}
