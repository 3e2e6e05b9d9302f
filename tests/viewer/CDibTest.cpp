#include "viewer/BitmapCursor.h"
#include "viewer/CDib.h"

#include "DwgFileTestSupport.h"
#include "TempFolder.h"
#include "fileio/dwg/QvDwgPreview.h"
#include "runtime/QvFlatMemStream.h"

#include <QPixmap>

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

QString pathOf(const std::string& path)
{
  return QString::fromStdString(path);
}

std::string bytesText(const std::vector<std::uint8_t>& bytes)
{
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// The entry list of the preview block, read here apart from the code under test: the
// block address at 13, a 16-byte sentinel, the block size, the count and 9-byte
// entries of type, start and size.
struct PreviewEntry
{
  std::uint8_t type = 0;
  std::uint32_t start = 0;
  std::uint32_t size = 0;
};

std::vector<PreviewEntry> previewEntries(const std::vector<std::uint8_t>& bytes)
{
  const std::uint32_t block = littleEndianAt(bytes, 13, 4);
  const std::uint32_t count = bytes.at(block + 20);
  std::vector<PreviewEntry> entries;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t at = block + 21 + 9 * i;
    entries.push_back({bytes.at(at), littleEndianAt(bytes, at + 1, 4), littleEndianAt(bytes, at + 5, 4)});
  }
  return entries;
}

std::optional<PreviewEntry> bitmapEntry(const std::vector<PreviewEntry>& entries)
{
  for (const PreviewEntry& entry : entries)
    if (entry.type == 2)
      return entry;
  return std::nullopt;
}

TEST(CDibTest, APreviewBitmapLoadsWithItsHeaderTableAndRows)
{
  const std::vector<std::uint8_t> bytes = fileBytes(sampleFile("example_2000.dwg"));
  const std::optional<PreviewEntry> entry = bitmapEntry(previewEntries(bytes));
  ASSERT_TRUE(entry);
  CDib dib;
  ASSERT_EQ(dib.loadDwgPreview(pathOf(sampleFile("example_2000.dwg").string())), 1);
  ASSERT_NE(dib.header(), nullptr);
  BITMAPINFOHEADER stated;
  std::memcpy(&stated, bytes.data() + entry->start, sizeof(stated));
  EXPECT_EQ(dib.header()->biWidth, stated.biWidth);
  EXPECT_EQ(dib.header()->biHeight, stated.biHeight);
  // The rows follow the table the header states, within the entry.
  const std::size_t offset = std::size_t(dib.bits() - reinterpret_cast<const std::uint8_t*>(dib.header()));
  EXPECT_EQ(offset, stated.biSize + 4 * dib.colorCount());
  EXPECT_LE(offset, entry->size);
  if (stated.biBitCount <= 8)
    EXPECT_NE(dib.colorTable(), nullptr);
}

TEST(CDibTest, FilesWithoutABitmapOrWithAHostileOneLoadNothing)
{
  TempFolder folder;
  CDib dib;
  ASSERT_EQ(dib.loadDwgPreview(pathOf(sampleFile("example_2000.dwg").string())), 1);
  // A DXF, a missing file and a cut file: nothing, and what was loaded is gone.
  EXPECT_EQ(dib.loadDwgPreview(pathOf(sampleFile("2000/Leader.dxf").string())), 0);
  EXPECT_TRUE(dib.isEmpty());
  EXPECT_EQ(dib.header(), nullptr);
  EXPECT_EQ(dib.bits(), nullptr);
  EXPECT_EQ(dib.loadDwgPreview(pathOf(folder.file("none.dwg"))), 0);
  std::vector<std::uint8_t> bytes = fileBytes(sampleFile("example_2000.dwg"));
  const std::vector<PreviewEntry> entries = previewEntries(bytes);
  const PreviewEntry entry = *bitmapEntry(entries);
  const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + entry.start + 20);
  EXPECT_EQ(dib.loadDwgPreview(pathOf(folder.write("cut.dwg", bytesText(cut)))), 0);

  // The bitmap entry's type changed: no bitmap entry is left.
  std::vector<std::uint8_t> noBitmap = bytes;
  const std::uint32_t block = littleEndianAt(bytes, 13, 4);
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i].type == 2)
      noBitmap[block + 21 + 9 * i] = 3;
  EXPECT_EQ(dib.loadDwgPreview(pathOf(folder.write("nobitmap.dwg", bytesText(noBitmap)))), 0);

  // Headers claiming more than their entry holds: taller rows, a colour table of all
  // 256 colours on a 1-bit image, a header larger than the entry.
  const auto patched = [&](std::size_t field, std::uint32_t value, int size) {
    std::vector<std::uint8_t> copy = bytes;
    for (int k = 0; k < size; ++k)
      copy[entry.start + field + std::size_t(k)] = std::uint8_t(value >> (8 * k));
    return copy;
  };
  const struct
  {
    const char* what;
    std::size_t field;
    std::uint32_t value;
    int size;
  } hostile[] = {
      {"height of 60000 rows", 8, 60000, 4},
      {"width of 60000 pixels", 4, 60000, 4},
      {"header size past the entry", 0, entry.size + 1, 4},
      {"colour count past the entry", 32, 1u << 16, 4},
      {"depth that is no depth", 14, 7, 2},
  };
  for (const auto& c : hostile) {
    SCOPED_TRACE(c.what);
    const std::vector<std::uint8_t> copy = patched(c.field, c.value, c.size);
    EXPECT_EQ(dib.loadDwgPreview(pathOf(folder.write("hostile.dwg", bytesText(copy)))), 0);
    EXPECT_TRUE(dib.isEmpty());
  }
}

TEST(BitmapCursorTest, KeyColouredPixelsAreTransparent)
{
  EXPECT_FALSE(createCursorFromBitmap(QImage(), qRgb(255, 255, 255), 0, 0));
  QImage bitmap(16, 16, QImage::Format_RGB32);
  bitmap.fill(qRgb(255, 255, 255));
  bitmap.setPixel(8, 8, qRgb(0, 0, 0));
  bitmap.setPixel(3, 4, qRgb(255, 0, 0));
  const std::optional<QCursor> cursor = createCursorFromBitmap(bitmap, qRgb(255, 255, 255), 8, 8);
  ASSERT_TRUE(cursor);
  EXPECT_EQ(cursor->hotSpot(), QPoint(8, 8));
  const QImage shown = cursor->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(shown.size(), QSize(16, 16));
  EXPECT_EQ(qAlpha(shown.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(shown.pixel(8, 8)), 255);
  EXPECT_EQ(shown.pixel(3, 4), qRgb(255, 0, 0));
  EXPECT_EQ(shown.pixel(8, 8), qRgb(0, 0, 0));
}

} // namespace
