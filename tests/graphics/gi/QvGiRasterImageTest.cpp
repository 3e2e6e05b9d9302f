#include "graphics/gi/QvGiGeometryMetafile.h"
#include "graphics/gi/QvGiRasterImage.h"
#include "graphics/gi/RecordingGeometry.h"

#include "runtime/QvRuntimeFixture.h"

#include <vector>

namespace {

class RasterTestImage : public QvGiRasterImage
{
public:
  RasterTestImage(std::uint32_t width, std::uint32_t depth, std::uint32_t alignment)
      : m_width(width)
      , m_depth(depth)
      , m_alignment(alignment)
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
      {1, 1, 1, 4, 1},
      {1, 24, 0, 4, 3},
      {2, 24, 4, 8, 8},
      {0, 24, 4, 0, 0},
      {9, 1, 2, 4, 2},
      {5, 8, 3, 8, 6},
      // 2^29 pixels of 32 bits: 2 GiB, which a 32-bit product would have wrapped to 0.
      {0x20000000, 32, 1, 0x80000000, 0x80000000},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(scanLineBytes(c.width, c.depth), c.dibBytes) << c.width << "x" << c.depth;
    EXPECT_EQ(QvRxObjectImpl<RasterTestImage>::createObject(c.width, c.depth, c.alignment)->scanLineSize(), c.imageBytes)
        << c.width << "x" << c.depth;
  }
  EXPECT_EQ(errorCodeOf([] { scanLineBytes(0xFFFFFFFF, 32); }), eOutOfMemory);
}

TEST(RasterImageTest, NoResolutionIsKnownByDefault)
{
  QvSmartPtr<RasterTestImage> image = QvRxObjectImpl<RasterTestImage>::createObject(1, 1, 1);
  double x = 7.0;
  double y = 7.0;
  EXPECT_EQ(image->resolutionInfo(&x, &y), 0);
  EXPECT_EQ(x, 0.0);
  EXPECT_EQ(y, 0.0);
}

// A two-entry palette image of 1 bit per pixel, entries as colour words with red in
// the low byte.
QvSmartPtr<QvGiRasterImageDesc> twoColourImage(std::uint8_t (&palette)[8])
{
  QvSmartPtr<QvGiRasterImageDesc> desc = QvRxObjectImpl<QvGiRasterImageDesc>::createObject();
  desc->setColorDepth(1);
  desc->setPalette(palette, 8, {0, 8, 8, 8, 16, 8, 24, 8, 32});
  return desc;
}

