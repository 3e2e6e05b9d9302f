#include "graphics/gi/QvGiMetafile.h"
#include "graphics/gi/QvGiRasterImage.h"
#include "graphics/gi/QvGiSelfGdiDrawable.h"
#include "graphics/gi/QvGiTextStyle.h"
#include "graphics/gi/SimplifierProbe.h"
#include "graphics/gs/gdi/DibSection.h"
#include "graphics/gs/gdi/ExGiGDIGeometry.h"
#include "graphics/gs/gdi/WinGDIPDFGeometry.h"
#include "platform/win32/GdiCanvas.h"
#include "platform/win32/MetafileBytes.h"
#include "platform/win32/WinGdi.h"
#include "platform/win32/WinGdiObject.h"
#include "platform/win32/WinGdiPalette.h"
#include "runtime/QvRuntimeFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include <limits>
#include <vector>

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kYellow = RGB(255, 255, 0);
const std::uint32_t kPalette[] = {kWhite, kBlack, kRed, kGreen, kBlue};

// A GDI stage set up for a 32 x 32 canvas in render mode 0.
template <class Geometry>
class CanvasStage
{
public:
  explicit CanvasStage(int fillKind)
      : canvas(32, 32)
  {
    context.view.setRenderMode(0);
    context.traits.record.fillKind = fillKind;
    context.applyEffectiveTraits();
    geometry.attachContext(&context);
    geometry.setPalette(kPalette, 5);
    geometry.setOutputRect(0, 0, 32, 32);
  }

  GdiCanvas canvas;
  ProbeContext context;
  Geometry geometry;
};

// The geometry drawing on the canvas within one frame.
class GdiFrame : public CanvasStage<ExGiGDIGeometry>
{
public:
  explicit GdiFrame(int fillKind = kFillNever)
      : CanvasStage(fillKind)
  {
    geometry.beginFrame(canvas.dc);
    geometry.setColor(kRed);
    geometry.applyPenAndBrush(false);
  }
  ~GdiFrame() { geometry.endFrame(); }

