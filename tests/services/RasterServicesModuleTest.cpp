#include "graphics/gi/QvRxRasterServices.h"
#include "graphics/QvGraphicsInterfaceClasses.h"

#include "QvTestSupport.h"
#include "runtime/QvMemoryStream.h"
#include "runtime/QvRuntime.h"
#include "services/QvHostSystemServices.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The image files were written by a short script from the pixel values below: PNG
// through zlib, BMP byte by byte (bottom row first, rows padded to 4 bytes).

namespace {

std::string fileBytes(const std::string& name)
{
  std::ifstream file(testDataFile(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

QvSmartPtr<QvStreamBuf> streamOf(const std::string& bytes)
{
  QvSmartPtr<QvMemoryStream> stream = QvMemoryStream::makeStream();
  stream->writeBlock(bytes.data(), std::uint32_t(bytes.size()));
  stream->toStart();
  return stream;
}

QvString pathOf(const std::string& name)
{
  return QvString::fromUtf8(testDataFile(name).string());
}

// Colours as 0xAARRGGBB; every pixel but a 32-bit one is opaque.
constexpr std::uint32_t rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a = 255)
{
  return a << 24 | r << 16 | g << 8 | b;
}

std::uint32_t fromPalette(const QvGiRasterImage& image, std::uint32_t index)
{
  const std::uint32_t entry = image.paletteEntry(index);
  return rgb(entry & 0xFF, entry >> 8 & 0xFF, entry >> 16 & 0xFF);
}

// The colours of the image, top row first, read through the bitmap layout that the
// interface promises.
std::vector<std::uint32_t> colorsOf(const QvGiRasterImage& image)
{
  const std::uint32_t width = image.pixelWidth();
  const std::uint32_t height = image.pixelHeight();
  const std::uint32_t rowBytes = image.scanLineSize();
  std::vector<std::uint8_t> rows(std::size_t(rowBytes) * height);
  image.copyScanLines(rows.data(), 0, height);
  std::vector<std::uint32_t> colors;
  for (std::uint32_t y = height; y-- > 0;) {
    const std::uint8_t* row = rows.data() + std::size_t(y) * rowBytes;
    for (std::uint32_t x = 0; x < width; ++x) {
      switch (image.colorDepth()) {
      case 1:
        colors.push_back(fromPalette(image, row[x / 8] >> (7 - x % 8) & 1));
        break;
      case 8:
        colors.push_back(fromPalette(image, row[x]));
        break;
      case 24:
        colors.push_back(rgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]));
        break;
      default:
        colors.push_back(rgb(row[4 * x + 2], row[4 * x + 1], row[4 * x], row[4 * x + 3]));
        break;
      }
    }
  }
  return colors;
}

class RasterServicesTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    runtimeInit(&m_services, graphicsInterfaceClasses());
    // The database module registers the interface when it starts.
    QvRxRasterServices::registerClass();
    m_raster = obtainRasterServices();
    ASSERT_NE(m_raster, nullptr);
  }
  void TearDown() override
  {
    m_raster = nullptr;
    QvRxRasterServices::unregisterClass();
    runtimeShutdown();
  }

  QvStaticRxObject<QvHostSystemServices> m_services;
  QvSmartPtr<QvRxRasterServices> m_raster;
};

constexpr std::uint32_t kWhite = rgb(255, 255, 255);
constexpr std::uint32_t kBlack = rgb(0, 0, 0);

}

TEST_F(RasterServicesTest, ImagesReadWithTheirSizesDepthsAndPixels)
{
  const std::uint32_t brick = rgb(200, 100, 50);
  const std::uint32_t sky = rgb(0, 128, 255);
  const struct
  {
    const char* file;
    std::uint32_t width, height, depth, paletteCount;
    std::vector<std::uint32_t> colors;
  } cases[] = {
      {"raster_rgb_3x2.png", 3, 2, 24, 0,
       {rgb(255, 0, 0), rgb(0, 255, 0), rgb(0, 0, 255), kWhite, kBlack, rgb(10, 20, 30)}},
      {"raster_rgba_2x1.png", 2, 1, 32, 0, {rgb(255, 0, 0, 128), rgb(0, 0, 255, 0)}},
      {"raster_8bit_3x2.bmp", 3, 2, 8, 3, {brick, brick, sky, rgb(17, 34, 51), sky, brick}},
      {"raster_1bit_10x2.bmp", 10, 2, 1, 2,
       {kWhite, kWhite, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, kBlack, kWhite,
        kWhite, kBlack, kWhite, kBlack, kWhite, kBlack, kWhite, kBlack, kWhite, kBlack}},
  };
  for (const auto& c : cases) {
    const QvSmartPtr<QvGiRasterImage> fromFile = m_raster->loadRasterImage(pathOf(c.file));
    const QvSmartPtr<QvStreamBuf> stream = streamOf(fileBytes(c.file));
    const QvSmartPtr<QvGiRasterImage> fromStream = m_raster->loadRasterImage(stream.get());
    EXPECT_TRUE(stream->atEnd()) << c.file;
    for (const QvGiRasterImage* image : {fromFile.get(), fromStream.get()}) {
      ASSERT_NE(image, nullptr) << c.file;
      EXPECT_EQ(image->pixelWidth(), c.width) << c.file;
      EXPECT_EQ(image->pixelHeight(), c.height) << c.file;
      EXPECT_EQ(image->colorDepth(), c.depth) << c.file;
      EXPECT_EQ(image->scanLineSize(), scanLineBytes(c.width, c.depth)) << c.file;
      EXPECT_EQ(image->paletteCount(), c.paletteCount) << c.file;
      EXPECT_EQ(colorsOf(*image), c.colors) << c.file;
    }
  }
}

