#include "entities/QvDbLine.h"
#include "entities/QvDbOle2Frame.h"
#include "entities/QvDbRasterImage.h"
#include "entities/QvDbWipeout.h"
#include "objects/images/QvDbRasterImageDef.h"
#include "objects/images/QvDbWipeoutVariables.h"
#include "graphics/gs/SampleDeviceTestSupport.h"
#include "platform/QvRasterEncoder.h"
#include "OleFrameFixtures.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

// Raster images of sample drawings rendered by the bitmap device, with an image file the
// test writes where the drawing looks for it.

namespace {

constexpr COLORREF kImageColor = RGB(0x20, 0xC0, 0x60);

// A picture of one colour.
QvDecodedRaster solidPicture(std::uint32_t width, std::uint32_t height)
{
  QvDecodedRaster raster;
  raster.width = width;
  raster.height = height;
  raster.bitsPerPixel = 24;
  raster.rowBytes = (width * 3 + 3) / 4 * 4;
  raster.pixels.assign(std::size_t(raster.rowBytes) * height, 0);
  for (std::uint32_t row = 0; row < height; ++row)
    for (std::uint32_t column = 0; column < width; ++column) {
      std::uint8_t* pixel = raster.pixels.data() + std::size_t(row) * raster.rowBytes + column * 3;
      pixel[0] = GetBValue(kImageColor);
      pixel[1] = GetGValue(kImageColor);
      pixel[2] = GetRValue(kImageColor);
    }
  return raster;
}

using DevicePolygon = std::vector<QvGePoint2d>;

bool insidePolygon(const DevicePolygon& polygon, double x, double y)
{
  bool inside = false;
  for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
    const QvGePoint2d& a = polygon[i];
    const QvGePoint2d& b = polygon[j];
    if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
      inside = !inside;
  }
  return inside;
}

double distanceToOutline(const DevicePolygon& polygon, double x, double y)
{
  double best = 1e300;
  for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
    const QvGePoint2d& a = polygon[j];
    const QvGePoint2d& b = polygon[i];
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double length = dx * dx + dy * dy;
    const double t = length > 0 ? std::clamp(((x - a.x) * dx + (y - a.y) * dy) / length, 0.0, 1.0) : 0.0;
    best = std::min(best, std::hypot(x - (a.x + t * dx), y - (a.y + t * dy)));
  }
  return best;
}

class WinGDIImageRenderTest : public SampleDeviceTest
{
};

TEST_F(WinGDIImageRenderTest, ImagesDrawTheirFileInsideTheirClipPolygonsOnly)
{
  constexpr int kWidth = 640;
  constexpr int kHeight = 480;
  constexpr double kEdge = 1.5;
  for (const char* sample : {"2000/Leader.dwg", "2000/Leader.dxf", "2007/Leader.dwg", "r14/Leader.dwg"}) {
    SCOPED_TRACE(sample);
    TempFolder folder;
    const std::string copy = folder.file(std::filesystem::path(sample).filename().string());
    std::filesystem::copy_file(sampleFile(sample), copy);
    // The definition names a folder of another machine; its bare name lies beside the copy.
    ASSERT_TRUE(writePngFile(folder.file("your name.jpeg"), solidPicture(300, 168)));
    const QvSmartPtr<QvDbDatabase> drawing =
        host->readFile(QvString::fromUtf8(copy), kShareDenyWrite, false, QvString());

    const Rendering rendering = renderModelSpace(drawing.get(), kWidth, kHeight, [](const QvGeExtents3d& extents) {
      const QvGeVector3d size = extents.maxPoint() - extents.minPoint();
      return Placement{extents.minPoint() + size / 2.0, size.x * 1.1, size.y * 1.1};
    });
    std::vector<DevicePolygon> clips;
    const QvSmartPtr<QvDbBlockTableRecord> modelSpace(modelSpaceRecordId(drawing.get()).openObjectOrThrow(kForRead));
    for (QvSmartPtr<QvDbObjectIterator> it = modelSpace->makeEntityIterator(); !it->done(); it->step()) {
      const QvSmartPtr<QvDbEntity> entity = it->entity(kForRead);
      if (const QvSmartPtr<QvDbRasterImage> image = QvDbRasterImage::cast(entity.get())) {
        DevicePolygon polygon;
        for (const QvGePoint3d& point : image->boundaryVertices())
          polygon.push_back(rendering.devicePoint(point));
        clips.push_back(polygon);
      }
    }
    ASSERT_EQ(clips.size(), 5u);

    int outside = 0;
    int deepInside = 0;
    int deepInsideShown = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const double cx = x + 0.5;
        const double cy = y + 0.5;
        bool inside = false;
        bool deep = false;
        for (const DevicePolygon& clip : clips) {
          const double edge = distanceToOutline(clip, cx, cy);
          const bool in = insidePolygon(clip, cx, cy);
          inside = inside || in || edge <= kEdge;
          deep = deep || (in && edge > kEdge);
        }
        const bool shown = rendering.colorAt(x, y) == kImageColor;
        if (shown && !inside)
          ++outside;
        if (deep) {
          ++deepInside;
          deepInsideShown += shown;
        }
      }
    EXPECT_EQ(outside, 0);
    EXPECT_GT(deepInside, 1000);
    // Frames and the leaders' lines cross some of the image.
    EXPECT_GT(deepInsideShown, deepInside * 9 / 10);
  }
}