  void polyline(std::initializer_list<QvGePoint3d> points)
  {
    const std::vector<QvGePoint3d> list(points);
    geometry.emitPolyline(std::int32_t(list.size()), list.data(), nullptr, nullptr, -1);
  }
  void square(double x0, double y0, double x1, double y1)
  {
    const QvGePoint3d points[] = {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
    geometry.sinkPolygon(4, points, nullptr);
  }
  // A shell triangle of true-coloured corners: red at (2, 2), green at (29, 2), blue at (2, 29).
  void colouredTriangle()
  {
    const QvGePoint3d vertices[] = {{2, 2, 0}, {29, 2, 0}, {2, 29, 0}};
    const std::uint32_t colors[] = {0xC2FF0000, 0xC200FF00, 0xC20000FF};
    VertexAttributes attributes;
    attributes.trueColors = colors;
    const std::int32_t faces[] = {3, 0, 1, 2};
    geometry.emitShell(3, vertices, 4, faces, nullptr, nullptr, &attributes);
  }
  int countInColumn(int x, COLORREF color) const
  {
    int n = 0;
    for (int y = 0; y < 32; ++y)
      n += canvas.at(x, y) == color;
    return n;
  }
};

TEST(ExGiGDIGeometryTest, RoundingGoesHalvesAwayFromZeroAndSaturates)
{
  const struct
  {
    double value;
    std::int32_t rounded;
  } cases[] = {{0.5, 1},
               {-0.5, -1},
               {2.49, 2},
               {-2.5, -3},
               {0.0, 0},
               {3e9, kGdiCoordinateLimit},
               {-3e9, -kGdiCoordinateLimit},
               {1e308, kGdiCoordinateLimit},
               {-std::numeric_limits<double>::infinity(), -kGdiCoordinateLimit},
               {std::numeric_limits<double>::quiet_NaN(), 0}};
  for (const auto& c : cases)
    EXPECT_EQ(gdiRound(c.value), c.rounded) << c.value;
  EXPECT_EQ(gdiRoundChecked(-2.5), -3);
  EXPECT_THROW(gdiRoundChecked(3e9), QvError);
}

TEST(ExGiGDIGeometryTest, PolylinesPaintTheirLastPixelOnlyWithARoundSolidPen)
{
  GdiFrame frame;
  frame.polyline({{2, 2, 0}, {10, 2, 0}});
  EXPECT_EQ(frame.canvas.row(2, 0, 13, kRed), "..xxxxxxxxx..");
  frame.polyline({{4, 6, 0}});
  EXPECT_EQ(frame.canvas.row(6, 2, 7, kRed), "..x..");
  frame.polyline({});
  // A flat cap leaves the last pixel out, as GDI lines do.
  frame.geometry.setLineEndStyle(0);
  frame.geometry.applyPenAndBrush(false);
  frame.polyline({{2, 9, 0}, {10, 9, 0}});
  EXPECT_EQ(frame.canvas.at(9, 9), kRed);
  EXPECT_EQ(frame.canvas.at(10, 9), kWhite);
  // An extrusion of half a pixel draws the plain polyline.
  const QvGePoint3d points[] = {{2, 12, 0}, {10, 12, 0}};
  const QvGeVector3d half(0.3, 0.4, 0);
  frame.geometry.emitPolyline(2, points, nullptr, &half, -1);
  EXPECT_EQ(frame.canvas.at(2, 13), kWhite);
  const QvGeVector3d band(0, 4, 0);
  frame.geometry.emitPolyline(2, points, nullptr, &band, -1);
  // The flat-capped pen covers [2, 10) whichever way a segment runs.
  EXPECT_EQ(frame.canvas.row(16, 0, 12, kRed), "..xxxxxxxx..");
  EXPECT_EQ(frame.canvas.at(2, 14), kRed);
  EXPECT_EQ(frame.canvas.at(10, 14), kRed);
}

// Red pixels of the canvas that the predicate does not expect, as "x,y".
std::vector<std::string> strayRed(const GdiCanvas& canvas, const std::function<bool(int, int)>& expected)
{
  std::vector<std::string> stray;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      if (canvas.at(x, y) == kRed && !expected(x, y))
        stray.push_back(std::to_string(x) + "," + std::to_string(y));
  return stray;
}

TEST(ExGiGDIGeometryTest, VerticesNearTheDoubleRangeDrawWhatShowsOfThem)
{
  constexpr double kFar = 1e308;
  // Lines toward a far vertex keep their direction on the device; lines between two
  // far vertices draw the part that crosses it; a chain goes on where each cut leaves it.
  const struct
  {
    const char* name;
    std::vector<QvGePoint3d> points;
    std::function<bool(int, int)> onLine;
    int count;
  } lines[] = {
      {"to a far vertex", {{4, 4, 0}, {kFar, kFar / 2, 0}},
       [](int x, int y) { return std::abs(2 * (y - 4) - (x - 4)) <= 1; }, 28},
      {"from a far vertex", {{-kFar / 2, kFar, 0}, {20, 4, 0}},
       [](int x, int y) { return std::abs(2 * (20 - x) - (y - 4)) <= 1; }, 28},
      {"between far vertices", {{-kFar, 16, 0}, {kFar, 16, 0}}, [](int, int y) { return y == 16; }, 32},
      {"between far corners", {{-kFar, -kFar, 0}, {kFar, kFar, 0}}, [](int x, int y) { return x == y; }, 32},
      // A chain that leaves the device through a far vertex, crosses it between two and
      // comes back.
      {"out, across and back",
       {{4, 4, 0}, {12, 4, 0}, {kFar, 4, 0}, {-kFar, 20, 0}, {8, 28, 0}, {20, 28, 0}},
       [](int x, int y) { return (y == 4 && x >= 4) || y == 12 || (y == 28 && x <= 20); },
       81},
  };
  for (const auto& line : lines) {
    SCOPED_TRACE(line.name);
    GdiFrame frame;
    frame.geometry.emitPolyline(std::int32_t(line.points.size()), line.points.data(), nullptr, nullptr, -1);
    EXPECT_EQ(frame.canvas.count(kRed), line.count);
    const std::vector<std::string> stray = strayRed(frame.canvas, line.onLine);
    EXPECT_TRUE(stray.empty()) << stray.front();
  }

  // Faces with far corners fill what of them shows: a polygon, a shell face with a
  // hole, a triangle of a mesh and the band an extruded polyline sweeps.
  GdiFrame faces(kFillAlways);
  const QvGePoint3d quarter[] = {{16, 16, 0}, {kFar, 16, 0}, {kFar, kFar, 0}, {16, kFar, 0}};
  faces.geometry.sinkPolygon(4, quarter, nullptr);
  EXPECT_EQ(faces.canvas.count(kRed), 16 * 16);
  EXPECT_EQ(faces.canvas.at(31, 31), kRed);
  GdiFrame shell(kFillAlways);
  const QvGePoint3d vertices[] = {{-kFar, -kFar, 0}, {kFar, -kFar, 0}, {kFar, kFar, 0}, {-kFar, kFar, 0},
                                  {8, 8, 0},         {24, 8, 0},        {24, 24, 0},     {8, 24, 0}};
  const std::int32_t faceList[] = {4, 0, 1, 2, 3, -4, 4, 5, 6, 7};
  shell.geometry.emitShell(8, vertices, 10, faceList, nullptr, nullptr, nullptr);
  EXPECT_EQ(shell.canvas.at(2, 2), kRed);
  EXPECT_EQ(shell.canvas.at(16, 16), kWhite);
  GdiFrame mesh(kFillAlways);
  const QvGePoint3d grid[] = {{0, 0, 0}, {kFar, 0, 0}, {0, kFar, 0}, {kFar, kFar, 0}};
  mesh.geometry.emitMesh(2, 2, grid, nullptr, nullptr, nullptr);
  EXPECT_EQ(mesh.canvas.count(kRed), 32 * 32);
  GdiFrame band;
  const QvGePoint3d run[] = {{4, 4, 0}, {28, 4, 0}};
  const QvGeVector3d up(0, kFar, 0);
  band.geometry.emitPolyline(2, run, nullptr, &up, -1);
  EXPECT_EQ(band.canvas.at(16, 4), kRed);
  EXPECT_EQ(band.canvas.at(4, 20), kRed);
  EXPECT_EQ(band.canvas.at(28, 20), kRed);
}

TEST(ExGiGDIGeometryTest, LineweightsBecomePenWidthsAndLinetypesDash)
{
  GdiFrame frame;
  frame.geometry.setLineWidth(5);
  frame.geometry.applyPenAndBrush(false);
  frame.polyline({{6, 10, 0}, {26, 10, 0}});
  EXPECT_EQ(frame.countInColumn(16, kRed), 5);
  EXPECT_EQ(frame.canvas.at(16, 8), kRed);
  EXPECT_EQ(frame.canvas.at(16, 12), kRed);

  frame.geometry.setLineWidth(1);
  frame.geometry.setLinetypeIndex(1);
  frame.geometry.applyPenAndBrush(false);
  EXPECT_EQ(frame.geometry.penStyle() & PS_STYLE_MASK, PS_USERSTYLE);
  frame.polyline({{0, 20, 0}, {31, 20, 0}});
  // Dashes of 16 and gaps of 9: the first dash, then a gap.
  EXPECT_EQ(frame.canvas.at(3, 20), kRed);
  EXPECT_EQ(frame.canvas.at(20, 20), kWhite);
  // Index 31 is solid; 32 a cosmetic dotted pen, after which a dash style stays cosmetic.
  frame.geometry.setLinetypeIndex(31);
  EXPECT_EQ(frame.geometry.penStyle() & 0x7, PS_SOLID);
  frame.geometry.setLinetypeIndex(32);
  EXPECT_EQ(frame.geometry.penStyle() & (PS_STYLE_MASK | PS_GEOMETRIC), PS_DOT);
  frame.geometry.setLinetypeIndex(5);
  EXPECT_EQ(frame.geometry.penStyle() & (PS_STYLE_MASK | PS_GEOMETRIC), PS_USERSTYLE);
}

TEST(ExGiGDIGeometryTest, TraitsThatComeBackInAFrameSelectTheirPenAndBrushAgain)
{
  const struct
  {
    COLORREF color;
    int width;
    int fill;
  } steps[] = {{kRed, 1, 64}, {kBlue, 1, 64}, {kRed, 3, 66}, {kRed, 1, 64}, {kBlue, 3, 66}, {kGreen, 1, 64}};
  GdiFrame frame;
  std::uint64_t deleted = 0;
  for (const auto& step : steps) {
    frame.canvas.fill(kWhite);
    const std::uint64_t removals = gdiObjectRemovals();
    frame.geometry.setColor(step.color);
    frame.geometry.setLineWidth(step.width);
    frame.geometry.setFillStyle(step.fill);
    frame.geometry.applyPenAndBrush(false);
    frame.square(2, 2, 14, 14);
    frame.polyline({{16, 20, 0}, {28, 20, 0}});
    EXPECT_EQ(frame.countInColumn(20, step.color), step.width) << step.color;
    EXPECT_GT(frame.countInColumn(8, step.color), 2) << step.color;
    deleted += gdiObjectRemovals() - removals;
  }
  // Nothing is deleted until the frame ends; then the null pen goes with the pens of
  // black (the frame's first), red 1 and 3, blue 1 and 3, green 1 and the brushes of
  // black, red, blue and green solid, red and blue crossed.
  EXPECT_EQ(deleted, 0u);
  const std::uint64_t removals = gdiObjectRemovals();
  frame.geometry.endFrame();
  EXPECT_EQ(gdiObjectRemovals() - removals, 13u);
  frame.geometry.beginFrame(frame.canvas.dc);
}

TEST(ExGiGDIGeometryTest, FillsOutlineOnlyWithSolidAndEmptyStyles)
{
  const struct
  {
    int style;
    bool outline;
    bool filled;
  } cases[] = {{64, true, true},  {73, true, false}, {66, false, true},
               {68, false, true}, {65, false, true}, {74, false, true}};
  for (const auto& c : cases) {
    GdiFrame frame;
    frame.geometry.setFillStyle(c.style);
    frame.geometry.applyPenAndBrush(false);
    frame.square(4, 4, 20, 20);
    // The pen strokes the right edge; a fill alone stops before it.
    EXPECT_EQ(frame.countInColumn(20, kRed) > 0, c.outline) << c.style;
    int inside = 0;
    for (int y = 6; y < 18; ++y)
      for (int x = 6; x < 18; ++x)
        inside += frame.canvas.at(x, y) != kWhite;
    EXPECT_EQ(inside > 0, c.filled) << c.style;
  }
  GdiFrame frame;
  frame.geometry.setFillStyle(64);
  frame.geometry.applyPenAndBrush(false);
  frame.square(4, 4, 12, 12);
  EXPECT_EQ(frame.canvas.count(kRed), 81);
  // Solid-only fills keep the highlight pattern and the empty fill.
  frame.geometry.setSolidFillsOnly(true);
  frame.geometry.setFillStyle(66);
  EXPECT_EQ(frame.geometry.fillStyle(), 64);
  frame.geometry.setFillStyle(74);
  EXPECT_EQ(frame.geometry.fillStyle(), 74);
}

TEST(ExGiGDIGeometryTest, ColoursComeFromThePaletteOrTheEntityAndWorkWithoutADc)
{
  ExGiGDIGeometry geometry;
  geometry.setPalette(kPalette, 5);
  geometry.setColorIndex(3);
  EXPECT_EQ(geometry.color(), kGreen);
  geometry.setColorIndex(5);
  EXPECT_EQ(geometry.color(), kGreen);
  geometry.setEntityColor(0xC3000004);
  EXPECT_EQ(geometry.color(), kBlue);
  geometry.setEntityColor(0xC2FF8000);
  EXPECT_EQ(geometry.color(), RGB(255, 128, 0));
  geometry.setBackgroundMode(OPAQUE);
  geometry.applyPenAndBrush(false);
}

TEST(ExGiGDIGeometryTest, ClipsStackAndPopsKeepThePenAndBrush)
{
  GdiFrame frame;
  frame.geometry.popClip();
  frame.geometry.pushClipRect(POINT{0, 20}, POINT{10, 0});
  frame.polyline({{0, 5, 0}, {31, 5, 0}});
  const HGDIOBJ pen = GetCurrentObject(frame.canvas.dc, OBJ_PEN);
  frame.geometry.popClip();
  EXPECT_EQ(frame.canvas.at(9, 5), kRed);
  EXPECT_EQ(frame.canvas.at(10, 5), kWhite);
  EXPECT_EQ(frame.geometry.clipDepth(), 0u);
  EXPECT_EQ(GetCurrentObject(frame.canvas.dc, OBJ_PEN), pen);
  frame.polyline({{0, 7, 0}, {31, 7, 0}});
  EXPECT_EQ(frame.canvas.at(20, 7), kRed);
}

// A 4 x 4 checker of two colours at any depth; pixel (0, 0), the bottom left, is a
// third colour at depths of more than one bit.
class Checker : public QvGiRasterImage
{
public:
  explicit Checker(std::uint32_t bpp, std::uint32_t width = 4)
      : m_bpp(bpp)
      , m_width(width)
  {
  }
  std::uint32_t pixelWidth() const override { return m_width; }
  std::uint32_t pixelHeight() const override { return 4; }
  std::uint32_t colorDepth() const override { return m_bpp; }
  std::uint32_t scanLinesAlignment() const override { return 4; }
  // A bitonal image has two entries.
  std::uint32_t paletteCount() const override { return m_bpp == 1 ? 2 : m_bpp <= 8 ? 3 : 0; }
  std::uint32_t paletteEntry(std::uint32_t index) const override
  {
    return index == 0 ? kBlue : index == 1 ? kYellow : kBlack;
  }
  static COLORREF expected(std::uint32_t bpp, int c, int r)
  {
    if (c == 0 && r == 0 && bpp > 1)
      return kBlack;
    return (c + r) % 2 ? kYellow : kBlue;
  }
  void copyScanLines(std::uint8_t* destination, std::uint32_t firstRow, std::uint32_t rowCount) const override
  {
    const std::uint32_t size = scanLineSize();
    for (std::uint32_t r = firstRow; r < firstRow + rowCount; ++r) {
      std::uint8_t* row = destination + (r - firstRow) * size;
      std::fill(row, row + size, 0);
      for (std::uint32_t c = 0; c < 4; ++c) {
        const COLORREF color = expected(m_bpp, int(c), int(r));
        const std::uint32_t index = color == kBlue ? 0 : color == kYellow ? 1 : 2;
        if (m_bpp < 8)
          row[c * m_bpp / 8] |= std::uint8_t(index << (8 - m_bpp - (c * m_bpp) % 8));
        else if (m_bpp == 8)
          row[c] = std::uint8_t(index);
        else if (m_bpp == 16) {
          const std::uint32_t v = (GetRValue(color) >> 3) << 10 | (GetGValue(color) >> 3) << 5 | GetBValue(color) >> 3;
          row[c * 2] = std::uint8_t(v);
          row[c * 2 + 1] = std::uint8_t(v >> 8);
        } else {
          std::uint8_t* p = row + c * (m_bpp / 8);
          p[0] = GetBValue(color);
          p[1] = GetGValue(color);
          p[2] = GetRValue(color);
        }
      }
    }
  }

private:
  std::uint32_t m_bpp;
  std::uint32_t m_width;
};

// 16-bit pixels keep five bits a channel.
COLORREF shown(std::uint32_t bpp, COLORREF c)
{
  return bpp == 16 ? RGB(GetRValue(c) & 0xF8, GetGValue(c) & 0xF8, GetBValue(c) & 0xF8) : c;
}

TEST(ExGiGDIGeometryTest, RastersOfEveryDepthDrawAlignedRotatedAndZoomed)
{
  for (std::uint32_t bpp : {1u, 2u, 4u, 8u, 16u, 24u, 32u}) {
    QvStaticRxObject<Checker> image(bpp);
    // The bitonal image takes the current colour for its darker entry and the
    // background for its lighter one.
    const auto colorOf = [&](int c, int r) {
      const COLORREF e = Checker::expected(bpp, c, r);
      return bpp == 1 ? (e == kBlue ? kRed : kWhite) : shown(bpp, e);
    };
    const struct
    {
      QvGePoint3d origin;
      QvGeVector3d u, v;
      // Device centre of image pixel (c, r).
      POINT (*centre)(int c, int r);
    } placements[] = {
        {{8, 24, 0},
         {4, 0, 0},
         {0, -4, 0},
         [](int c, int r) {
           return POINT{8 + 4 * c + 2, 24 - 4 * r - 2};
         }},
        {{24, 24, 0},
         {0, -4, 0},
         {-4, 0, 0},
         [](int c, int r) {
           return POINT{24 - 4 * r - 2, 24 - 4 * c - 2};
         }},
        // Turned by 45 degrees: diamonds of six pixels across.
        {{16, 28, 0},
         {3, -3, 0},
         {-3, -3, 0},
         [](int c, int r) {
           return POINT{16 + 3 * (c - r), 25 - 3 * (c + r)};
         }},
    };
    for (const auto& place : placements) {
      GdiFrame frame;
      frame.canvas.fill(kGreen);
      frame.geometry.emitRasterImage(place.origin, place.u, place.v, image, nullptr, 0, 0, 50, 50, 0);
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
          const POINT p = place.centre(c, r);
          EXPECT_EQ(frame.canvas.at(p.x, p.y), colorOf(c, r)) << bpp << " " << c << " " << r << " " << place.u.y;
        }
      EXPECT_EQ(frame.canvas.at(7, 7), kGreen);
      EXPECT_EQ(frame.canvas.at(24, 24), kGreen);
      EXPECT_EQ(frame.geometry.clipDepth(), 0u);
    }
    // Four image pixels of 100 device pixels cover the output in four quadrants.
    GdiFrame frame;
    frame.geometry.emitRasterImage({-84, 116, 0}, {100, 0, 0}, {0, -100, 0}, image, nullptr, 0, 0, 50, 50, 0);
    EXPECT_EQ(frame.canvas.at(5, 5), colorOf(0, 1)) << bpp;
    EXPECT_EQ(frame.canvas.at(20, 5), colorOf(1, 1)) << bpp;
    EXPECT_EQ(frame.canvas.at(5, 20), colorOf(0, 0)) << bpp;
    EXPECT_EQ(frame.canvas.at(20, 20), colorOf(1, 0)) << bpp;
  }
}