TEST_F(RuntimeTest, ARasterDescriptionDecodesItsPaletteByItsLayoutAndHasNoPixels)
{
  // Words 0x00336699 and 0x11223344, little-endian, with red at bit 16.
  std::uint8_t palette[] = {0x99, 0x66, 0x33, 0x00, 0x44, 0x33, 0x22, 0x11};
  QvSmartPtr<QvGiRasterImageDesc> desc = QvRxObjectImpl<QvGiRasterImageDesc>::createObject();
  desc->setPalette(palette, 8, {16, 8, 8, 8, 0, 8, 24, 8, 32});
  EXPECT_EQ(desc->paletteCount(), 2u);
  EXPECT_EQ(desc->paletteEntry(0), 0x00996633u);
  EXPECT_EQ(desc->paletteEntry(1), 0x11443322u);
  EXPECT_EQ(errorCodeOf([&] { desc->paletteEntry(2); }), eInvalidIndex);
  std::uint8_t copy[8] = {};
  EXPECT_EQ(desc->copyPalette(copy), 8u);
  EXPECT_TRUE(std::equal(copy, copy + 8, palette));
  EXPECT_EQ(desc->transparentIndex(), -1);
  EXPECT_EQ(desc->pixelsAddress(), nullptr);
  EXPECT_EQ(desc->scanLineSize(), 0u);
  std::uint8_t row[4];
  EXPECT_EQ(errorCodeOf([&] { desc->copyScanLines(row, 0, 1); }), eNotApplicable);

  // Three-byte entries: the last one reads only the bytes there are.
  desc->setPalette(palette, 6, {0, 8, 8, 8, 16, 8, 24, 8, 24});
  EXPECT_EQ(desc->paletteCount(), 2u);
  EXPECT_EQ(desc->paletteEntry(1), 0x00334400u);
  desc->setPalette(palette, 8, {});
  EXPECT_EQ(desc->paletteCount(), 0u);

  const QvSmartPtr<QvGiRasterImage> sized = QvGiRasterImageDesc::createObject(640, 480, 2, 0.5, 0.25);
  double x = 0;
  double y = 0;
  EXPECT_EQ(sized->resolutionInfo(&x, &y), 2);
  EXPECT_EQ(x, 0.5);
  EXPECT_EQ(y, 0.25);
  EXPECT_EQ(sized->pixelHeight(), 480u);
  EXPECT_EQ(sized->colorDepth(), 0u);
  EXPECT_EQ(sized->scanLinesAlignment(), 1u);

  // A clone copies every member and shares the palette data.
  desc->setPixelWidth(7);
  desc->setPalette(palette, 8, {16, 8, 8, 8, 0, 8, 24, 8, 32});
  const QvSmartPtr<QvGiRasterImage> clone(desc->cloneObject());
  ASSERT_TRUE(clone);
  EXPECT_NE(clone.get(), desc.get());
  EXPECT_EQ(clone->pixelWidth(), 7u);
  EXPECT_EQ(clone->paletteEntry(0), 0x00996633u);
  palette[2] = 0x44;
  EXPECT_EQ(clone->paletteEntry(0), 0x00996644u);
}

TEST(RasterImageTest, TheBitonalTransformerShowsTheDarkerEntryInTheFirstColour)
{
  const std::uint32_t red = 0x0000FF;
  const std::uint32_t blue = 0xFF0000;
  const struct
  {
    std::uint32_t entry0;
    std::uint32_t entry1;
    int secondIndex;
  } cases[] = {
      {0x000000, 0xFFFFFF, 1},
      {0xFFFFFF, 0x000000, 0},
      // Pure green looks brighter than pure red although its word is smaller.
      {0x00FF00, 0x0000FF, 0},
      // A tie leaves entry 0 in the first colour.
      {0x808080, 0x808080, 1},
  };
  for (const auto& c : cases) {
    std::uint8_t palette[8];
    for (int b = 0; b < 4; ++b) {
      palette[b] = std::uint8_t(c.entry0 >> (8 * b));
      palette[4 + b] = std::uint8_t(c.entry1 >> (8 * b));
    }
    QvSmartPtr<QvGiRasterImageDesc> image = twoColourImage(palette);
    image->setPixelWidth(9);
    QvStaticRxObject<QvGiBitonalRasterTransformer> transformer;
    EXPECT_EQ(transformer.setWrappedImage(image.get(), red, blue, false), c.secondIndex);
    EXPECT_EQ(transformer.transparentIndex(), -1);
    EXPECT_EQ(transformer.paletteEntry(1 - c.secondIndex), red) << c.entry0;
    EXPECT_EQ(transformer.paletteEntry(c.secondIndex), blue) << c.entry0;
    EXPECT_EQ(transformer.setWrappedImage(image.get(), red, blue, true), c.secondIndex);
    EXPECT_EQ(transformer.transparentIndex(), c.secondIndex);
    // The rest comes from the wrapped image.
    EXPECT_EQ(transformer.pixelWidth(), 9u);
    EXPECT_EQ(transformer.colorDepth(), 1u);
    EXPECT_EQ(errorCodeOf([&] { transformer.copyScanLines(palette, 0, 1); }), eNotApplicable);

    // The palette is stored blue, green, red, 0 and its layout says so.
    std::uint8_t bytes[8] = {};
    ASSERT_EQ(transformer.paletteByteCount(), 8u);
    EXPECT_EQ(transformer.copyPalette(bytes), 8u);
    const QvGiPixelLayout layout = transformer.pixelLayout();
    EXPECT_EQ(layout.bitsPerValue, 32);
    for (int i = 0; i < 2; ++i) {
      const std::uint32_t word = bytes[4 * i] | bytes[4 * i + 1] << 8 | bytes[4 * i + 2] << 16;
      EXPECT_EQ((word >> layout.redShift & 0xFF) | (word >> layout.greenShift & 0xFF) << 8 |
                    (word >> layout.blueShift & 0xFF) << 16,
                transformer.paletteEntry(i));
    }
  }
}

