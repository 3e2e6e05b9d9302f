#include "database/dictionaries/QvDbDictionary.h"
#include "database/core/QvRxEvent.h"
#include "DwfTestSupport.h"
#include "entities/QvDbPolyline.h"
#include "entities/QvDbRasterImage.h"
#include "graphics/gi/QvGiRasterImage.h"
#include "import/dwf/DwfEventReactor.h"
#include "import/dwf/DwfImages.h"
#include "objects/images/EmbeddedImageDef.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Image opcodes: one definition per identifier holding the bytes of the image (a BMP for
// raw and group-4 pixels, JPEG and PNG as they are), a raster image on the opcode's
// rectangle, and the drawing's reactor that writes the images beside a saved drawing.

namespace {

// An image of the format and size over (0, 0) to (100, 100), its data given as text.
W2dImage imageOf(std::uint8_t format, std::uint16_t columns, std::uint16_t rows, const std::string& data,
                 std::int32_t identifier = 1)
{
  W2dImage image;
  image.format = format;
  image.columns = columns;
  image.rows = rows;
  image.identifier = identifier;
  image.maxCorner = {100, 100};
  image.data.assign(data.begin(), data.end());
  return image;
}

std::uint32_t readLittle(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | std::uint32_t(bytes[at + 3]) << 24;
}

// The one-byte pixels of a BMP the import wrote, top row first.
std::vector<std::vector<int>> bmpPixels(const std::vector<std::uint8_t>& bmp, int columns, int rows)
{
  const std::uint32_t offset = readLittle(bmp, 10);
  const int stride = (columns + 3) / 4 * 4;
  std::vector<std::vector<int>> pixels;
  for (int row = rows - 1; row >= 0; --row)
    pixels.emplace_back(bmp.begin() + offset + row * stride, bmp.begin() + offset + row * stride + columns);
  return pixels;
}

class W2dImageTest : public DwfImportTest
{
protected:
  int importImages(const std::vector<W2dImage>& images)
  {
    W2dStream stream(true);
    for (const W2dImage& image : images)
      stream.image(image);
    stream.polyline({{0, 0}, {50, 50}});
    return importStream(stream);
  }

  std::vector<QvSmartPtr<QvDbRasterImage>> rasterImages() const
  {
    std::vector<QvSmartPtr<QvDbRasterImage>> images;
    for (const auto& entity : modelEntities())
      if (auto image = QvDbRasterImage::cast(entity.get()))
        images.push_back(image);
    return images;
  }

  // The definitions of the image dictionary by name.
  std::vector<std::pair<std::string, QvSmartPtr<EmbeddedImageDef>>> definitions() const
  {
    std::vector<std::pair<std::string, QvSmartPtr<EmbeddedImageDef>>> found;
    const QvSmartPtr<QvDbDictionary> named(m_database->namedObjectsDictionaryId().openObjectOrThrow(kForRead));
    const QvDbObjectId id = named->getAt(u"ACAD_IMAGE_DICT");
    if (id.isNullId())
      return found;
    const QvSmartPtr<QvDbDictionary> images(id.openObjectOrThrow(kForRead));
    for (QvSmartPtr<QvDbDictionaryIterator> it = images->makeIterator(); !it->done(); it->next())
      found.emplace_back(it->name().toUtf8(), EmbeddedImageDef::cast(it->getObject(kForRead).get()));
    return found;
  }