// A palette black past its background asks for black and white: true colours draw black,
// images and gradients their greys, (30 red + 59 green + 11 blue) / 100.
TEST(ExGiGDIGeometryTest, ABlackAndWhitePaletteTurnsTrueColoursBlackAndPicturesGrey)
{
  const std::uint32_t blackAndWhite[] = {kWhite, kBlack, kBlack, kBlack, kBlack};
  const auto grey = [](COLORREF c) {
    const BYTE g = BYTE((30 * GetRValue(c) + 59 * GetGValue(c) + 11 * GetBValue(c)) / 100);
    return RGB(g, g, g);
  };
  for (std::uint32_t bpp : {2u, 4u, 8u, 16u, 24u, 32u}) {
    QvStaticRxObject<Checker> image(bpp);
    // Upright, and turned a quarter, which samples pixel by pixel.
    for (const bool turned : {false, true}) {
      GdiFrame frame;
      frame.geometry.setPalette(blackAndWhite, 5);
      if (turned)
        frame.geometry.emitRasterImage({24, 24, 0}, {0, -4, 0}, {-4, 0, 0}, image, nullptr, 0, 0, 50, 50, 0);
      else
        frame.geometry.emitRasterImage({8, 24, 0}, {4, 0, 0}, {0, -4, 0}, image, nullptr, 0, 0, 50, 50, 0);
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
          const POINT p = turned ? POINT{24 - 4 * r - 2, 24 - 4 * c - 2} : POINT{8 + 4 * c + 2, 24 - 4 * r - 2};
          EXPECT_EQ(frame.canvas.at(p.x, p.y), shown(bpp, grey(shown(bpp, Checker::expected(bpp, c, r)))))
              << bpp << " " << c << " " << r << " " << turned;
        }
    }
  }

  GdiFrame frame(kFillAlways);
  frame.geometry.setPalette(blackAndWhite, 5);
  frame.colouredTriangle();
  EXPECT_EQ(frame.canvas.at(2, 2), grey(kRed));
  EXPECT_EQ(frame.canvas.at(29, 2), grey(kGreen));
  EXPECT_EQ(frame.canvas.at(2, 29), grey(kBlue));

  frame.geometry.setEntityColor(0xC2FF8000);
  EXPECT_EQ(frame.geometry.color(), kBlack);
  frame.geometry.setEntityColor(0xC3000000);
  EXPECT_EQ(frame.geometry.color(), kWhite);
  // Any other palette keeps every colour.
  frame.geometry.setPalette(kPalette, 5);
  frame.geometry.setEntityColor(0xC2FF8000);
  EXPECT_EQ(frame.geometry.color(), RGB(255, 128, 0));
}

