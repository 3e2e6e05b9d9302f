#include "../dwg/DwgLoadingTestSupport.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "DwgFileTestSupport.h"
#include "DxfTestSupport.h"
#include "fileio/dwg/QvDwgPreview.h"
#include "runtime/QvFlatMemStream.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// A text DXF's thumbnail as its lines give it: the count of group 90 and the bytes of
// the 310 lines of its THUMBNAILIMAGE section; no count without such a section.
struct Thumbnail
{
  std::optional<std::uint32_t> count;
  std::vector<std::uint8_t> bytes;
};

Thumbnail thumbnailOf(const std::vector<std::uint8_t>& file)
{
  std::vector<std::string> lines(1);
  for (const std::uint8_t byte : file) {
    if (byte == '\n')
      lines.emplace_back();
    else if (byte != '\r')
      lines.back() += char(byte);
  }
  Thumbnail thumbnail;
  for (std::size_t i = 2; i + 1 < lines.size(); ++i) {
    if (lines[i] != "THUMBNAILIMAGE" || lines[i - 2] != "SECTION")
      continue;
    for (std::size_t j = i + 1; j + 1 < lines.size() && std::stoi(lines[j]) != 0; j += 2) {
      if (std::stoi(lines[j]) == 90)
        thumbnail.count = std::uint32_t(std::stoul(lines[j + 1]));
      for (std::size_t k = 0; std::stoi(lines[j]) == 310 && k + 1 < lines[j + 1].size(); k += 2)
        thumbnail.bytes.push_back(std::uint8_t(std::stoul(lines[j + 1].substr(k, 2), nullptr, 16)));
    }
  }
  return thumbnail;
}

class DxfPreviewTest : public DwgLoadingTest
{
protected:
  // The preview read through the loader the bytes choose, with the result code.
  static int readPreview(std::vector<std::uint8_t>& bytes, QvDwgPreviewImage& preview)
  {
    const QvSmartPtr<QvStreamBuf> stream = QvFlatMemStream::makeStream(bytes.data(), std::uint32_t(bytes.size()));
    return errorCodeOf([&] { preview = readDrawingPreview(stream.get()); });
  }
  // The drawing loaded from the bytes, recovering when an audit is given, into a
  // database that keeps the thumbnail unless told otherwise.
  QvSmartPtr<QvDbDatabase> load(std::vector<std::uint8_t>& bytes, QvDbAuditInfo* audit = nullptr,
                                bool keepsPreview = true, const std::vector<std::uint8_t>& heldBefore = {})
  {
    const QvSmartPtr<QvStreamBuf> stream = QvFlatMemStream::makeStream(bytes.data(), std::uint32_t(bytes.size()));
    QvSmartPtr<QvDbDatabase> drawing = m_host.makeDatabase(false, 0);
    drawing->databaseImpl()->keepsPreviewImage = keepsPreview;
    drawing->databaseImpl()->previewImage.bitmap = heldBefore;
    drawing->readFromStream(stream.get(), false, audit, QvString());
    return drawing;
  }
  // A bitmap's size in pixels as its information header states it.
  static std::pair<int, int> statedSize(const std::vector<std::uint8_t>& bitmap)
  {
    return {int(littleEndianAt(bitmap, 4, 4)), int(littleEndianAt(bitmap, 8, 4))};
  }
};

// Every shared DXF: a THUMBNAILIMAGE section gives the bytes of its chunks as the
// preview, read on its own and kept by a load; 2000/PolyLine3D holds the bitmap its count
// states. The chunks of sample_2000.dxf each repeat the first and fall short of its
// count: they are kept as read all the same. example_2000.dxf and the others keep no
// thumbnail.
TEST_F(DxfPreviewTest, ThumbnailsGiveTheirStatedBitmap)
{
  const struct
  {
    const char* name;
    std::uint32_t count;
    int width;
    int height;
  } stated[] = {{"2000/PolyLine3D.dxf", 28968, 256, 109}, {"sample_2000.dxf", 17007, 0, 0}, {"example_2000.dxf", 0, 0, 0}};
  for (const auto& file : stated) {
    SCOPED_TRACE(file.name);
    std::vector<std::uint8_t> bytes = fileBytes(sampleFile(file.name));
    const Thumbnail thumbnail = thumbnailOf(bytes);
    EXPECT_EQ(thumbnail.count.value_or(0), file.count);
    QvDwgPreviewImage preview;
    EXPECT_EQ(readPreview(bytes, preview), eOk);
    EXPECT_EQ(preview.bitmap, thumbnail.bytes);
    if (file.width) {
      EXPECT_EQ(preview.bitmap.size(), file.count);
      EXPECT_EQ(std::pair(preview.width(), preview.height()), std::pair(file.width, file.height));
    }
    const QvSmartPtr<QvDbDatabase> drawing = load(bytes);
    EXPECT_EQ(drawing->databaseImpl()->previewImage.bitmap, preview.bitmap);
  }

  std::size_t withPreview = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(sampleFile("r12").parent_path())) {
    const std::string extension = entry.path().extension().string();
    if (extension != ".dxf" && extension != ".dxfb")
      continue;
    SCOPED_TRACE(entry.path().string());
    std::vector<std::uint8_t> bytes = fileBytes(entry.path());
    const Thumbnail thumbnail = thumbnailOf(bytes);
    QvDwgPreviewImage preview;
    const int code = readPreview(bytes, preview);
    // The R1.4 interchange format has no groups.
    if (entry.path().parent_path().filename() == "r1.4")
      continue;
    ASSERT_EQ(code, eOk);
    EXPECT_EQ(preview.bitmap, thumbnail.bytes);
    if (thumbnail.count == thumbnail.bytes.size()) {
      EXPECT_EQ(std::pair(preview.width(), preview.height()), statedSize(thumbnail.bytes));
      EXPECT_GT(preview.width() * preview.height(), 0);
      ++withPreview;
    }
  }
  EXPECT_EQ(withPreview, 1u);
}