TEST_F(RasterServicesTest, AResolutionTheFileGivesIsReportedPerMetre)
{
  double x = -1.0;
  double y = -1.0;
  // The PNG's pHYs chunk gives 2835 and 5669 dots per metre.
  EXPECT_EQ(m_raster->loadRasterImage(pathOf("raster_rgb_3x2.png"))->resolutionInfo(&x, &y), 3);
  EXPECT_EQ(x, 2835.0);
  EXPECT_EQ(y, 5669.0);
  // The BMP's header gives 0.
  EXPECT_EQ(m_raster->loadRasterImage(pathOf("raster_8bit_3x2.bmp"))->resolutionInfo(&x, &y), 0);
  EXPECT_EQ(x + y, 0.0);
}

TEST_F(RasterServicesTest, FailuresNameTheirCause)
{
  TempFolder folder;
  const std::string png = fileBytes("raster_rgb_3x2.png");
  // Cut inside the image data: the format is known, its data are not whole.
  const std::string cut = png.substr(0, png.size() * 3 / 4);
  const QvString damaged = QvString::fromUtf8(folder.write("damaged.png", cut));
  const QvString text = QvString::fromUtf8(folder.write("notes.png", "no image in here"));
  const QvString missing = QvString::fromUtf8(folder.file("missing.png"));

  EXPECT_EQ(errorCodeOf([&] { m_raster->loadRasterImage(damaged); }), eFileInternalError);
  EXPECT_EQ(errorCodeOf([&] { m_raster->loadRasterImage(streamOf(cut).get()); }), eFileInternalError);
  // A header that claims 60000 by 60000 pixels over a few bytes of data.
  std::string huge = fileBytes("raster_8bit_3x2.bmp");
  huge.replace(18, 8, std::string("\x60\xEA\0\0\x60\xEA\0\0", 8));
  EXPECT_EQ(errorCodeOf([&] { m_raster->loadRasterImage(streamOf(huge).get()); }), eFileInternalError);
  EXPECT_EQ(errorCodeOf([&] { m_raster->loadRasterImage(missing); }), eFileNotFound);
  EXPECT_EQ(errorCodeOf([&] { m_raster->loadRasterImage(QvString()); }), eNoFileName);
  EXPECT_EQ(errorCodeOf([&] { m_raster->loadRasterImage(static_cast<QvStreamBuf*>(nullptr)); }),
            eNullObjectPointer);
  try {
    m_raster->loadRasterImage(missing);
  }
  catch (const QvError_FileNotFound& error) {
    EXPECT_EQ(error.messageText(), QvString(u"File not found ") + missing);
  }
  // Bytes that no reader knows are no image, which is no error.
  EXPECT_EQ(m_raster->loadRasterImage(text), nullptr);
  EXPECT_EQ(m_raster->loadRasterImage(streamOf("no image in here").get()), nullptr);

  const QvSmartPtr<QvGiRasterImage> image = m_raster->loadRasterImage(pathOf("raster_8bit_3x2.bmp"));
  std::vector<std::uint8_t> rows(3 * image->scanLineSize());
  EXPECT_EQ(errorCodeOf([&] { image->copyScanLines(rows.data(), 1, 2); }), eInvalidIndex);
  EXPECT_EQ(errorCodeOf([&] { image->copyScanLines(rows.data(), 0xFFFFFFFFu, 2); }), eInvalidIndex);
  EXPECT_EQ(errorCodeOf([&] { image->paletteEntry(3); }), eInvalidIndex);
}