TEST(ExGiGDIGeometryTest, RastersTakeBrightnessContrastAndFadeButBitonalOnesIgnoreThem)
{
  constexpr COLORREF kGrey = RGB(128, 128, 128);
  const struct
  {
    double brightness, contrast, fade;
    // What an image colour shows as; null keeps it.
    COLORREF (*shows)(COLORREF);
  } cases[] = {
      {50, 50, 0, nullptr},
      {50.00000000001, 50, 0, nullptr},
      {100, 50, 0, [](COLORREF) { return kWhite; }},
      {0, 50, 0, [](COLORREF) { return kBlack; }},
      {50, 0, 0, [](COLORREF) { return kGrey; }},
      {50, 100, 0, [](COLORREF c) { return c; }},
      // The background is palette entry 0, white.
      {50, 50, 100, [](COLORREF) { return kWhite; }},
      {0, 0, 100, [](COLORREF) { return kWhite; }},
  };
  // Palette images adjust their palette, the others their pixels.
  for (std::uint32_t bpp : {1u, 8u, 16u, 24u}) {
    QvStaticRxObject<Checker> image(bpp);
    for (const auto& k : cases) {
      GdiFrame frame;
      frame.canvas.fill(kGreen);
      frame.geometry.emitRasterImage({8, 24, 0}, {4, 0, 0}, {0, -4, 0}, image, nullptr, 0, 0, k.brightness, k.contrast,
                                     k.fade);
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
          const COLORREF own = Checker::expected(bpp, c, r);
          const COLORREF expected =
              bpp == 1 ? (own == kBlue ? kRed : kWhite) : shown(bpp, k.shows ? k.shows(own) : own);
          EXPECT_EQ(frame.canvas.at(8 + 4 * c + 2, 24 - 4 * r - 2), expected)
              << bpp << " " << k.brightness << " " << k.contrast << " " << k.fade << " " << c << " " << r;
        }
      EXPECT_EQ(frame.canvas.at(4, 4), kGreen);
    }
  }
}

TEST_F(RuntimeTest, ARasterConvertedToAnotherSizeIsRefused)
{
  // An extension whose image has no pixels at all.
  class Empty : public QvRasterConvertPE
  {
  public:
    QvSmartPtr<QvGiRasterImage> convertImage(const QvGiRasterImage&, double, double, double, std::uint32_t,
                                             const QvGiRasterImage&) const override
    {
      return QvSmartPtr<QvGiRasterImage>(QvGiRasterImageDesc::makeObject());
    }
  };
  QvStaticRxObject<Empty> empty;
  QvGiRasterImage::classDescriptor()->setProtocolExtension(QvRasterConvertPE::classDescriptor(), &empty);
  QvStaticRxObject<Checker> image(24);
  GdiFrame frame;
  EXPECT_EQ(errorCodeOf([&] {
              frame.geometry.emitRasterImage({8, 24, 0}, {4, 0, 0}, {0, -4, 0}, image, nullptr, 0, 0, 60, 50, 0);
            }),
            eInvalidInput);
  EXPECT_EQ(frame.geometry.clipDepth(), 0u);
  QvGiRasterImage::classDescriptor()->removeProtocolExtension(QvRasterConvertPE::classDescriptor());
}

TEST(ExGiGDIGeometryTest, ARasterBoundaryClipsTheImage)
{
  QvStaticRxObject<Checker> image(8);
  GdiFrame frame;
  frame.canvas.fill(kGreen);
  // The top left two by two pixels, boundary points at pixel corners.
  const QvGePoint2d boundary[] = {{-0.5, -0.5}, {1.5, 1.5}};
  frame.geometry.emitRasterImage({8, 24, 0}, {4, 0, 0}, {0, -4, 0}, image, boundary, 2, 0, 50, 50, 0);
  EXPECT_EQ(frame.canvas.at(8, 8), Checker::expected(8, 0, 3));
  EXPECT_EQ(frame.canvas.at(15, 15), Checker::expected(8, 1, 2));
  EXPECT_EQ(frame.canvas.at(16, 10), kGreen);
  EXPECT_EQ(frame.canvas.at(10, 16), kGreen);
  EXPECT_EQ(frame.geometry.clipDepth(), 0u);
}

TEST(ExGiGDIGeometryTest, BitonalTransparentRastersLeaveTheBackground)
{
  QvStaticRxObject<Checker> image(1);
  for (const QvGeVector3d& u : {QvGeVector3d(4, 0, 0), QvGeVector3d(0, -4, 0)}) {
    GdiFrame frame;
    frame.canvas.fill(kGreen);
    const QvGeVector3d v = u.y == 0 ? QvGeVector3d(0, -4, 0) : QvGeVector3d(-4, 0, 0);
    frame.geometry.emitRasterImage({u.y == 0 ? 8.0 : 24.0, 24, 0}, u, v, image, nullptr, 0, 1, 50, 50, 0);
    int red = 0, green = 0;
    for (int y = 8; y < 24; ++y)
      for (int x = 8; x < 24; ++x) {
        red += frame.canvas.at(x, y) == kRed;
        green += frame.canvas.at(x, y) == kGreen;
      }
    EXPECT_EQ(red, 128) << u.y;
    EXPECT_EQ(green, 128) << u.y;
  }
}

TEST(ExGiGDIGeometryTest, HostileRastersAreRefusedAndDraggingDrawsNone)
{
  GdiFrame frame;
  for (std::uint32_t bpp : {0u, 3u, 0xFFFFFFFFu, 64u}) {
    QvStaticRxObject<Checker> image(bpp);
    EXPECT_THROW(frame.geometry.emitRasterImage({0, 8, 0}, {1, 0, 0}, {0, -1, 0}, image, nullptr, 0, 0, 50, 50, 0),
                 QvError)
        << bpp;
  }
  QvStaticRxObject<Checker> wide(32, 0x40000000);
  EXPECT_THROW(frame.geometry.emitRasterImage({0, 8, 0}, {1, 0, 0}, {0, -1, 0}, wide, nullptr, 0, 0, 50, 50, 0),
               QvError);
  // Rows that claim fewer bytes than their pixels hold.
  class ShortRows : public Checker
  {
  public:
    ShortRows()
        : Checker(24)
    {
    }
    std::uint32_t scanLineSize() const override { return 4; }
  };
  QvStaticRxObject<ShortRows> shortRows;
  EXPECT_THROW(frame.geometry.emitRasterImage({0, 8, 0}, {1, 0, 0}, {0, -1, 0}, shortRows, nullptr, 0, 0, 50, 50, 0),
               QvError);
  EXPECT_EQ(frame.geometry.clipDepth(), 0u);
  QvStaticRxObject<Checker> image(24);
  // Zero-length u draws nothing and leaves the clip stack alone.
  frame.geometry.emitRasterImage({0, 8, 0}, {0, 0, 0}, {0, -1, 0}, image, nullptr, 0, 0, 50, 50, 0);
  EXPECT_EQ(frame.geometry.clipDepth(), 0u);
  frame.geometry.setDrawDragging(true);
  frame.geometry.emitRasterImage({8, 24, 0}, {4, 0, 0}, {0, -4, 0}, image, nullptr, 0, 0, 50, 50, 0);
  EXPECT_EQ(frame.canvas.count(kWhite), 32 * 32);
}

TEST(ExGiGDIGeometryTest, ColouredShellsFillByGradientWithExactCorners)
{
  GdiFrame frame(kFillAlways);
  ASSERT_TRUE(frame.geometry.gradientAvailable());
  frame.colouredTriangle();
  EXPECT_EQ(frame.canvas.at(2, 2), kRed);
  EXPECT_EQ(frame.canvas.at(29, 2), kGreen);
  EXPECT_EQ(frame.canvas.at(2, 29), kBlue);
  EXPECT_EQ(frame.canvas.at(1, 2), kWhite);
  // After the gradient a triangle is a polygon in the current brush again.
  frame.canvas.fill(kWhite);
  frame.geometry.setDrawSelection(true);
  frame.colouredTriangle();
  EXPECT_EQ(frame.canvas.at(4, 4), kRed);
}

TEST(ExGiGDIGeometryTest, ColouredMeshesFillByGradientAndPlainOnesByTheBrush)
{
  const QvGePoint3d vertices[] = {{2, 29, 0}, {29, 29, 0}, {2, 2, 0}, {29, 2, 0}};
  const std::uint32_t colors[] = {0xC20000FF, 0xC2808080, 0xC2FF0000, 0xC200FF00};
  VertexAttributes attributes;
  attributes.trueColors = colors;
  GdiFrame frame(kFillAlways);
  frame.geometry.emitMesh(2, 2, vertices, nullptr, nullptr, &attributes);
  EXPECT_EQ(frame.canvas.at(2, 2), kRed);
  EXPECT_EQ(frame.canvas.at(29, 2), kGreen);
  EXPECT_EQ(frame.canvas.at(2, 29), kBlue);
  EXPECT_EQ(frame.canvas.at(29, 29), RGB(128, 128, 128));
  frame.canvas.fill(kWhite);
  frame.geometry.emitMesh(2, 2, vertices, nullptr, nullptr, nullptr);
  EXPECT_EQ(frame.canvas.at(15, 15), kRed);
  EXPECT_EQ(frame.canvas.at(2, 2), kRed);
}

