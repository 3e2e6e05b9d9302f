#include "entities/QvDbRasterImage.h"
#include "graphics/gs/SampleDeviceTestSupport.h"
#include "platform/QvRasterEncoder.h"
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

// A picture of one colour, written as PNG under the name.
void writeSolidPicture(const std::string& path, std::uint32_t width, std::uint32_t height)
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
  ASSERT_TRUE(writePngFile(path, raster));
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
    writeSolidPicture(folder.file("your name.jpeg"), 300, 168);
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

} // namespace