// Pixels of a rendering counted against the outlines of polygons: drawn deep inside one
// of them (farther than the edge from its outline) and drawn on an outline.
struct PolygonCounts
{
  int deep = 0;
  int deepDrawn = 0;
  int onOutline = 0;
  int onOutlineDrawn = 0;
};

PolygonCounts countAgainst(const Rendering& rendering, const std::vector<DevicePolygon>& polygons, double edge)
{
  PolygonCounts counts;
  for (int y = 0; y < rendering.height; ++y)
    for (int x = 0; x < rendering.width; ++x) {
      bool deep = false;
      bool outline = false;
      for (const DevicePolygon& polygon : polygons) {
        const double distance = distanceToOutline(polygon, x + 0.5, y + 0.5);
        deep = deep || (insidePolygon(polygon, x + 0.5, y + 0.5) && distance > edge);
        outline = outline || distance <= 0.5;
      }
      counts.deep += deep;
      counts.deepDrawn += deep && rendering.at(x, y);
      counts.onOutline += outline;
      counts.onOutlineDrawn += outline && rendering.at(x, y);
    }
  return counts;
}

// A copy of the wipeout's shape and layer, for the end of the drawing order.
QvSmartPtr<QvDbWipeout> copyOf(const QvDbWipeout& wipeout)
{
  QvSmartPtr<QvDbWipeout> copy = QvDbWipeout::makeObject();
  QvGePoint3d origin;
  QvGeVector3d u;
  QvGeVector3d v;
  wipeout.placement(origin, u, v);
  EXPECT_TRUE(copy->setPlacement(origin, u, v));
  copy->assignClipPoints(wipeout.clipPoints());
  copy->changeDisplayOptions(kImageShow | kImageClip, true);
  copy->setLayerId(wipeout.getLayerId());
  return copy;
}