// An enhanced metafile of a 20 x 20 unit frame: a red rectangle over all of it but
// its last row and column.
std::vector<BYTE> redPicture()
{
  Bytes out;
  emr(out, 1, {0, 0, 19, 19, 0, 0, 200, 200, 0x464D4520, 0x10000, 0, 0, 3, 0, 0, 0, 1000, 1000, 100, 100});
  emr(out, 39, {1, BS_SOLID, std::int32_t(kRed), 0});
  emr(out, 37, {1});
  emr(out, 37, {std::int32_t(0x80000000u | NULL_PEN)});
  emr(out, 43, {0, 0, 20, 20});
  emr(out, 14, {0, 16, 20});
  out.put32(48, std::uint32_t(out.data.size()));
  out.put32(52, 6);
  return out.data;
}

// The same as an old-style metafile with a 20 x 20 window.
std::vector<BYTE> redWindowsPicture()
{
  Bytes out;
  out.u16(1).u16(9).u16(0x300).u32(0).u16(2).u32(8).u16(0);
  wmfRecord(out, 0x02FC, {BS_SOLID, 0x00FF, 0x0000, 0});
  wmfRecord(out, 0x012D, {0});
  wmfRecord(out, 0x02FA, {PS_NULL, 0, 0, 0, 0});
  wmfRecord(out, 0x012D, {1});
  wmfRecord(out, 0x020B, {0, 0});
  wmfRecord(out, 0x020C, {20, 20});
  wmfRecord(out, 0x041B, {20, 20, 0, 0});
  wmfRecord(out, 0x0000, {});
  return out.data;
}

class BytesMetafile : public QvGiMetafile
{
public:
  std::uint32_t metafileSize() const override { return std::uint32_t(bytes.size()); }
  void copyMetafileData(std::uint8_t* destination) const override
  {
    std::copy(bytes.begin(), bytes.end(), destination);
  }
  std::vector<BYTE> bytes;
};

TEST(ExGiGDIGeometryTest, MetafilesPlayIntoTheirPlacementAndBadBytesAreSkipped)
{
  GdiFrame frame;
  frame.canvas.fill(kGreen);
  QvStaticRxObject<BytesMetafile> metafile;
  metafile.bytes = redPicture();
  frame.geometry.emitMetafile({10, 30, 0}, {20, 0, 0}, {0, -20, 0}, metafile, false, false);
  EXPECT_EQ(frame.canvas.at(10, 10), kRed);
  EXPECT_EQ(frame.canvas.at(28, 28), kRed);
  EXPECT_EQ(frame.canvas.at(9, 10), kGreen);
  EXPECT_EQ(frame.canvas.at(30, 30), kGreen);
  EXPECT_EQ(frame.geometry.clipDepth(), 0u);

  // An old-style picture plays once the enhanced reader refuses it; in a render mode
  // other than 0 nothing plays.
  frame.canvas.fill(kGreen);
  metafile.bytes = redWindowsPicture();
  frame.geometry.emitMetafile({10, 30, 0}, {20, 0, 0}, {0, -20, 0}, metafile, false, false);
  EXPECT_EQ(frame.canvas.at(10, 10), kRed);
  EXPECT_EQ(frame.canvas.at(28, 28), kRed);
  EXPECT_EQ(frame.canvas.at(30, 30), kGreen);
  frame.canvas.fill(kGreen);
  frame.context.view.setRenderMode(2);
  frame.geometry.attachContext(&frame.context);
  frame.geometry.emitMetafile({10, 30, 0}, {20, 0, 0}, {0, -20, 0}, metafile, false, false);
  EXPECT_EQ(frame.canvas.count(kGreen), 32 * 32);
  frame.context.view.setRenderMode(0);
  frame.geometry.attachContext(&frame.context);

  metafile.bytes.resize(30);
  frame.geometry.emitMetafile({10, 30, 0}, {20, 0, 0}, {0, -20, 0}, metafile, false, false);
  EXPECT_EQ(frame.canvas.count(kGreen), 32 * 32);
  metafile.bytes = redPicture();
  EXPECT_THROW(frame.geometry.emitMetafile({10, 30, 0}, {3e9, 0, 0}, {0, -20, 0}, metafile, false, false), QvError);
}

// Fills its rectangle and keeps it.
class SelfDrawn : public QvGiSelfGdiDrawable
{
public:
  void drawIntoDc(QvGiCommonDraw*, HDC dc, const RECT& given) const override
  {
    rect = given;
    const HBRUSH brush = CreateSolidBrush(kBlue);
    const RECT all{0, 0, 64, 64};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
  }
  mutable RECT rect{};
};

TEST(ExGiGDIGeometryTest, SelfDrawnObjectsDrawClippedToTheirRectangle)
{
  const struct
  {
    QvGePoint3d origin;
    QvGeVector3d u, v;
    RECT rect;
  } cases[] = {{{10, 20, 0}, {30, 0, 0}, {0, 40, 0}, {10, 60, 40, 20}},
               {{10.5, 20.5, 0}, {-0.5, 0, 0}, {0, -0.5, 0}, {10, 21, 11, 20}},
               {{40, 60, 0}, {-30, 0, 0}, {0, -40, 0}, {10, 60, 40, 20}}};
  for (const auto& c : cases) {
    GdiCanvas canvas(64, 64);
    WinGDIPDFGeometry geometry;
    geometry.setDc(canvas.dc);
    QvStaticRxObject<SelfDrawn> drawn;
    EXPECT_EQ(geometry.drawSelfGdiObject(nullptr, c.origin, c.u, c.v, drawn, 0, 0), 0);
    EXPECT_EQ(drawn.rect.left, c.rect.left);
    EXPECT_EQ(drawn.rect.top, c.rect.top);
    EXPECT_EQ(drawn.rect.right, c.rect.right);
    EXPECT_EQ(drawn.rect.bottom, c.rect.bottom);
    EXPECT_EQ(geometry.clipDepth(), 0u);
    EXPECT_EQ(canvas.count(kBlue), (c.rect.right - c.rect.left) * (c.rect.top - c.rect.bottom));
  }
  GdiCanvas canvas;
  WinGDIPDFGeometry geometry;
  geometry.setDc(canvas.dc);
  QvStaticRxObject<SelfDrawn> drawn;
  EXPECT_THROW(geometry.drawSelfGdiObject(nullptr, {0, 0, 0}, {3e9, 0, 0}, {0, 1, 0}, drawn, 0, 0), QvError);
  EXPECT_EQ(geometry.clipDepth(), 0u);
  // Outside render mode 0 nothing is drawn and the mode comes back.
  ProbeContext context;
  context.view.setRenderMode(2);
  geometry.attachContext(&context);
  EXPECT_EQ(geometry.drawSelfGdiObject(nullptr, {0, 0, 0}, {8, 0, 0}, {0, 8, 0}, drawn, 0, 0), 2);
  EXPECT_EQ(canvas.count(kBlue), 0);

  // The same through the device geometry, which draws on a DC within a frame.
  GdiFrame frame;
  frame.geometry.ownerDraw(nullptr, {10, 20, 0}, {10, 0, 0}, {0, -10, 0}, drawn, false, false);
  EXPECT_EQ(frame.canvas.count(kBlue), 100);
}