// A binary copy of example_2000.dxfb given PolyLine3D's thumbnail as its last section:
// read on its own and kept by a load, as in a text file.
TEST_F(DxfPreviewTest, BinaryFilesGiveTheirThumbnail)
{
  const std::vector<std::uint8_t> thumbnail = thumbnailOf(fileBytes(sampleFile("2000/PolyLine3D.dxf"))).bytes;
  std::vector<std::uint8_t> bytes = fileBytes(sampleFile("example_2000.dxfb"));
  const std::vector<std::uint8_t> eof = {0, 0, 'E', 'O', 'F', 0};
  ASSERT_TRUE(std::equal(eof.begin(), eof.end(), bytes.end() - 6));
  bytes.resize(bytes.size() - eof.size());
  const auto code = [&](int value) { bytes.insert(bytes.end(), {std::uint8_t(value), std::uint8_t(value >> 8)}); };
  const auto text = [&](int group, const std::string& value) {
    code(group);
    bytes.insert(bytes.end(), value.begin(), value.end() + 1);
  };
  text(0, "SECTION");
  text(2, "THUMBNAILIMAGE");
  code(90);
  for (int shift = 0; shift < 32; shift += 8)
    bytes.push_back(std::uint8_t(thumbnail.size() >> shift));
  for (std::size_t done = 0; done < thumbnail.size(); done += 127) {
    const std::size_t chunk = std::min<std::size_t>(127, thumbnail.size() - done);
    code(310);
    bytes.push_back(std::uint8_t(chunk));
    bytes.insert(bytes.end(), thumbnail.begin() + std::ptrdiff_t(done), thumbnail.begin() + std::ptrdiff_t(done + chunk));
  }
  text(0, "ENDSEC");
  bytes.insert(bytes.end(), eof.begin(), eof.end());

  QvDwgPreviewImage preview;
  ASSERT_EQ(readPreview(bytes, preview), eOk);
  EXPECT_EQ(preview.bitmap, thumbnail);
  EXPECT_EQ(std::pair(preview.width(), preview.height()), std::pair(256, 109));
  EXPECT_EQ(load(bytes)->databaseImpl()->previewImage.bitmap, thumbnail);
}

// Copies of 2000/PolyLine3D.dxf with a thumbnail whose digits give no bytes give no
// preview and a result code; the drawing loads whole, and a recovering load reports the
// thumbnail.
TEST_F(DxfPreviewTest, DamagedThumbnailsGiveNoPreviewAndTheDrawingLoads)
{
  const std::vector<std::uint8_t> original = fileBytes(sampleFile("2000/PolyLine3D.dxf"));
  const std::string text(original.begin(), original.end());
  const std::size_t section = text.find("THUMBNAILIMAGE\r\n");
  const std::size_t count = text.find(" 90\r\n", section);
  const std::size_t chunk = text.find("310\r\n", section) + 5;
  ASSERT_TRUE(section != std::string::npos && count != std::string::npos);
  const struct
  {
    const char* what;
    std::string bytes;
  } damaged[] = {
      {"a digit that is no hexadecimal digit", std::string(text).replace(chunk + 7, 1, "G")},
      {"an odd count of digits", std::string(text).erase(chunk + 7, 1)},
  };
  const QvSmartPtr<QvDbDatabase> whole = readSample("2000/PolyLine3D.dxf");
  const std::uint32_t objects = whole->approximateObjectCount();
  for (const auto& copy : damaged) {
    SCOPED_TRACE(copy.what);
    std::vector<std::uint8_t> bytes(copy.bytes.begin(), copy.bytes.end());
    ASSERT_NE(bytes, original);
    QvDwgPreviewImage preview;
    EXPECT_EQ(readPreview(bytes, preview), eDwgNeedsRecovery);
    EXPECT_TRUE(preview.bitmap.empty());
    QvSmartPtr<QvDbDatabase> drawing;
    ASSERT_EQ(errorCodeOf([&] { drawing = load(bytes); }), eOk);
    EXPECT_TRUE(drawing->databaseImpl()->previewImage.bitmap.empty());
    EXPECT_EQ(drawing->approximateObjectCount(), objects);
    CountingAudit audit;
    ASSERT_EQ(errorCodeOf([&] { load(bytes, &audit); }), eOk);
    EXPECT_EQ(std::count(audit.reports.begin(), audit.reports.end(), "THUMBNAILIMAGE||Invalid|Ignored"), 1);
  }
}

