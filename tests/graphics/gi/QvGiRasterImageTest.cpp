#include "graphics/gi/QvGiRasterImage.h"

#include "runtime/QvRuntimeFixture.h"

namespace {

class Image : public QvGiRasterImage
{
public:
  Image(std::uint32_t width, std::uint32_t depth, std::uint32_t alignment)
      : m_width(width), m_depth(depth), m_alignment(alignment)
  {
  }
  std::uint32_t pixelWidth() const override { return m_width; }
  std::uint32_t pixelHeight() const override { return 1; }
  std::uint32_t colorDepth() const override { return m_depth; }
  std::uint32_t scanLinesAlignment() const override { return m_alignment; }

private:
  std::uint32_t m_width;
  std::uint32_t m_depth;
  std::uint32_t m_alignment;
};

TEST(RasterImageTest, RowSizesRoundToWholeBytesThenToTheAlignment)
{
  const struct
  {
    std::uint32_t width;
    std::uint32_t depth;
    std::uint32_t alignment;
    std::uint32_t dibBytes;
    std::uint32_t imageBytes;
  } cases[] = {
      {1, 1, 1, 4, 1}, {1, 24, 0, 4, 3}, {2, 24, 4, 8, 8}, {0, 24, 4, 0, 0},
      {9, 1, 2, 4, 2}, {5, 8, 3, 8, 6},
      // 2^29 pixels of 32 bits: 2 GiB, which a 32-bit product would have wrapped to 0.
      {0x20000000, 32, 1, 0x80000000, 0x80000000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(scanLineBytes(c.width, c.depth), c.dibBytes) << c.width << "x" << c.depth;
    EXPECT_EQ(QvRxObjectImpl<Image>::createObject(c.width, c.depth, c.alignment)->scanLineSize(),
              c.imageBytes)
        << c.width << "x" << c.depth;
  }
  EXPECT_EQ(errorCodeOf([] { scanLineBytes(0xFFFFFFFF, 32); }), eOutOfMemory);
}

TEST(RasterImageTest, NoResolutionIsKnownByDefault)
{
  QvSmartPtr<Image> image = QvRxObjectImpl<Image>::createObject(1, 1, 1);
  double x = 7.0;
  double y = 7.0;
  EXPECT_EQ(image->resolutionInfo(&x, &y), 0);
  EXPECT_EQ(x, 0.0);
  EXPECT_EQ(y, 0.0);
}

}