TEST(ExGiGDIGeometryTest, TheFillFlagFollowsTheFillKindWhileTheLowFlagBitsAreClear)
{
  const struct
  {
    std::uint32_t flags;
    bool clear;
  } words[] = {{0, true}, {4, true}, {1, false}, {2, false}, {3, false}};
  for (const auto& w : words)
    EXPECT_EQ(lowFlagBitsClear(w.flags), w.clear) << w.flags;

  ProbeContext context;
  WinGDIPDFGeometry geometry;
  geometry.attachContext(&context);
  const QvGePoint3d points[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  context.effective.fillKind = kFillAlways;
  geometry.emitPolygon(3, points, nullptr, nullptr);
  EXPECT_TRUE(geometry.fillFlag());
  context.effective.fillKind = kFillNever;
  context.effective.flags = 2;
  geometry.emitPolygon(3, points, nullptr, nullptr);
  EXPECT_TRUE(geometry.fillFlag());
  context.effective.flags = 0;
  geometry.emitPolygon(3, points, nullptr, nullptr);
  EXPECT_FALSE(geometry.fillFlag());
}

TEST(DibSectionTest, KeepsItsBitmapForAnEqualRequestAndChecksSizes)
{
  DibSection dib;
  EXPECT_EQ(dib.width(), 0);
  EXPECT_EQ(dib.scanLineSize(), 0u);
  EXPECT_THROW(dib.create(0, 4, 24), QvError);
  EXPECT_THROW(dib.create(4, 4, 3), QvError);
  EXPECT_THROW(dib.create(4, 4, -8), QvError);
  EXPECT_EQ(dib.dc(), 0u);
  dib.create(3, 2, 24);
  EXPECT_EQ(dib.scanLineSize(), 12u);
  const void* bits = dib.bits();
  dib.create(3, 2, 24);
  EXPECT_EQ(dib.bits(), bits);
  dib.create(33, 2, 1);
  EXPECT_EQ(dib.width(), 33);
  EXPECT_EQ(dib.bitsPerPixel(), 1);
  EXPECT_EQ(dib.scanLineSize(), 8u);
  std::vector<std::uint8_t> rows(16);
  dib.copyScanLines(rows.data(), 0, 2);
  EXPECT_THROW(dib.copyScanLines(rows.data(), 1, 2), QvError);

  std::vector<std::uint8_t> block(sizeof(LOGPALETTE) + 255 * sizeof(PALETTEENTRY));
  auto* log = reinterpret_cast<LOGPALETTE*>(block.data());
  log->palVersion = 0x300;
  log->palNumEntries = 256;
  for (int i = 0; i < 256; ++i)
    log->palPalEntry[i] = PALETTEENTRY{BYTE(i), 2, 3, 0};
  const HPALETTE palette = CreatePalette(log);
  dib.setPalette(palette);
  ASSERT_EQ(dib.colorTable().length(), 1024u);
  EXPECT_EQ(dib.colorTable()[4 * 7 + 0], 3);
  EXPECT_EQ(dib.colorTable()[4 * 7 + 1], 2);
  EXPECT_EQ(dib.colorTable()[4 * 7 + 2], 7);
  DeleteObject(palette);
}

} // namespace

// The PDF stage on the canvas, which the device attached.
class PdfFrame : public CanvasStage<WinGDIPDFGeometry>
{
public:
  PdfFrame()
      : CanvasStage(kFillAlways)
  {
    geometry.setDc(canvas.dc);
    geometry.setColor(kRed);
  }
};

TEST(WinGDIPDFGeometryTest, VectorGeometryLeavesTheDcUntouched)
{
  PdfFrame frame;
  const HGDIOBJ pen = GetCurrentObject(frame.canvas.dc, OBJ_PEN);
  const HGDIOBJ brush = GetCurrentObject(frame.canvas.dc, OBJ_BRUSH);
  frame.geometry.setLineWidth(5);
  frame.geometry.setFillStyle(66);
  frame.geometry.applyPenAndBrush(false);
  EXPECT_EQ(GetCurrentObject(frame.canvas.dc, OBJ_PEN), pen);
  EXPECT_EQ(GetCurrentObject(frame.canvas.dc, OBJ_BRUSH), brush);
  EXPECT_EQ(frame.geometry.fillStyle(), 66);

  const QvGePoint3d square[] = {{2, 2, 0}, {29, 2, 0}, {29, 29, 0}, {2, 29, 0}};
  const QvGeVector3d band(0, 4, 0);
  frame.geometry.emitPolyline(4, square, nullptr, nullptr, -1);
  frame.geometry.emitPolyline(4, square, nullptr, &band, -1);
  frame.geometry.emitPolygon(4, square, nullptr, nullptr);
  EXPECT_TRUE(frame.geometry.fillFlag());
  frame.geometry.emitXline(square[0], square[2]);
  frame.geometry.emitRay(square[1], square[3]);
  frame.geometry.emitCircle({16, 16, 0}, 10, QvGeVector3d::zAxisVector, nullptr);
  frame.geometry.emitArc({16, 16, 0}, 10, QvGeVector3d::zAxisVector, {1, 0, 0}, 3, 2, nullptr);
  frame.geometry.emitArc3Points({6, 16, 0}, {16, 26, 0}, {26, 16, 0}, 2, nullptr);
  frame.geometry.emitCircle3Points({6, 16, 0}, {16, 26, 0}, {26, 16, 0}, nullptr);
  frame.geometry.emitCircle3Points({6, 16, 0}, {16, 16, 0}, {26, 16, 0}, nullptr);
  const std::int32_t faces[] = {4, 0, 1, 2, 3};
  frame.geometry.emitShell(4, square, 5, faces, nullptr, nullptr, nullptr);
  frame.geometry.emitMesh(2, 2, square, nullptr, nullptr, nullptr);
  EXPECT_EQ(frame.canvas.count(kWhite), 32 * 32);
  EXPECT_EQ(frame.geometry.clipDepth(), 0u);
  // A triangle outside the vertex list is refused, drawn or not.
  EXPECT_THROW(frame.geometry.sinkTriangle(0, 1, 7, nullptr), QvError);
}

TEST(WinGDIPDFGeometryTest, RastersIgnoreTheirBoundaryAndTheDragAndKeepTheClipStack)
{
  QvStaticRxObject<Checker> image(8);
  PdfFrame frame;
  frame.canvas.fill(kGreen);
  frame.geometry.setDrawDragging(true);
  frame.geometry.pushClipRect(POINT{0, 32}, POINT{32, 0});
  const QvGePoint2d boundary[] = {{-0.5, -0.5}, {1.5, 1.5}};
  frame.geometry.emitRasterImage({8, 24, 0}, {4, 0, 0}, {0, -4, 0}, image, boundary, 2, 0, 50, 50, 0);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      EXPECT_EQ(frame.canvas.at(8 + 4 * c + 2, 24 - 4 * r - 2), Checker::expected(8, c, r)) << c << " " << r;
  EXPECT_EQ(frame.canvas.at(7, 7), kGreen);
  EXPECT_EQ(frame.geometry.clipDepth(), 1u);
  frame.geometry.popClipRect();
  EXPECT_EQ(frame.geometry.clipDepth(), 0u);

  // A view's boundary is pushed and popped in pairs but clips nothing.
  const POINT corner[] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}};
  const int count = 4;
  frame.geometry.pushClipPolygons(corner, &count, 1);
  frame.canvas.fill(kGreen);
  frame.geometry.emitRasterImage({8, 24, 0}, {4, 0, 0}, {0, -4, 0}, image, nullptr, 0, 0, 50, 50, 0);
  EXPECT_EQ(frame.canvas.at(10, 22), Checker::expected(8, 0, 0));
  EXPECT_EQ(frame.geometry.clipDepth(), 1u);
  frame.geometry.popClip();
  EXPECT_EQ(frame.geometry.clipDepth(), 0u);
}

TEST(WinGDIPDFGeometryTest, ZoomedInSamplesPastThe32BitRangeThrowInsteadOfSaturating)
{
  QvStaticRxObject<Checker> image(24);
  PdfFrame pdf;
  pdf.canvas.fill(kGreen);
  EXPECT_THROW(pdf.geometry.emitRasterImage({-3e11, 116, 0}, {100, 0, 0}, {0, -100, 0}, image, nullptr, 0, 0, 50, 50, 0),
               QvError);
  EXPECT_EQ(pdf.canvas.count(kGreen), 32 * 32);
  EXPECT_EQ(pdf.geometry.clipDepth(), 0u);
  // The screen stage saturates the sample, which then lies outside the image.
  GdiFrame screen;
  screen.geometry.emitRasterImage({-3e11, 116, 0}, {100, 0, 0}, {0, -100, 0}, image, nullptr, 0, 0, 50, 50, 0);
  EXPECT_EQ(screen.canvas.count(kWhite), 32 * 32);
  // Within range the zoomed road fills as the screen stage does.
  pdf.geometry.emitRasterImage({-84, 116, 0}, {100, 0, 0}, {0, -100, 0}, image, nullptr, 0, 0, 50, 50, 0);
  EXPECT_EQ(pdf.canvas.at(5, 5), Checker::expected(24, 0, 1));
  EXPECT_EQ(pdf.canvas.at(20, 20), Checker::expected(24, 1, 0));
}

TEST(WinGDIPDFGeometryTest, ColouredMeshesFillByGradientButShellsDoNot)
{
  const QvGePoint3d vertices[] = {{2, 29, 0}, {29, 29, 0}, {2, 2, 0}, {29, 2, 0}};
  const std::uint32_t colors[] = {0xC20000FF, 0xC2808080, 0xC2FF0000, 0xC200FF00};
  VertexAttributes attributes;
  attributes.trueColors = colors;
  PdfFrame frame;
  ASSERT_TRUE(frame.geometry.gradientAvailable());
  // Neither flag keeps a mesh from its gradient.
  frame.geometry.setDrawSelection(true);
  frame.geometry.emitMesh(2, 2, vertices, nullptr, nullptr, &attributes);
  EXPECT_EQ(frame.canvas.at(2, 2), kRed);
  EXPECT_EQ(frame.canvas.at(29, 2), kGreen);
  EXPECT_EQ(frame.canvas.at(2, 29), kBlue);
  EXPECT_EQ(frame.canvas.at(29, 29), RGB(128, 128, 128));

  frame.canvas.fill(kWhite);
  const std::int32_t faces[] = {4, 0, 1, 3, 2};
  frame.geometry.setDrawSelection(false);
  frame.geometry.emitShell(4, vertices, 5, faces, nullptr, nullptr, &attributes);
  // After a gradient, triangles draw nothing again.
  frame.geometry.emitMesh(2, 2, vertices, nullptr, nullptr, nullptr);
  EXPECT_EQ(frame.canvas.count(kWhite), 32 * 32);
}

