#include "database/classes/QvAcadModule.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/graphics/QvGiContextForDbDatabase.h"
#include "database/host/FileStreamBase.h"
#include "database/host/QvDbHostAppServices.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"
#include "graphics/gs/gdi/ExGsGDIVectorizeDevice.h"
#include "graphics/gs/QvGsBaseVectorizeView.h"
#include "graphics/gs/SampleDeviceTestSupport.h"
#include "platform/QvRasterEncoder.h"
#include "platform/win32/WinGdi.h"
#include "runtime/QvColorTable.h"
#include "runtime/QvRuntimeFixture.h"
#include "runtime/QvRxDynamicLinker.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <vector>

// Whole sample drawings, and the 2000 entity samples, rendered by the bitmap device
// without any window: the picture is written to a PNG file, and the drawn pixels cover
// the box the drawing's extents give on the device.

namespace {

class SampleRenderTest : public SampleDeviceTest
{
protected:
  Rendering render(const char* name, int width, int height, const std::function<Placement(const QvGeExtents3d&)>& place)
  {
    return renderModelSpace(read(name).get(), width, height, place);
  }
};

QvGePoint3d centreOf(const QvGeExtents3d& extents)
{
  return extents.minPoint() + (extents.maxPoint() - extents.minPoint()) / 2.0;
}

struct PixelBox
{
  int left = 1 << 30;
  int top = 1 << 30;
  int right = -1;
  int bottom = -1;
  int count = 0;

  void add(int x, int y)
  {
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
    ++count;
  }
};

TEST_F(SampleRenderTest, SampleDrawingsRenderToPngWhereTheirExtentsSay)
{
  TempFolder folder;
  // The example holds a construction line and a ray, which reach past its extents.
  const struct
  {
    const char* name;
    bool infiniteLines;
  } samples[] = {{"example_2000.dwg", true},   {"sample_2000.dwg", false},     {"2000/Line.dwg", false},
                 {"2000/Arc.dwg", false},      {"2000/Ellipse.dwg", false},    {"2000/Spline.dwg", false},
                 {"2000/Polyline.dwg", false}, {"2000/PolyLine3D.dwg", false}, {"2000/Polygon.dwg", false},
                 {"2000/Donut.dwg", false}};
  constexpr int kWidth = 400;
  constexpr int kHeight = 300;
  for (const auto& [name, infiniteLines] : samples) {
    SCOPED_TRACE(name);
    // A field that holds the extents with a margin.
    const Rendering rendering = render(name, kWidth, kHeight, [](const QvGeExtents3d& extents) {
      return Placement{centreOf(extents), (extents.maxPoint().x - extents.minPoint().x) * 1.2,
                       (extents.maxPoint().y - extents.minPoint().y) * 1.2};
    });
    const std::string png = folder.file(std::filesystem::path(name).filename().string() + ".png");
    ASSERT_TRUE(writePngFile(png, rendering.picture));
    EXPECT_GT(std::filesystem::file_size(png), 100u);

    // The drawn pixels near the box the extents give through the same scale span that
    // box; beyond it only infinite lines are drawn.
    const QvGeExtents3d& extents = rendering.extents;
    const QvGePoint3d centre = centreOf(extents);
    const double scale = std::min(kWidth / ((extents.maxPoint().x - extents.minPoint().x) * 1.2),
                                  kHeight / ((extents.maxPoint().y - extents.minPoint().y) * 1.2));
    const double left = kWidth / 2.0 + (extents.minPoint().x - centre.x) * scale;
    const double right = kWidth / 2.0 + (extents.maxPoint().x - centre.x) * scale;
    const double top = kHeight / 2.0 - (extents.maxPoint().y - centre.y) * scale;
    const double bottom = kHeight / 2.0 - (extents.minPoint().y - centre.y) * scale;
    constexpr double kTolerance = 2.0;
    PixelBox drawn;
    int outside = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        if (!rendering.at(x, y))
          continue;
        if (x < left - kTolerance || x > right + kTolerance || y < top - kTolerance || y > bottom + kTolerance)
          ++outside;
        else
          drawn.add(x, y);
      }
    EXPECT_GT(drawn.count, 100);
    EXPECT_NEAR(drawn.left, left, kTolerance);
    EXPECT_NEAR(drawn.right, right, kTolerance);
    EXPECT_NEAR(drawn.top, top, kTolerance);
    EXPECT_NEAR(drawn.bottom, bottom, kTolerance);
    EXPECT_EQ(outside > 0, infiniteLines) << outside;
  }
}