TEST_F(WinGDIImageRenderTest, WipeoutsHideWhatLiesBehindThemAndFrameAsTheirVariablesSay)
{
  constexpr int kWidth = 320;
  constexpr int kHeight = 240;
  constexpr double kEdge = 2.0;
  for (const char* sample : {"example_2000.dwg", "example_2004.dwg", "example_2007.dwg", "example_2000.dxf",
                             "example_2004.dxf", "example_2007.dxf"}) {
    SCOPED_TRACE(sample);
    const QvSmartPtr<QvDbDatabase> drawing = read(sample);
    std::vector<QvSmartPtr<QvDbWipeout>> wipeouts;
    const QvSmartPtr<QvDbBlockTableRecord> modelSpace(modelSpaceRecordId(drawing.get()).openObjectOrThrow(kForRead));
    for (QvSmartPtr<QvDbObjectIterator> it = modelSpace->makeEntityIterator(); !it->done(); it->step())
      if (QvSmartPtr<QvDbWipeout> wipeout = QvDbWipeout::cast(it->entity(kForRead).get()))
        wipeouts.push_back(wipeout);
    ASSERT_EQ(wipeouts.size(), 2u);
    // Every rendering shows the box of both wipeouts.
    QvGeExtents3d covered;
    for (const QvSmartPtr<QvDbWipeout>& wipeout : wipeouts)
      for (const QvGePoint3d& point : wipeout->boundaryVertices())
        covered.addPoint(point);
    const QvGeVector3d size = covered.maxPoint() - covered.minPoint();
    const Placement field{covered.minPoint() + size / 2.0, size.x * 1.1, size.y * 1.1};
    const auto place = [&](const QvGeExtents3d&) { return field; };
    const auto counts = [&](const std::vector<DevicePolygon>& polygons) {
      return countAgainst(renderModelSpace(drawing.get(), kWidth, kHeight, place), polygons, kEdge);
    };
    const Rendering framed = renderModelSpace(drawing.get(), kWidth, kHeight, place);
    std::vector<DevicePolygon> polygons;
    for (const QvSmartPtr<QvDbWipeout>& wipeout : wipeouts) {
      DevicePolygon polygon;
      for (const QvGePoint3d& point : wipeout->boundaryVertices())
        polygon.push_back(framed.devicePoint(point));
      polygons.push_back(polygon);
    }

    // The file's variables show frames (1); 0 and 2 do not.
    const PolygonCounts shown = countAgainst(framed, polygons, kEdge);
    EXPECT_GT(shown.onOutlineDrawn * 3, shown.onOutline);
    for (const std::int16_t setting : {0, 2}) {
      QvDbWipeoutVariables::fetchWipeoutVariables(drawing.get(), kForWrite)->setFrameSetting(setting);
      EXPECT_LT(counts(polygons).onOutlineDrawn * 10, shown.onOutlineDrawn) << setting;
    }

    // Lines across both wipeouts, then copies of the wipeouts after them in the drawing
    // order: inside the wipeouts nothing shows, until the copies go.
    std::vector<QvSmartPtr<QvDbWipeout>> copies;
    {
      QvSmartPtr<QvDbBlockTableRecord> space(modelSpaceRecordId(drawing.get()).openObjectOrThrow(kForWrite));
      const QvGePoint3d low = covered.minPoint();
      const QvGePoint3d high = covered.maxPoint();
      for (int i = 0; i <= 200; ++i) {
        QvSmartPtr<QvDbLine> line = QvDbLine::makeObject();
        const double y = low.y + (high.y - low.y) * i / 200.0;
        line->putStartPoint(QvGePoint3d(low.x, y, 0));
        line->putEndPoint(QvGePoint3d(high.x, y, 0));
        line->setColorIndex(3);
        space->appendEntity(line.get());
      }
      for (const QvSmartPtr<QvDbWipeout>& wipeout : wipeouts) {
        copies.push_back(copyOf(*wipeout));
        space->appendEntity(copies.back().get());
        QvSmartPtr<QvDbWipeout>(wipeout->selfId().openObjectOrThrow(kForWrite))->setErased(true);
      }
    }
    const PolygonCounts hidden = counts(polygons);
    EXPECT_GT(hidden.deep, 300);
    EXPECT_EQ(hidden.deepDrawn, 0);
    for (const QvSmartPtr<QvDbWipeout>& copy : copies)
      QvSmartPtr<QvDbWipeout>(copy->selfId().openObjectOrThrow(kForWrite))->setErased(true);
    EXPECT_GT(counts(polygons).deepDrawn, hidden.deep / 2);
  }
}