TEST(RasterImageTest, TheBitonalTransformerRefusesImagesWithoutTwoColoursButHoldsThem)
{
  std::uint8_t palette[1024] = {};
  QvSmartPtr<QvGiRasterImageDesc> image = QvRxObjectImpl<QvGiRasterImageDesc>::createObject();
  image->setColorDepth(8);
  image->setPalette(palette, sizeof palette, {0, 8, 8, 8, 16, 8, 24, 8, 32});
  QvStaticRxObject<QvGiBitonalRasterTransformer> transformer;
  EXPECT_EQ(errorCodeOf([&] { transformer.setWrappedImage(image.get(), 1, 2, true); }), eNotApplicable);
  EXPECT_EQ(transformer.wrappedImage(), image.get());
  EXPECT_EQ(transformer.colorDepth(), 8u);
  EXPECT_EQ(transformer.transparentIndex(), -1);
  // A wrapper without an image answers nothing.
  QvStaticRxObject<QvGiRasterImageWrapper> empty;
  EXPECT_EQ(errorCodeOf([&] { empty.pixelWidth(); }), eNotApplicable);
  EXPECT_EQ(empty.transparentIndex(), -1);
}

TEST(RasterImageTest, AdjustmentsMoveChannelsAsDocumented)
{
  const struct
  {
    double brightness, contrast, fade;
    std::uint8_t value, background, expected;
  } cases[] = {
      // 50, 50, 0 keeps every value.
      {50, 50, 0, 0, 200, 0},
      {50, 50, 0, 77, 200, 77},
      {50, 50, 0, 255, 0, 255},
      // Brightness shifts by a full range at its ends.
      {80, 50, 0, 64, 0, 217},
      {100, 50, 0, 0, 0, 255},
      {20, 50, 0, 192, 0, 39},
      {0, 50, 0, 255, 0, 0},
      // Contrast 0 flattens to mid grey, 100 splits at it, 25 keeps tan(pi / 8) of the
      // distance from it.
      {50, 0, 0, 0, 0, 128},
      {50, 0, 0, 255, 0, 128},
      {50, 100, 0, 127, 0, 0},
      {50, 100, 0, 129, 0, 255},
      {50, 25, 0, 0, 0, 75},
      {50, 25, 0, 255, 0, 180},
      // Fade blends toward the background, after brightness and contrast.
      {50, 50, 50, 0, 200, 100},
      {50, 50, 100, 17, 200, 200},
      {100, 50, 100, 0, 9, 9},
      // Settings beyond 0-100 act as their ends.
      {150, 50, 0, 0, 0, 255},
      {50, 50, -20, 77, 200, 77},
  };
  for (const auto& c : cases)
    EXPECT_EQ(adjustedChannel(c.value, c.brightness, c.contrast, c.fade, c.background), c.expected)
        << c.brightness << " " << c.contrast << " " << c.fade << " " << int(c.value);
}