TEST(WinGDIPDFGeometryTest, MetafilesArePlacedOnlyWhenTheFirstFlagIsSet)
{
  PdfFrame frame;
  frame.canvas.fill(kGreen);
  QvStaticRxObject<BytesMetafile> metafile;
  metafile.bytes = redPicture();
  frame.geometry.emitMetafile({10, 30, 0}, {20, 0, 0}, {0, -20, 0}, metafile, false, true);
  // Not placed, the rectangle is not computed either, so no overflow.
  frame.geometry.emitMetafile({10, 30, 0}, {3e9, 0, 0}, {0, -20, 0}, metafile, false, false);
  EXPECT_EQ(frame.canvas.count(kGreen), 32 * 32);
  EXPECT_EQ(frame.geometry.clipDepth(), 0u);
  frame.geometry.emitMetafile({10, 30, 0}, {20, 0, 0}, {0, -20, 0}, metafile, true, false);
  EXPECT_EQ(frame.canvas.at(10, 10), kRed);
  EXPECT_EQ(frame.canvas.at(28, 28), kRed);
  EXPECT_EQ(frame.canvas.at(30, 30), kGreen);
  EXPECT_EQ(frame.geometry.clipDepth(), 0u);
  EXPECT_THROW(frame.geometry.emitMetafile({10, 30, 0}, {3e9, 0, 0}, {0, -20, 0}, metafile, true, false), QvError);
}

// Draws each text as one glyph box, trying to change the stage's fill style meanwhile.
class FillChangingText : public QvGiContext
{
public:
  void textToGeometry(QvGiConveyorGeometry& target, const QvGePoint3d& position, const QvGeVector3d& u,
                      const QvGeVector3d& v, const char16_t*, std::int32_t, bool, const QvGiTextStyle&,
                      const QvGeVector3d*) override
  {
    stage->setFillStyle(70);
    const QvGePoint3d glyph[] = {position, position + u, position + u + v, position + v};
    target.emitPolygon(4, glyph, nullptr, nullptr);
  }
  bool fillTextSetting() const override { return true; }

  WinGDIPDFGeometry* stage = nullptr;
};

TEST(WinGDIPDFGeometryTest, TextDrawsNothingAndKeepsItsSolidFillWhileItsGlyphsAreMade)
{
  PdfFrame frame;
  frame.context.traits.record.fillKind = kFillNever;
  frame.context.applyEffectiveTraits();
  QvStaticRxObject<FillChangingText> glyphs;
  glyphs.stage = &frame.geometry;
  frame.context.draw = &glyphs;
  frame.geometry.setFillStyle(66);
  frame.geometry.emitText({4, 4, 0}, {20, 0, 0}, {0, 20, 0}, u"A", 1, false, QvGiTextStyle(), nullptr);
  EXPECT_EQ(frame.geometry.fillStyle(), 64);
  // The glyph's polygon took the text's fill.
  EXPECT_TRUE(frame.geometry.fillFlag());
  EXPECT_EQ(frame.canvas.count(kWhite), 32 * 32);
  frame.geometry.setFillStyle(70);
  EXPECT_EQ(frame.geometry.fillStyle(), 70);
}

// Draws each character but blanks as a glyph square six tenths of the advance wide and of
// the text's height, a quarter of it for a dot; the box of a text is that of its squares.
// Counts the texts and the glyphs drawn.
class FilledSquareGlyphs : public QvGiContext
{
public:
  void textToGeometry(QvGiConveyorGeometry& target, const QvGePoint3d& position, const QvGeVector3d& u,
                      const QvGeVector3d& v, const char16_t* characters, std::int32_t length, bool,
                      const QvGiTextStyle&, const QvGeVector3d*) override
  {
    ++drawn;
    for (std::int32_t i = 0; i < length; ++i) {
      QvGePoint2d low, high;
      if (squareOf(i, characters[i], low, high))
        drawSquare(target, position, u, v, low, high);
    }
  }
  bool textExtents(const QvGiTextStyle&, const char16_t* characters, std::int32_t length, bool, QvGePoint3d& minimum,
                   QvGePoint3d& maximum) const override
  {
    minimum = maximum = QvGePoint3d::originPoint;
    for (std::int32_t i = 0; i < length; ++i) {
      if (characters[i] != u' ')
        maximum = QvGePoint3d(i + 0.6, 1.0, 0.0);
    }
    return true;
  }
  bool fillTextSetting() const override { return true; }

  int drawn = 0;
  int glyphsMade = 0;

protected:
  // The square of the character at the index; false for a blank.
  static bool squareOf(std::int32_t index, char16_t character, QvGePoint2d& low, QvGePoint2d& high)
  {
    low = QvGePoint2d(index, 0.0);
    high = QvGePoint2d(index + 0.6, character == u'.' ? 0.25 : 1.0);
    return character != u' ';
  }
  void drawSquare(QvGiConveyorGeometry& target, const QvGePoint3d& position, const QvGeVector3d& u,
                  const QvGeVector3d& v, const QvGePoint2d& low, const QvGePoint2d& high)
  {
    ++glyphsMade;
    const QvGePoint3d glyph[] = {position + u * low.x + v * low.y, position + u * high.x + v * low.y,
                                 position + u * high.x + v * high.y, position + u * low.x + v * high.y};
    target.emitPolygon(4, glyph, nullptr, nullptr);
  }
};

// The same squares, placed without being drawn: only the glyphs wanted are drawn. With a
// run length, runs of that many glyphs are offered first. Counts the glyphs asked.
class PlacedSquareGlyphs : public FilledSquareGlyphs
{
public:
  bool wantedGlyphsToGeometry(QvGiConveyorGeometry& target, const QvGePoint3d& position, const QvGeVector3d& u,
                              const QvGeVector3d& v, const char16_t* characters, std::int32_t length, bool,
                              const QvGiTextStyle&, const QvGeVector3d*, const GlyphWanted& wanted) override
  {
    ++drawn;
    const std::int32_t step = runLength > 0 ? runLength : 1;
    for (std::int32_t first = 0; first < length; first += step) {
      const std::int32_t end = std::min(length, first + step);
      if (runLength > 0) {
        QvGePoint2d runLow(1e300, 1e300), runHigh(-1e300, -1e300), low, high;
        for (std::int32_t i = first; i < end; ++i)
          if (squareOf(i, characters[i], low, high)) {
            runLow = QvGePoint2d(std::min(runLow.x, low.x), std::min(runLow.y, low.y));
            runHigh = QvGePoint2d(std::max(runHigh.x, high.x), std::max(runHigh.y, high.y));
          }
        if (!wanted(runLow, runHigh, true))
          continue;
      }
      for (std::int32_t i = first; i < end; ++i) {
        ++glyphsAsked;
        QvGePoint2d low, high;
        const bool square = squareOf(i, characters[i], low, high);
        if (wanted(square ? low : high, square ? high : low, false) && square)
          drawSquare(target, position, u, v, low, high);
      }
    }
    return true;
  }

  std::int32_t runLength = 0;
  int glyphsAsked = 0;
};

// A font whose widest character is one unit wide and which stands one unit tall; it
// draws nothing itself.
class UnitCellFont : public QvFont
{
public:
  int initialize(QvStreamBuf*) override { return 0; }
  int drawCharacter(std::uint16_t, QvGePoint2d&, QvGiConveyorGeometry&, const QvCharacterDrawParams&) override
  {
    return 0;
  }
  int drawCharacterToDraw(std::uint16_t, QvGePoint2d&, QvGiCommonDraw&, const QvCharacterDrawParams&) override
  {
    return 0;
  }
  double above() const override { return 1.0; }
  double below() const override { return 0.0; }
  int availableChars(std::vector<std::uint16_t>&) const override { return 0; }
  bool hasCharacter(std::uint16_t) const override { return true; }
  double widestAdvance() const override { return 1.0; }
};

