#include "platform/QvRasterDecoder.h"
#include "platform/QvRasterEncoder.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

// PNG files written from rasters in the decoded layout read back with the same pixels.

namespace {

std::vector<std::uint8_t> fileBytes(const std::string& path)
{
  std::ifstream in(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(QvRasterEncoderTest, PngFilesReadBackWithTheirPixels)
{
  TempFolder folder;
  // Three by two pixels, bottom row first, rows padded to four bytes.
  QvDecodedRaster raster;
  raster.width = 3;
  raster.height = 2;
  raster.bitsPerPixel = 24;
  raster.rowBytes = 12;
  raster.pixels = {0, 0, 255, 0, 255, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255, 1, 2, 3, 0, 0, 0};
  const std::string path = folder.file("rgb.png");
  ASSERT_TRUE(writePngFile(path, raster));
  const std::vector<std::uint8_t> bytes = fileBytes(path);
  QvDecodedRaster back;
  ASSERT_EQ(decodeRaster(bytes.data(), bytes.size(), back), QvRasterDecodeResult::Decoded);
  ASSERT_EQ(back.width, 3u);
  ASSERT_EQ(back.height, 2u);
  const auto bgr = [](const QvDecodedRaster& r, std::uint32_t row, std::uint32_t x) {
    const std::uint8_t* p = r.pixels.data() + row * r.rowBytes + x * (r.bitsPerPixel / 8);
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16;
  };
  for (std::uint32_t row = 0; row < 2; ++row)
    for (std::uint32_t x = 0; x < 3; ++x)
      EXPECT_EQ(bgr(back, row, x), bgr(raster, row, x)) << row << "," << x;

  // Depths it cannot write and rows that do not fill the image are refused.
  QvDecodedRaster odd = raster;
  odd.bitsPerPixel = 4;
  EXPECT_FALSE(writePngFile(folder.file("odd.png"), odd));
  QvDecodedRaster short_ = raster;
  short_.pixels.resize(20);
  EXPECT_FALSE(writePngFile(folder.file("short.png"), short_));
  EXPECT_FALSE(writePngFile(folder.file("missing/folder/x.png"), raster));
}

} // namespace