  static std::vector<std::uint8_t> keptBytes(const EmbeddedImageDef& definition)
  {
    const QvSmartPtr<QvStreamBuf> stream = definition.imageData();
    std::vector<std::uint8_t> bytes(stream->size());
    stream->toStart();
    stream->readBlock(bytes.data(), std::uint32_t(bytes.size()));
    return bytes;
  }
};

TEST_F(W2dImageTest, ImagesShareTheDefinitionOfTheirIdentifier)
{
  const W2dImage seven = imageOf(W2dImage::Rgb, 1, 1, "abc", 7);
  const W2dImage nine = imageOf(W2dImage::Rgb, 1, 1, "abc", 9);
  const W2dImage anonymous = imageOf(W2dImage::Rgb, 1, 1, "abc", 0);
  ASSERT_EQ(importImages({seven, seven, nine, anonymous, anonymous}), 0);
  const auto images = rasterImages();
  ASSERT_EQ(images.size(), 5u);
  const auto defined = definitions();
  ASSERT_EQ(defined.size(), 4u);
  EXPECT_EQ(defined[0].first, "Image1");
  EXPECT_EQ(defined[1].first, "Image2");
  EXPECT_EQ(images[0]->definitionId(), images[1]->definitionId());
  EXPECT_NE(images[1]->definitionId(), images[2]->definitionId());
  EXPECT_NE(images[3]->definitionId(), images[4]->definitionId());
  // On the opcode's rectangle, shown, its whole pixel rectangle as clip.
  QvGePoint3d origin;
  QvGeVector3d u;
  QvGeVector3d v;
  images[0]->placement(origin, u, v);
  EXPECT_GT(u.x, 0.0);
  EXPECT_DOUBLE_EQ(u.y, 0.0);
  EXPECT_GT(v.y, 0.0);
  EXPECT_DOUBLE_EQ(u.x, v.y);
  EXPECT_TRUE(images[0]->testDisplayOptions(1 | 2));
  EXPECT_EQ(images[0]->brightness(), 50);
  EXPECT_EQ(images[0]->contrast(), 50);
  // The polyline after the images is there.
  EXPECT_EQ(modelEntities().size(), 6u);
}

TEST_F(W2dImageTest, EachFormatKeepsItsBytes)
{
  const W2dImage rgb = imageOf(W2dImage::Rgb, 3, 2,
                               "RGBrgbXYZ"
                               "123456789");
  W2dImage mapped = imageOf(W2dImage::Mapped, 2, 1, "\x01\x02");
  mapped.colorMap.assign(256, 0xFF102030);
  const W2dImage jpeg = imageOf(W2dImage::Jpeg, 1, 1, "\xFF\xD8\xFF not really a JPEG");
  const W2dImage png = imageOf(W2dImage::Png, 1, 1, "\x89PNG not really one");
  const struct
  {
    const char* what;
    W2dImage image;
    std::string suffix;
    std::size_t size;
  } cases[] = {
      {"RGB", rgb, ".bmp", 12 * 2 + 54},
      {"mapped", mapped, ".bmp", 4 + 1078},
      {"JPEG", jpeg, ".jpg", jpeg.data.size()},
      {"PNG", png, ".png", png.data.size()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    startAgain();
    ASSERT_EQ(importImages({c.image}), 0);
    const auto defined = definitions();
    ASSERT_EQ(defined.size(), 1u);
    EXPECT_EQ(defined[0].second->suffix().toUtf8(), c.suffix);
    const std::vector<std::uint8_t> bytes = keptBytes(*defined[0].second);
    ASSERT_EQ(bytes.size(), c.size);
    if (c.image.format == W2dImage::Jpeg || c.image.format == W2dImage::Png)
      EXPECT_EQ(bytes, c.image.data);
    else
      EXPECT_EQ(readLittle(bytes, 2), c.size);
  }
  // The RGB rows from the last: blue, green, red per pixel, rows of 9 bytes and 3 more.
  const std::vector<std::uint8_t> bmp = encodeW2dImage(rgb);
  EXPECT_EQ(readLittle(bmp, 10), 54u);
  EXPECT_EQ(std::string(bmp.begin() + 54, bmp.begin() + 63), "321654987");
  EXPECT_EQ(std::string(bmp.begin() + 66, bmp.begin() + 75), "BGRbgrZYX");
  EXPECT_EQ(readLittle(encodeW2dImage(mapped), 10), 1078u);
}

TEST_F(W2dImageTest, BitonalAndGroup4PixelsDecode)
{
  // Eight columns, two rows: black from column 2 to 5 in the first row.
  const std::vector<std::vector<int>> expected = {{0, 0, 1, 1, 1, 1, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}};
  const W2dImage bitonal = imageOf(W2dImage::Bitonal, 8, 2, std::string("\x3C\x00", 2));
  // Row one: horizontal mode, white 2, black 4, then V0; row two: pass, V0; two EOLs.
  const W2dImage group4 = imageOf(W2dImage::Group4, 8, 2, "\x2E\xE3\x00\x10\x01");
  for (const W2dImage& image : {bitonal, group4}) {
    SCOPED_TRACE(int(image.format));
    startAgain();
    ASSERT_EQ(importImages({image}), 0);
    const auto defined = definitions();
    ASSERT_EQ(defined.size(), 1u);
    EXPECT_EQ(defined[0].second->suffix().toUtf8(), ".bmp");
    const std::vector<std::uint8_t> bmp = keptBytes(*defined[0].second);
    ASSERT_EQ(bmp.size(), 54u + 8 + 2 * 8);
    EXPECT_EQ(bmpPixels(bmp, 8, 2), expected);
    // White paper, black ink.
    EXPECT_EQ(readLittle(bmp, 54) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(readLittle(bmp, 58) & 0xFFFFFF, 0u);
    // The raster services read the BMP.
    EXPECT_EQ(defined[0].second->acquireImage()->colorDepth(), 8u);
  }
}

TEST_F(W2dImageTest, ImagesWhoseDataDoNotHoldThemAreLeftOut)
{
  const W2dImage shortRgb = imageOf(W2dImage::Rgb, 4, 4, std::string(47, 'x'));
  const W2dImage huge = imageOf(W2dImage::Mapped, 65535, 65535, "x");
  const W2dImage shortBitonal = imageOf(W2dImage::Bitonal, 9, 2, "abc");
  const W2dImage damagedGroup4 = imageOf(W2dImage::Group4, 9, 2, std::string(4, '\0'));
  const W2dImage fine = imageOf(W2dImage::Rgb, 1, 1, "RGB");
  ASSERT_EQ(importImages({shortRgb, huge, shortBitonal, damagedGroup4, fine}), 0);
  EXPECT_EQ(definitions().size(), 1u);
  EXPECT_EQ(rasterImages().size(), 1u);
  EXPECT_EQ(modelEntities().size(), 2u);
}

// The images of a thumbnail block are the sheet's thumbnail: only those of other blocks
// reach the sheet.
TEST_F(W2dImageTest, ImagesOfAThumbnailBlockAreLeftOut)
{
  W2dStream stream(true);
  stream.extended("BlockRef Thumbnail 0").image(imageOf(W2dImage::Rgb, 1, 1, "RGB", 1));
  stream.extended("BlockRef Graphics 0").image(imageOf(W2dImage::Rgb, 1, 1, "BGR", 2));
  ASSERT_EQ(importStream(stream), 0);
  EXPECT_EQ(rasterImages().size(), 1u);
  EXPECT_EQ(definitions().size(), 1u);
}

TEST_F(W2dImageTest, TheReactorWritesTheImagesBesideTheSavedDrawing)
{
  const W2dImage png = imageOf(W2dImage::Png, 1, 1, "\x89PNG bytes");
  ASSERT_EQ(importImages({png, imageOf(W2dImage::Rgb, 1, 1, "RGB", 2)}), 0);
  // A second import into the same drawing adds to the same reactor.
  ASSERT_EQ(importImages({imageOf(W2dImage::Png, 1, 1, "\x89PNG bytes", 3)}), 0);
  DwfEventReactor* reactor = findReactorForDatabase(m_database.get());
  ASSERT_NE(reactor, nullptr);
  EXPECT_EQ(reactor->imageDefs().size(), 3u);

  m_folder.write("drawings/image0.png", "taken");
  const std::string drawing = m_folder.file("drawings/plan.dwg");
  reactor->saveEmbeddedImages(nullptr, QvString::fromUtf8(drawing));
  EXPECT_FALSE(std::filesystem::exists(m_folder.file("drawings/image0.bmp")));
  reactor->saveEmbeddedImages(m_database.get(), QvString::fromUtf8(drawing));
  std::vector<std::string> written;
  for (const auto& [name, definition] : definitions())
    written.push_back(std::filesystem::path(definition->sourceFileName().toUtf8()).filename().string());
  EXPECT_EQ(written, (std::vector<std::string>{"image1.png", "image0.bmp", "image2.png"}));
  std::ifstream first(m_folder.file("drawings/image1.png"), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(first), {}), "\x89PNG bytes");

  // The reactor leaves the event source with its drawing.
  const QvDbDatabase* gone = m_database.get();
  startAgain();
  EXPECT_EQ(findReactorForDatabase(gone), nullptr);
}

// A save that completes, told through the event source, has the drawing's reactor write
// its images; a save without its drawing writes none.
TEST_F(W2dImageTest, ACompletedSaveWritesTheImagesBesideTheDrawing)
{
  ASSERT_EQ(importImages({imageOf(W2dImage::Png, 1, 1, "\x89PNG bytes")}), 0);
  const QvString drawing = QvString::fromUtf8(m_folder.file("plan.dwg"));
  raiseRxEvent([&](QvRxEventReactor* reactor) { reactor->saveComplete(nullptr, drawing); });
  EXPECT_FALSE(std::filesystem::exists(m_folder.file("image0.png")));
  raiseRxEvent([&](QvRxEventReactor* reactor) { reactor->saveComplete(m_database.get(), drawing); });
  std::ifstream written(m_folder.file("image0.png"), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), "\x89PNG bytes");
}

} // namespace