TEST(ExGiGDIGeometryTest, TextUnderAPixelTallDrawsAsTheBoxOfItsGlyphs)
{
  const struct
  {
    double height;
    const char16_t* text;
    int glyphDraws;
    std::vector<std::string> rows;
  } cases[] = {
      // The glyphs' outlines and fills would paint the same pixels.
      {0.5, u"T12345", 0, {"...........", "...xxxx....", "...xxxx....", "..........."}},
      {0.9, u"T1  45", 0, {"...........", "...xxxxxx..", "...xxxxxx..", "..........."}},
      {0.5, u"   ", 0, {"...........", "...........", "...........", "..........."}},
      // Taller, a text shows its glyphs apart.
      {4.0, u"T12345", 1, {"...........", "...xxx.xxx.", "...xxx.xxx.", "...xxx.xxx."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    QvStaticRxObject<FilledSquareGlyphs> glyphs;
    GdiFrame frame;
    frame.context.draw = &glyphs;
    frame.geometry.emitText({3, 12.2, 0}, {c.height, 0, 0}, {0, c.height, 0}, c.text,
                            std::int32_t(std::char_traits<char16_t>::length(c.text)), false, QvGiTextStyle(), nullptr);
    EXPECT_EQ(glyphs.drawn, c.glyphDraws);
    for (int y = 11; y < 15; ++y)
      EXPECT_EQ(frame.canvas.row(y, 0, 11, kRed), c.rows[std::size_t(y - 11)]) << y;
  }
}

TEST(ExGiGDIGeometryTest, GlyphsUnderAPixelWideDrawTheirReachAPixelStepAtATimeWithoutBeingMade)
{
  QvGiTextStyle style;
  style.font = QvRxObjectImpl<UnitCellFont>::createObject();
  // Four glyphs a pixel: dots, a quarter of the text's 8 pixels tall, then bars; each
  // step's line runs along v over the reach of its glyphs. A text coming from beyond the
  // view's edge draws what lies within.
  const struct
  {
    QvGePoint3d position;
    QvGeVector3d u;
    QvGeVector3d v;
    const char16_t* text;
    std::vector<std::string> rows;
  } cases[] = {
      {{2, 10, 0},
       {0.25, 0, 0},
       {0, -8, 0},
       u"................llllllllllllllll",
       {"......xxxxx.", "......xxxxx.", "..xxxxxxxxx.", "..xxxxxxxxx.", "..xxxxxxxxx."}},
      {{10, 10, 0},
       {0, -0.25, 0},
       {-8, 0, 0},
       u"................llllllllllllllll",
       {"..xxxxxxxxx.", "........xxx.", "........xxx.", "........xxx.", "........xxx."}},
      {{-4, 10, 0},
       {0.25, 0, 0},
       {0, -8, 0},
       u"llllllllllllllllllllllllllllllllllllllll",
       {"xxxxxxx.....", "xxxxxxx.....", "xxxxxxx.....", "xxxxxxx.....", "xxxxxxx....."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.u.x);
    QvStaticRxObject<PlacedSquareGlyphs> glyphs;
    GdiFrame frame;
    frame.context.draw = &glyphs;
    frame.geometry.emitText(c.position, c.u, c.v, c.text, std::int32_t(std::char_traits<char16_t>::length(c.text)),
                            false, style, nullptr);
    EXPECT_EQ(glyphs.drawn, 1);
    EXPECT_EQ(glyphs.glyphsMade, 0);
    for (int y = 6; y < 11; ++y)
      EXPECT_EQ(frame.canvas.row(y, 0, 12, kRed), c.rows[std::size_t(y - 6)]) << y;
  }
}

// A text seen edge-on has no width on the device, whatever its cells: its glyphs draw
// one upon another as each would, never as steps along a direction it lacks.
TEST(ExGiGDIGeometryTest, AnEdgeOnTextDrawsAsEveryGlyphWould)
{
  QvGiTextStyle style;
  style.font = QvRxObjectImpl<UnitCellFont>::createObject();
  const QvGePoint3d position(6, 10, 0);
  const QvGeVector3d u(0, 0, 0.25), v(0, -8, 0);
  const char16_t* text = u"....llll";
  const auto length = std::int32_t(std::char_traits<char16_t>::length(text));
  QvStaticRxObject<FilledSquareGlyphs> everyGlyph;
  GdiFrame all;
  all.context.draw = &everyGlyph;
  all.geometry.emitText(position, u, v, text, length, false, QvGiTextStyle(), nullptr);
  QvStaticRxObject<PlacedSquareGlyphs> placed;
  GdiFrame shown;
  shown.context.draw = &placed;
  shown.geometry.emitText(position, u, v, text, length, false, style, nullptr);
  EXPECT_GT(all.canvas.count(kRed), 0);
  for (int y = 0; y < 12; ++y)
    EXPECT_EQ(shown.canvas.row(y, 0, 12, kRed), all.canvas.row(y, 0, 12, kRed)) << y;
}

TEST(ExGiGDIGeometryTest, GlyphsBeyondTheViewAreNotMadeAndTheOthersDrawAsEveryGlyphWould)
{
  // Glyphs six pixels apart, the text from left of the view to right of it, straight and
  // turned; each glyph reaching within the pen's width and a pixel of the view is drawn.
  const struct
  {
    QvGePoint3d position;
    QvGeVector3d u;
    QvGeVector3d v;
    int glyphsMade;
  } cases[] = {
      {{-20, 20, 0}, {6, 0, 0}, {0, -8, 0}, 6},
      {{12, 52, 0}, {0, -6, 0}, {-8, 0, 0}, 6},
      {{-20, 40, 0}, {4.2, -4.2, 0}, {-5.6, -5.6, 0}, 6},
  };
  const char16_t* text = u"Tl.lT l.lTl.lT";
  const auto length = std::int32_t(std::char_traits<char16_t>::length(text));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.position.y);
    QvStaticRxObject<FilledSquareGlyphs> everyGlyph;
    GdiFrame all;
    all.context.draw = &everyGlyph;
    all.geometry.emitText(c.position, c.u, c.v, text, length, false, QvGiTextStyle(), nullptr);
    QvStaticRxObject<PlacedSquareGlyphs> placed;
    GdiFrame shown;
    shown.context.draw = &placed;
    shown.geometry.emitText(c.position, c.u, c.v, text, length, false, QvGiTextStyle(), nullptr);
    EXPECT_EQ(placed.glyphsMade, c.glyphsMade);
    EXPECT_GT(shown.canvas.count(kRed), 80);
    for (int y = 0; y < 32; ++y)
      EXPECT_EQ(shown.canvas.row(y, 0, 32, kRed), all.canvas.row(y, 0, 32, kRed)) << y;
  }
}

TEST(ExGiGDIGeometryTest, RunsOfGlyphsCountWholeUnderAPixelAndArePassedOverBeyondTheView)
{
  // Runs of four glyphs a pixel wide and less: each counts as one glyph at its middle.
  {
    QvGiTextStyle style;
    style.font = QvRxObjectImpl<UnitCellFont>::createObject();
    QvStaticRxObject<PlacedSquareGlyphs> glyphs;
    glyphs.runLength = 4;
    GdiFrame frame;
    frame.context.draw = &glyphs;
    frame.geometry.emitText({2, 10, 0}, {0.25, 0, 0}, {0, -8, 0}, u"................llllllllllllllll", 32, false,
                            style, nullptr);
    EXPECT_EQ(glyphs.glyphsAsked, 0);
    EXPECT_EQ(glyphs.glyphsMade, 0);
    const char* rows[] = {"......xxxx..", "......xxxx..", "..xxxxxxxx..", "..xxxxxxxx..", "..xxxxxxxx.."};
    for (int y = 6; y < 11; ++y)
      EXPECT_EQ(frame.canvas.row(y, 0, 12, kRed), rows[y - 6]) << y;
  }
  // Zoomed in, only the runs that reach the view open, and the picture is the same.
  const char16_t* text = u"Tl.lT l.lTl.lT";
  QvStaticRxObject<FilledSquareGlyphs> everyGlyph;
  GdiFrame all;
  all.context.draw = &everyGlyph;
  all.geometry.emitText({-20, 20, 0}, {6, 0, 0}, {0, -8, 0}, text, 14, false, QvGiTextStyle(), nullptr);
  QvStaticRxObject<PlacedSquareGlyphs> placed;
  placed.runLength = 4;
  GdiFrame shown;
  shown.context.draw = &placed;
  shown.geometry.emitText({-20, 20, 0}, {6, 0, 0}, {0, -8, 0}, text, 14, false, QvGiTextStyle(), nullptr);
  EXPECT_EQ(placed.glyphsAsked, 12);
  EXPECT_EQ(placed.glyphsMade, 6);
  for (int y = 0; y < 32; ++y)
    EXPECT_EQ(shown.canvas.row(y, 0, 32, kRed), all.canvas.row(y, 0, 32, kRed)) << y;
}