TEST_F(SampleRenderTest, ThreeDEntitiesDrawWithSoftwareHiddenLines)
{
  const auto plan = [](const QvGeExtents3d& extents) {
    const QvGeVector3d size = extents.maxPoint() - extents.minPoint();
    return Placement{centreOf(extents), size.x * 1.1, size.y * 1.1};
  };
  const Rendering wireframe = render("2000/entities-3d.dwg", 200, 200, plan);
  const Rendering hidden = renderModelSpace(read("2000/entities-3d.dwg").get(), 200, 200, plan,
                                            [](ExGsGDIBitmapVectorizeDevice& bitmap, QvGsBaseVectorizeView& view) {
                                              bitmap.setSoftwareHLR(true);
                                              view.setRenderMode(2);
                                              ASSERT_EQ(view.renderMode(), 2);
                                            });
  const auto count = [](const Rendering& r) { return std::count(r.drawn.begin(), r.drawn.end(), true); };
  EXPECT_GT(count(hidden), 0);
  EXPECT_LE(count(hidden), count(wireframe));
}

TEST_F(SampleRenderTest, EntitySamplesFallOnTheirScreenshots)
{
  // The screenshots show the entities bright on a dark background with a dim grid; the
  // box of their bright pixels places the rendering (one scale, one offset), and then
  // nearly every drawn pixel lies within kReach pixels of a bright one and the other way
  // round. Samples whose screenshot cuts the entity at its edge or shows it in 3D are
  // left out.
  constexpr int kBright = 140;
  constexpr int kReach = 2;
  for (const char* entity : {"Line", "Ellipse", "Spline", "Polyline", "Polygon", "Donut"}) {
    SCOPED_TRACE(entity);
    const std::filesystem::path shot = sampleFile(std::string("2000/") + entity + ".jpg");
    std::ifstream in(shot, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    QvDecodedRaster screenshot;
    ASSERT_EQ(decodeRaster(bytes.data(), bytes.size(), screenshot), QvRasterDecodeResult::Decoded);
    ASSERT_GE(screenshot.bitsPerPixel, 24u);
    const int width = int(screenshot.width);
    const int height = int(screenshot.height);
    Rendering bright;
    bright.width = width;
    bright.height = height;
    PixelBox box;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        // Decoded rows run bottom-up.
        const std::uint8_t* pixel = screenshot.pixels.data() + std::size_t(height - 1 - y) * screenshot.rowBytes +
                                    std::size_t(x) * (screenshot.bitsPerPixel / 8);
        const bool on = std::max({pixel[0], pixel[1], pixel[2]}) > kBright;
        bright.drawn.push_back(on);
        if (on)
          box.add(x, y);
      }
    ASSERT_GT(box.count, 100);

    double scale = 0;
    const Rendering rendering =
        render((std::string("2000/") + entity + ".dwg").c_str(), width, height, [&](const QvGeExtents3d& extents) {
          const double extentWidth = extents.maxPoint().x - extents.minPoint().x;
          const double extentHeight = extents.maxPoint().y - extents.minPoint().y;
          scale = extentWidth >= extentHeight ? (box.right - box.left) / extentWidth
                                              : (box.bottom - box.top) / extentHeight;
          // The world point at the device's centre, from the box's centre.
          const QvGePoint3d centre = centreOf(extents);
          const double dx = ((box.left + box.right) / 2.0 - width / 2.0) / scale;
          const double dy = ((box.top + box.bottom) / 2.0 - height / 2.0) / scale;
          return Placement{QvGePoint3d(centre.x - dx, centre.y + dy, centre.z), width / scale, height / scale};
        });
    const auto near = [](const Rendering& picture, int x, int y) {
      for (int dy = -kReach; dy <= kReach; ++dy)
        for (int dx = -kReach; dx <= kReach; ++dx)
          if (picture.at(x + dx, y + dy))
            return true;
      return false;
    };
    int drawn = 0;
    int drawnOnShot = 0;
    int shown = 0;
    int shownDrawn = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        if (rendering.at(x, y)) {
          ++drawn;
          drawnOnShot += near(bright, x, y);
        }
        if (bright.at(x, y)) {
          ++shown;
          shownDrawn += near(rendering, x, y);
        }
      }
    ASSERT_GT(drawn, 100);
    EXPECT_GE(drawnOnShot, drawn * 99 / 100) << drawnOnShot << " of " << drawn;
    EXPECT_GE(shownDrawn, shown * 99 / 100) << shownDrawn << " of " << shown;
  }
}

} // namespace