// Two pixels of any depth with their rows in memory; palette images index 0 and 1.
class Pixels : public QvGiRasterImage
{
public:
  Pixels(std::uint32_t depth, std::vector<std::uint8_t> row, std::vector<std::uint32_t> palette = {})
      : m_depth(depth)
      , m_row(std::move(row))
      , m_palette(std::move(palette))
  {
  }
  std::uint32_t pixelWidth() const override { return 2; }
  std::uint32_t pixelHeight() const override { return 1; }
  std::uint32_t colorDepth() const override { return m_depth; }
  std::uint32_t scanLinesAlignment() const override { return 4; }
  std::uint32_t scanLineSize() const override { return std::uint32_t(m_row.size()); }
  std::uint32_t paletteCount() const override { return std::uint32_t(m_palette.size()); }
  std::uint32_t paletteEntry(std::uint32_t index) const override { return m_palette.at(index); }
  const std::uint8_t* pixelsAddress() const override { return m_row.data(); }

private:
  std::uint32_t m_depth;
  std::vector<std::uint8_t> m_row;
  std::vector<std::uint32_t> m_palette;
};

QvSmartPtr<QvGiRasterImage> converted(const QvGiRasterImage& image, double brightness, double contrast, double fade,
                                      std::uint32_t background)
{
  QvSmartPtr<QvGiRasterImageDesc> desc = QvGiRasterImageDesc::makeObject();
  desc->setColorDepth(image.colorDepth());
  desc->setPixelWidth(image.pixelWidth());
  desc->setPixelHeight(image.pixelHeight());
  desc->setScanLinesAlignment(image.scanLinesAlignment());
  return QvRasterConvertPE::of(image)->convertImage(image, brightness, contrast, fade, background, *desc);
}

TEST(RasterImageTest, ConversionAdjustsPixelsOrThePaletteAndKeepsTheSource)
{
  // Blue, green, red bytes; a fade to a background with red 0x20, green 0x40, blue 0x60.
  QvStaticRxObject<Pixels> rgb(24, std::vector<std::uint8_t>{0, 0x80, 0xFF, 0x10, 0x20, 0x30, 0, 0});
  QvSmartPtr<QvGiRasterImage> faded = converted(rgb, 50, 50, 100, 0x604020);
  ASSERT_NE(faded->pixelsAddress(), nullptr);
  EXPECT_NE(faded->pixelsAddress(), rgb.pixelsAddress());
  EXPECT_EQ(faded->scanLineSize(), 8u);
  const std::uint8_t* p = faded->pixelsAddress();
  EXPECT_EQ(std::vector<std::uint8_t>(p, p + 6), (std::vector<std::uint8_t>{0x60, 0x40, 0x20, 0x60, 0x40, 0x20}));
  EXPECT_EQ(rgb.pixelsAddress()[1], 0x80);
  QvSmartPtr<QvGiRasterImage> white = converted(rgb, 100, 50, 0, 0);
  EXPECT_EQ(white->pixelsAddress()[3], 0xFF);
  std::uint8_t copy[8] = {};
  white->copyScanLines(copy, 0, 1);
  EXPECT_EQ(copy[5], 0xFF);
  EXPECT_EQ(errorCodeOf([&] { white->copyScanLines(copy, 1, 1); }), eInvalidIndex);

  // 16-bit pixels adjust each five-bit channel: brightness 0 leaves black.
  QvStaticRxObject<Pixels> high(16, std::vector<std::uint8_t>{0xFF, 0x7F, 0x00, 0x7C});
  QvSmartPtr<QvGiRasterImage> black = converted(high, 0, 50, 0, 0);
  p = black->pixelsAddress();
  EXPECT_EQ(std::vector<std::uint8_t>(p, p + 4), (std::vector<std::uint8_t>{0, 0, 0, 0}));

  // An indexed image keeps its indices and adjusts its palette, alpha untouched.
  QvStaticRxObject<Pixels> indexed(8, std::vector<std::uint8_t>{1, 0, 0, 0},
                                   std::vector<std::uint32_t>{0xFF000000u, 0x00FFFFFFu});
  QvSmartPtr<QvGiRasterImage> grey = converted(indexed, 50, 0, 0, 0);
  EXPECT_EQ(grey->paletteCount(), 2u);
  EXPECT_EQ(grey->paletteEntry(0), 0xFF808080u);
  EXPECT_EQ(grey->paletteEntry(1), 0x00808080u);
  EXPECT_EQ(grey->pixelsAddress()[0], 1);
  EXPECT_EQ(errorCodeOf([&] { grey->paletteEntry(2); }), eInvalidIndex);
}