// The chunks of a thumbnail are kept as read, in file order, whether they make a whole
// bitmap or not: a bitmap cut short of its rows, and chunks of two and one bytes that
// are no bitmap at all, each read on their own and appended by a load, plainly or
// recovering, which finds nothing to report.
TEST_F(DxfPreviewTest, ThumbnailChunksAreKeptAsRead)
{
  const std::vector<std::uint8_t> original = fileBytes(sampleFile("2000/PolyLine3D.dxf"));
  const std::string text(original.begin(), original.end());
  const std::size_t lastChunk = text.rfind("310\r\n");
  const std::string lastLine = text.substr(lastChunk + 5, text.find("\r\n", lastChunk + 5) - lastChunk - 5);
  std::vector<std::uint8_t> cut = thumbnailOf(original).bytes;
  cut.resize(cut.size() - lastLine.size() / 2);
  const std::size_t section = text.find("THUMBNAILIMAGE\r\n");
  const std::size_t sectionEnd = text.find("  0\r\nENDSEC\r\n", section);
  const struct
  {
    const char* what;
    std::string bytes;
    std::vector<std::uint8_t> bitmap;
  } cases[] = {
      {"a bitmap cut short of its rows", std::string(text).erase(lastChunk, lastLine.size() + 7), cut},
      {"chunks of two and one bytes",
       std::string(text).replace(section + 16, sectionEnd - section - 16, " 90\r\n3\r\n310\r\n0102\r\n310\r\n03\r\n"),
       {1, 2, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> bytes(c.bytes.begin(), c.bytes.end());
    QvDwgPreviewImage preview;
    ASSERT_EQ(readPreview(bytes, preview), eOk);
    EXPECT_EQ(preview.bitmap, c.bitmap);
    EXPECT_EQ(load(bytes)->databaseImpl()->previewImage.bitmap, c.bitmap);
    CountingAudit audit;
    EXPECT_EQ(load(bytes, &audit)->databaseImpl()->previewImage.bitmap, c.bitmap);
    EXPECT_EQ(std::count(audit.reports.begin(), audit.reports.end(), "THUMBNAILIMAGE||Invalid|Ignored"), 0);
  }
}

// A load keeps the thumbnail only when the database asks for it, appends its chunks to
// what the preview holds and passes over the byte count, even a wrong one.
TEST_F(DxfPreviewTest, ALoadAppendsTheThumbnailWhenAskedWhateverItsCount)
{
  const std::vector<std::uint8_t> original = fileBytes(sampleFile("2000/PolyLine3D.dxf"));
  const std::vector<std::uint8_t> thumbnail = thumbnailOf(original).bytes;
  std::string text(original.begin(), original.end());
  const std::size_t count = text.find(" 90\r\n", text.find("THUMBNAILIMAGE\r\n"));
  ASSERT_NE(count, std::string::npos);
  const std::size_t countEnd = text.find("\r\n", count + 5) + 2;
  text.replace(count + 5, countEnd - count - 7, "    28969");
  std::vector<std::uint8_t> bytes(text.begin(), text.end());

  QvDwgPreviewImage preview;
  ASSERT_EQ(readPreview(bytes, preview), eOk);
  EXPECT_EQ(preview.bitmap, thumbnail);
  EXPECT_EQ(load(bytes)->databaseImpl()->previewImage.bitmap, thumbnail);
  EXPECT_TRUE(load(bytes, nullptr, false)->databaseImpl()->previewImage.bitmap.empty());
  std::vector<std::uint8_t> appended = {1, 2, 3};
  appended.insert(appended.end(), thumbnail.begin(), thumbnail.end());
  EXPECT_EQ(load(bytes, nullptr, true, {1, 2, 3})->databaseImpl()->previewImage.bitmap, appended);
}

// One entry gives the preview of either kind of drawing: a DWG file's preview block
// through the same call.
TEST_F(DxfPreviewTest, DwgFilesGiveTheirPreviewBlockThroughTheSameCall)
{
  std::vector<std::uint8_t> bytes = fileBytes(sampleFile("example_2000.dwg"));
  QvDwgPreviewImage preview;
  ASSERT_EQ(readPreview(bytes, preview), eOk);
  const QvSmartPtr<QvStreamBuf> stream = QvFlatMemStream::makeStream(bytes.data(), std::uint32_t(bytes.size()));
  EXPECT_FALSE(preview.bitmap.empty());
  EXPECT_EQ(preview.bitmap, readDwgPreviewImage(stream.get()).bitmap);
}

}
