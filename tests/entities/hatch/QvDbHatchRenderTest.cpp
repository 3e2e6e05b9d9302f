#include "database/drawing/QvDbDatabaseImpl.h"
#include "entities/EntityTestSupport.h"
#include "entities/hatch/QvDbHatch.h"
#include "geometry/QvGeLineSeg2d.h"
#include "graphics/gs/SampleDeviceTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

// The hatches of the samples drawn alone by the bitmap device, headless: pattern strokes
// inside their loop, a solid fill covering it, nothing with FILLMODE off, gradients in
// the colours between their two.

namespace {

// The example drawings keep one hatch, pattern ANGLE, under the same handle; its loop is
// one chain of line edges.
const QvDbHandleValue kExampleHatch(0x24F);
constexpr int kSize = 400;

class HatchRenderTest : public SampleDeviceTest
{
protected:
  // The hatch alone, its extents filling a square field with a margin.
  Rendering renderHatch(QvDbDatabase* drawing, QvDbHatch* hatch)
  {
    return renderDrawable(drawing, hatch, kSize, kSize, [](const QvGeExtents3d& extents) {
      const QvGeVector3d size = extents.maxPoint() - extents.minPoint();
      const double field = std::max(size.x, size.y) * 1.25;
      return Placement{extents.minPoint() + size / 2.0, field, field};
    });
  }
};

// The loop of the example hatch on the device.
std::vector<QvGePoint2d> deviceLoop(const Rendering& rendering, const QvDbHatch& hatch)
{
  std::vector<QvGePoint2d> corners;
  for (const auto& edge : hatch.loopAt(0).edges) {
    QvGePoint2d start;
    edge->getStartPoint(start);
    corners.push_back(rendering.devicePoint(QvGePoint3d(start.x, start.y, 0.0)));
  }
  return corners;
}

// Whether the pixel's centre is inside the polygon, and its distance from the outline.
bool insidePolygon(const std::vector<QvGePoint2d>& polygon, double x, double y, double& distance)
{
  bool inside = false;
  distance = 1e300;
  for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
    const QvGePoint2d& a = polygon[i];
    const QvGePoint2d& b = polygon[j];
    if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
      inside = !inside;
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double t = std::clamp(((x - a.x) * dx + (y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    distance = std::min(distance, std::hypot(a.x + t * dx - x, a.y + t * dy - y));
  }
  return inside;
}

struct Coverage
{
  int drawnInside = 0;
  int drawnOutside = 0;
  int inside = 0;
};

// Pixels well inside and well outside the loop (more than 1.5 pixels from it).
Coverage coverage(const Rendering& rendering, const std::vector<QvGePoint2d>& loop)
{
  Coverage result;
  for (int y = 0; y < rendering.height; ++y)
    for (int x = 0; x < rendering.width; ++x) {
      double distance = 0;
      const bool in = insidePolygon(loop, x + 0.5, y + 0.5, distance);
      if (distance <= 1.5)
        continue;
      result.inside += in;
      if (rendering.at(x, y))
        ++(in ? result.drawnInside : result.drawnOutside);
    }
  return result;
}

TEST_F(HatchRenderTest, ExampleHatchesStrokeOrFillTheirLoop)
{
  for (const char* name : {"example_2000.dwg", "example_2007.dwg", "example_r14.dwg"}) {
    SCOPED_TRACE(name);
    QvSmartPtr<QvDbDatabase> drawing = read(name);
    ASSERT_TRUE(drawing);
    const QvSmartPtr<QvDbHatch> hatch =
        QvDbHatch::cast(drawing->idFromHandle(kExampleHatch).openObjectOrThrow(kForWrite).get());
    ASSERT_TRUE(hatch);
    ASSERT_FALSE(hatch->isSolidFill());

    const Rendering strokes = renderHatch(drawing.get(), hatch.get());
    const std::vector<QvGePoint2d> loop = deviceLoop(strokes, *hatch);
    const Coverage stroked = coverage(strokes, loop);
    EXPECT_GT(stroked.drawnInside, stroked.inside / 10);
    EXPECT_LT(stroked.drawnInside, stroked.inside * 9 / 10);
    EXPECT_EQ(stroked.drawnOutside, 0);

    hatch->putPatternByName(kHatchPredefined, u"SOLID");
    const Rendering fill = renderHatch(drawing.get(), hatch.get());
    const Coverage filled = coverage(fill, loop);
    EXPECT_EQ(filled.drawnInside, filled.inside);
    EXPECT_EQ(filled.drawnOutside, 0);

    // FILLMODE off: nothing drawn, but the extents are measured all the same.
    drawing->databaseImpl()->header().FILLMODE = false;
    const Rendering off = renderHatch(drawing.get(), hatch.get());
    EXPECT_TRUE(off.extents.minPoint().coincides(fill.extents.minPoint()));
    EXPECT_TRUE(off.extents.maxPoint().coincides(fill.extents.maxPoint()));
    EXPECT_EQ(std::count(off.drawn.begin(), off.drawn.end(), true), 0);
  }
}

TEST_F(HatchRenderTest, GradientsRunBetweenTheirTwoColours)
{
  QvSmartPtr<QvDbDatabase> drawing = read("2004/HatchG.dwg");
  ASSERT_TRUE(drawing);
  const auto ids =
      entityValuesByHandle<QvDbHatch>(drawing.get(), [](QvDbHatch* hatch) { return hatch->objectImpl()->objectId(); });
  ASSERT_EQ(ids.size(), 2u);
  for (const auto& [handle, id] : ids) {
    SCOPED_TRACE(handle);
    const QvSmartPtr<QvDbHatch> hatch = QvDbHatch::cast(id.openObjectOrThrow(kForRead).get());
    ASSERT_TRUE(hatch->isGradient());
    // Blue to yellow: every pixel drawn is (255 t, 255 t, 255 (1 - t)) within rounding.
    const Rendering rendering = renderHatch(drawing.get(), hatch.get());
    int drawn = 0;
    int blueish = 0;
    int yellowish = 0;
    int off = 0;
    for (const COLORREF color : rendering.colors) {
      if (color == 0)
        continue;
      ++drawn;
      const int r = GetRValue(color);
      const int g = GetGValue(color);
      const int b = GetBValue(color);
      off += std::abs(r - g) > 4 || std::abs(r + b - 255) > 4;
      blueish += b > 230;
      yellowish += r > 230;
    }
    EXPECT_GT(drawn, kSize * kSize / 4);
    EXPECT_EQ(off, 0);
    EXPECT_GT(blueish, drawn / 20);
    EXPECT_GT(yellowish, drawn / 20);
  }
}

} // namespace