TEST_F(WinGDIImageRenderTest, ImagesTurnedAgainstTheScreenShowOnlyWhereOptionTwoAllowsIt)
{
  const struct
  {
    double degrees;
    std::uint8_t options;
    bool shown;
  } cases[] = {
      {0, kImageShow, true},
      {30, kImageShow, false},
      {90, kImageShow, true},
      {30, kImageShow | kImageShowUnaligned, true},
      {0, kImageShowUnaligned, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.degrees << " " << int(c.options));
    const QvSmartPtr<QvDbDatabase> drawing = host->makeDatabase(true, 0);
    QvSmartPtr<QvDbRasterImageDef> definition = QvDbRasterImageDef::makeObject();
    definition->replaceImage(QvRxObjectImpl<QvGiDecodedRasterImage>::createObject(solidPicture(20, 10)).get());
    const QvDbObjectId definitionId = drawing->addObject(definition.get(), drawing->namedObjectsDictionaryId());
    definition->close();
    QvSmartPtr<QvDbRasterImage> image = QvDbRasterImage::makeObject();
    image->setPropertiesFromDatabase(drawing.get());
    image->setDefinitionId(definitionId);
    const QvGeMatrix4x4 turn = QvGeMatrix4x4::rotationOf(c.degrees * M_PI / 180.0, QvGeVector3d::zAxisVector,
                                                          QvGePoint3d::originPoint);
    QvGeVector3d u(20, 0, 0);
    QvGeVector3d v(0, 10, 0);
    ASSERT_TRUE(image->setPlacement(QvGePoint3d::originPoint, u.applyMatrix(turn), v.applyMatrix(turn)));
    image->changeDisplayOptions(c.options, true);
    {
      QvSmartPtr<QvDbBlockTableRecord> space(modelSpaceRecordId(drawing.get()).openObjectOrThrow(kForWrite));
      space->appendEntity(image.get());
    }
    image->close();
    const Rendering rendering = renderModelSpace(drawing.get(), 120, 120, [](const QvGeExtents3d&) {
      return Placement{QvGePoint3d::originPoint, 60.0, 60.0};
    });
    int shown = 0;
    for (int y = 0; y < rendering.height; ++y)
      for (int x = 0; x < rendering.width; ++x)
        shown += rendering.colorAt(x, y) == kImageColor;
    EXPECT_EQ(shown > 100, c.shown) << shown;
  }
}

// An old-style metafile that fills its 100 by 50 window with a rectangle of the colour,
// padded past the size a compound document keeps in sectors of its own.
std::vector<std::uint8_t> filledMetafile(COLORREF color)
{
  std::vector<std::uint16_t> words = {1, 9, 0x300, 0, 0, 1, 0, 0, 0};
  const auto record = [&](std::uint16_t function, std::initializer_list<std::uint16_t> parameters) {
    const std::uint32_t size = 3 + std::uint32_t(parameters.size());
    words.insert(words.end(), {std::uint16_t(size), std::uint16_t(size >> 16), function});
    words.insert(words.end(), parameters);
  };
  record(0x020B, {0, 0});
  record(0x020C, {50, 100});
  record(0x02FC, {0, std::uint16_t(color & 0xFFFF), std::uint16_t(color >> 16), 0});
  record(0x012D, {0});
  record(0x041B, {50, 100, 0, 0});
  for (int i = 0; i < 600; ++i)
    record(0x0102, {1});
  record(0, {});
  words[3] = std::uint16_t(words.size());
  words[4] = std::uint16_t(words.size() >> 16);
  words[7] = 7;
  std::vector<std::uint8_t> bytes;
  for (std::uint16_t word : words)
    bytes.insert(bytes.end(), {std::uint8_t(word), std::uint8_t(word >> 8)});
  return bytes;
}

