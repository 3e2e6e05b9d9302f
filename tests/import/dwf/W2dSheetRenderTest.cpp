#include "DwfTestSupport.h"
#include "entities/QvDbRasterImage.h"
#include "entities/text/QvDbText.h"
#include "graphics/gs/SampleDeviceTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// Imported text, images and viewports drawn by a bitmap device: text inside its box, an
// image's pixels in its frame, a viewport's geometry only inside its clip. The units
// transform maps (x, y) to (x / 2 + 10, y / 2 + 20); the device shows the drawing from
// (0, 0) to (160, 120) at 4 pixels a unit.

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// The bitmap devices of the sample tests, on the module the viewer's services load.
class SheetRenderer : public SampleDeviceTest
{
public:
  SheetRenderer() { graphics = moduleRegistry()->obtainModule(QvString(u"WinGDI"), true); }
  void TestBody() override {}

  Rendering render(QvDbDatabase* drawing)
  {
    return renderModelSpace(drawing, kWidth, kHeight, [](const QvGeExtents3d&) {
      return Placement{QvGePoint3d(80, 60, 0), 160, 120};
    });
  }
};

// The drawn pixels within and beyond a box of drawing coordinates, a margin of pixels
// counted as within.
struct Split
{
  int inside = 0;
  int outside = 0;
};

Split split(const Rendering& shown, double minX, double minY, double maxX, double maxY, double margin)
{
  const QvGePoint2d low = shown.devicePoint(QvGePoint3d(minX, minY, 0));
  const QvGePoint2d high = shown.devicePoint(QvGePoint3d(maxX, maxY, 0));
  Split counts;
  for (int y = 0; y < shown.height; ++y)
    for (int x = 0; x < shown.width; ++x) {
      if (!shown.at(x, y))
        continue;
      const bool within = x >= low.x - margin && x <= high.x + margin && y >= high.y - margin && y <= low.y + margin;
      ++(within ? counts.inside : counts.outside);
    }
  return counts;
}

class W2dSheetRenderTest : public DwfImportTest
{
protected:
  Rendering imported(const std::function<void(W2dStream&)>& write)
  {
    W2dStream stream(true);
    stream.extended(kUnits);
    write(stream);
    EXPECT_EQ(importStream(stream), 0);
    return SheetRenderer().render(m_database.get());
  }
};

TEST_F(W2dSheetRenderTest, TextDrawsInsideItsBox)
{
  const Rendering shown = imported([](W2dStream& s) {
    s.extended("Font (Name \"Arial\") (Height 40)").extended("Text 20,20 \"Text\"");
    s.extended("Font (Name \"Arial\") (Height 40) (Flags 8192)");
    s.extended("Text 20,120 \"Wide\" (Bounds 20,120 220,120 220,150 20,150)");
  });
  const auto entities = modelEntities();
  ASSERT_EQ(entities.size(), 2u);
  for (const auto& entity : entities) {
    const auto& text = dynamic_cast<const QvDbText&>(*entity);
    SCOPED_TRACE(text.textString().toUtf8());
    QvGePoint3dArray corners;
    text.getBoundingPoints(corners);
    ASSERT_EQ(corners.length(), 4);
    const Split counts = split(shown, corners[2].x, corners[2].y, corners[1].x, corners[1].y, 2.0);
    EXPECT_GT(counts.inside, 20);
  }
  // Nothing draws beyond the two boxes together.
  EXPECT_EQ(split(shown, 19, 29, 121, 97, 2.0).outside, 0);
}

// A fitted text of glyphs far under a pixel wide keeps its whole string and draws, pixel
// column by column, the rows its glyphs reach there: low dots, then tall bars.
TEST_F(W2dSheetRenderTest, FittedGlyphsUnderAPixelDrawTheRowsTheyReach)
{
  const std::string string = std::string(20000, '.') + std::string(20000, 'l');
  const Rendering shown = imported([&](W2dStream& s) {
    s.extended("Font (Name \"Arial\") (Height 40) (Flags 8192)");
    s.extended("Text 20,120 \"" + string + "\" (Bounds 20,120 220,120 220,160 20,160)");
  });
  const auto entities = modelEntities();
  ASSERT_EQ(entities.size(), 1u);
  EXPECT_EQ(dynamic_cast<const QvDbText&>(*entities[0]).textString().length(), string.size());
  // The baseline runs from (20, 80) to (120, 80) in the drawing, the glyphs 20 tall.
  EXPECT_EQ(split(shown, 20, 80, 120, 100, 2.0).outside, 0);
  const Split dots = split(shown, 22, 80, 68, 100, 0.0);
  const Split bars = split(shown, 72, 80, 118, 100, 0.0);
  EXPECT_GT(bars.inside, 3 * dots.inside);
  EXPECT_GT(dots.inside, 0);
  EXPECT_EQ(split(shown, 22, 84, 68, 100, 0.0).inside, 0);
}

TEST_F(W2dSheetRenderTest, AnImageDrawsItsPixelsInItsFrame)
{
  // Two columns, red then blue, over (20, 40) to (60, 60) in the drawing.
  W2dImage image;
  image.format = W2dImage::Rgb;
  image.columns = 2;
  image.rows = 1;
  image.minCorner = {20, 40};
  image.maxCorner = {100, 80};
  image.data = {255, 0, 0, 0, 0, 255};
  const Rendering shown = imported([&](W2dStream& s) { s.image(image); });
  ASSERT_EQ(shown.colors.size(), std::size_t(kWidth * kHeight));
  const QvGePoint2d red = shown.devicePoint(QvGePoint3d(30, 50, 0));
  const QvGePoint2d blue = shown.devicePoint(QvGePoint3d(50, 50, 0));
  EXPECT_EQ(shown.colorAt(int(red.x), int(red.y)), RGB(255, 0, 0));
  EXPECT_EQ(shown.colorAt(int(blue.x), int(blue.y)), RGB(0, 0, 255));
  EXPECT_EQ(split(shown, 20, 40, 60, 60, 2.0).outside, 0);
}

TEST_F(W2dSheetRenderTest, AViewportDrawsOnlyInsideItsClip)
{
  // A square clip from (20, 40) to (70, 90); lines across it and beyond.
  const Rendering shown = imported([](W2dStream& s) {
    s.extended("Viewport \"V\" (Contour 1 5 20,40 120,40 120,140 20,140 20,40)");
    s.polyline({{-100, 90}, {250, 90}}).polyline({{70, -100}, {70, 200}});
  });
  const Split counts = split(shown, 20, 40, 70, 90, 2.0);
  EXPECT_GT(counts.inside, 100);
  EXPECT_EQ(counts.outside, 0);
}

} // namespace