TEST(RasterImageTest, ConversionRefusesMismatchedOrShortImages)
{
  QvStaticRxObject<Pixels> rgb(24, std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 0, 0});
  QvSmartPtr<QvGiRasterImageDesc> desc = QvGiRasterImageDesc::makeObject();
  desc->setColorDepth(8);
  desc->setPixelWidth(2);
  desc->setPixelHeight(1);
  EXPECT_EQ(errorCodeOf([&] { QvRasterConvertPE::of(rgb)->convertImage(rgb, 60, 50, 0, 0, *desc); }), eInvalidInput);
  QvStaticRxObject<Pixels> shortRow(24, std::vector<std::uint8_t>{1, 2, 3});
  EXPECT_EQ(errorCodeOf([&] { converted(shortRow, 60, 50, 0, 0); }), eInvalidInput);
  QvStaticRxObject<Pixels> odd(3, std::vector<std::uint8_t>{1, 2, 3, 4});
  EXPECT_EQ(errorCodeOf([&] { converted(odd, 60, 50, 0, 0); }), eInvalidInput);
}

TEST_F(RuntimeTest, AConversionRegisteredForRasterImagesIsPreferredToTheBuiltInOne)
{
  class Registered : public QvRasterConvertPE
  {
  };
  QvStaticRxObject<Registered> registered;
  QvStaticRxObject<Pixels> rgb(24, std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 0, 0});
  QvRxClass* imageClass = QvGiRasterImage::classDescriptor();
  ASSERT_NE(imageClass, nullptr);
  const QvRasterConvertPE* mine = &registered;
  const QvRasterConvertPE* builtIn = QvRasterConvertPE::of(rgb).get();
  EXPECT_NE(builtIn, mine);
  imageClass->setProtocolExtension(QvRasterConvertPE::classDescriptor(), &registered);
  EXPECT_EQ(QvRasterConvertPE::of(rgb).get(), mine);
  imageClass->removeProtocolExtension(QvRasterConvertPE::classDescriptor());
  EXPECT_EQ(QvRasterConvertPE::of(rgb).get(), builtIn);
}

// A view that caches records the images its drawables show: an image read from a file
// is kept by the metafile as a copy that shares its pixels, and plays back as itself.
TEST_F(RuntimeTest, DecodedImagesAreRecordedIntoMetafilesSharingTheirPixels)
{
  QvDecodedRaster raster;
  raster.width = 3;
  raster.height = 2;
  raster.bitsPerPixel = 24;
  raster.rowBytes = 12;
  raster.pixels.assign(24, 0x5A);
  const QvSmartPtr<QvGiRasterImage> image = QvRxObjectImpl<QvGiDecodedRasterImage>::createObject(std::move(raster));
  QvSmartPtr<QvGiGeometryMetafile> metafile = QvGiGeometryMetafile::createObject();
  QvSmartPtr<QvGiMetafiler> metafiler = QvGiMetafiler::createObject();
  metafiler->setMetafile(metafile.get());
  metafiler->emitRasterImage({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, *image, nullptr, 0, 0, 50, 50, 0);
  metafiler->setMetafile(nullptr);
  ASSERT_EQ(metafile->recordCount(), 1u);
  RecordingGeometry sink;
  metafile->play(sink, nullptr);
  ASSERT_EQ(sink.kinds(), "raster");
  EXPECT_EQ(sink[0].image->pixelsAddress(), image->pixelsAddress());
  EXPECT_EQ(sink[0].image->pixelWidth(), 3u);
  EXPECT_EQ(sink[0].image->colorDepth(), 24u);
}

} // namespace