TEST_F(WinGDIImageRenderTest, OleFramesDrawTheirPictureInTheirFrame)
{
  constexpr COLORREF kDibColor = RGB(0x30, 0x90, 0xD0);
  constexpr COLORREF kMetafileColor = RGB(0xD0, 0x40, 0x20);
  const struct
  {
    const char* what;
    std::vector<std::uint8_t> document;
    COLORREF color;
    bool pictured;
  } cases[] = {
      {"bitmap", olefixtures::compoundDocument(u"\x02OlePres000",
                                               olefixtures::presentation(8, 6000, 4000,
                                                                         olefixtures::solidDib(64, 24, 0x30, 0x90, 0xD0))),
       kDibColor, true},
      {"metafile", olefixtures::compoundDocument(u"\x02OlePres000",
                                                 olefixtures::presentation(3, 6000, 4000, filledMetafile(kMetafileColor))),
       kMetafileColor, true},
      // No readable picture: the outline alone.
      {"damaged", std::vector<std::uint8_t>(600, 0xD0), kDibColor, false},
  };
  // The frame spans (0, 0) to (60, 40) of a 100 by 100 field on 200 by 200 pixels.
  const double corners[8] = {0, 40, 60, 40, 60, 0, 0, 0};
  // Black and white: a white background, every index black; the pictures turn to their
  // greys, (30 red + 59 green + 11 blue) / 100.
  std::vector<std::uint32_t> blackAndWhite(256, 0);
  blackAndWhite[0] = 0xFFFFFF;
  const auto grey = [](COLORREF c) {
    const BYTE g = BYTE((30 * GetRValue(c) + 59 * GetGValue(c) + 11 * GetBValue(c)) / 100);
    return RGB(g, g, g);
  };
  for (const auto& c : cases) {
    for (const bool mono : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.what << (mono ? " black and white" : ""));
      const QvSmartPtr<QvDbDatabase> drawing = host->makeDatabase(true, 0);
      QvSmartPtr<QvDbOle2Frame> frame = QvDbOle2Frame::makeObject();
      frame->setPropertiesFromDatabase(drawing.get());
      const std::vector<std::uint8_t> block = olefixtures::oleBlock(corners, 1, c.document);
      QvOleBlockReader in(block.data(), block.size(), eEndOfFile);
      frame->frameImpl()->readOleBlock(in);
      {
        QvSmartPtr<QvDbBlockTableRecord> space(modelSpaceRecordId(drawing.get()).openObjectOrThrow(kForWrite));
        space->appendEntity(frame.get());
      }
      frame->close();
      const Rendering rendering = renderModelSpace(
          drawing.get(), 200, 200, [](const QvGeExtents3d&) { return Placement{QvGePoint3d(30, 20, 0), 100.0, 100.0}; },
          [&](ExGsGDIBitmapVectorizeDevice& device, QvGsBaseVectorizeView&) {
            if (!mono)
              return;
            device.setPalette(blackAndWhite.data(), 256);
            device.setBackground(0xFFFFFF);
          });
      const COLORREF background = mono ? 0xFFFFFF : 0;
      const COLORREF picture = mono ? grey(c.color) : c.color;
      int inside = 0;
      int outside = 0;
      int outline = 0;
      int coloured = 0;
      for (int y = 0; y < rendering.height; ++y)
        for (int x = 0; x < rendering.width; ++x) {
          // The frame covers x 40 to 160 and y 60 to 140 on the device.
          const bool within = x > 42 && x < 158 && y > 62 && y < 138;
          const bool beyond = x < 38 || x > 162 || y < 58 || y > 142;
          const COLORREF at = rendering.colorAt(x, y);
          const bool painted = at == picture;
          inside += within && painted;
          outside += beyond && at != background;
          outline += !within && !beyond && at != background;
          coloured += GetRValue(at) != GetGValue(at) || GetRValue(at) != GetBValue(at);
        }
      EXPECT_EQ(outside, 0);
      EXPECT_GT(outline, 300);
      if (c.pictured)
        EXPECT_GT(inside, 115 * 75 * 9 / 10);
      else
        EXPECT_EQ(inside, 0);
      if (mono)
        EXPECT_EQ(coloured, 0);
    }
  }
}

} // namespace
