#include "fileio/dwg/QvDwgPreview.h"

#include "DwgFileTestSupport.h"
#include "DwgPagedFileSupport.h"
#include "runtime/QvError.h"
#include "runtime/QvFlatMemStream.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Every DWG of R13 to the 2007 format among the samples.
std::vector<std::filesystem::path> previewSamples()
{
  std::vector<std::filesystem::path> paths;
  for (const char* name : {"example_r13.dwg", "example_r14.dwg", "example_2000.dwg", "sample_2000.dwg",
                           "example_2004.dwg", "example_2007.dwg"})
    paths.push_back(sampleFile(name));
  for (const char* folder : {"r13", "r14", "2000", "2004", "2007"}) {
    for (const auto& entry : std::filesystem::directory_iterator(sampleFile(folder))) {
      if (entry.path().extension() == ".dwg")
        paths.push_back(entry.path());
    }
  }
  return paths;
}

template <class Read>
auto fromBytes(std::vector<std::uint8_t>& bytes, Read read)
{
  QvSmartPtr<QvStreamBuf> stream = QvFlatMemStream::makeStream(bytes.data(), std::uint32_t(bytes.size()));
  return read(stream.get());
}

// The bitmap of each preview holds what its information header states: the header, a
// colour table of its colour count (all colours of its depth when 0) and rows of
// 32-bit-aligned pixels.
TEST(DwgPreviewTest, EveryPreviewDecodesToItsStatedSize)
{
  const std::vector<std::filesystem::path> paths = previewSamples();
  ASSERT_GT(paths.size(), 40u);
  std::size_t withoutPreview = 0;
  for (const auto& path : paths) {
    SCOPED_TRACE(path.string());
    std::vector<std::uint8_t> bytes = fileBytes(path);
    QvDwgPreviewImage image;
    ASSERT_EQ(errorCodeOf([&] { image = fromBytes(bytes, readDwgPreviewImage); }), eOk);
    // Some drawings were saved without a preview: their block lists no entries.
    if (image.bitmap.empty() && image.header.empty() && image.metafile.empty()) {
      ++withoutPreview;
      continue;
    }
    ASSERT_GE(image.bitmap.size(), 40u);
    const std::uint32_t headerSize = littleEndianAt(image.bitmap, 0, 4);
    const std::uint32_t depth = littleEndianAt(image.bitmap, 14, 2);
    const std::uint32_t colours = littleEndianAt(image.bitmap, 32, 4);
    EXPECT_GT(image.width(), 0);
    EXPECT_GT(image.height(), 0);
    const std::uint64_t table = 4ull * (colours ? colours : depth <= 8 ? 1u << depth : 0u);
    const std::uint64_t stride = (std::uint64_t(image.width()) * depth + 31) / 32 * 4;
    EXPECT_GE(image.bitmap.size(), headerSize + table + stride * std::uint64_t(image.height()));
  }
  EXPECT_LT(withoutPreview, paths.size() / 4);
}

TEST(DwgPreviewTest, DamagedBlocksFailWithAResultCode)
{
  std::vector<std::uint8_t> original = fileBytes(sampleFile("example_2004.dwg"));
  const std::uint32_t block = littleEndianAt(original, 13, 4);
  const struct
  {
    const char* what;
    std::size_t offset;
    std::uint8_t value;
  } cases[] = {
      {"address past the end", 16, 0x7F}, {"start sentinel", block + 3, 0}, {"block size", block + 19, 0x7F},
      {"entry address", block + 21 + 9 + 4, 0x7F},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint8_t> copy = original;
    copy.at(c.offset) = c.value;
    EXPECT_EQ(errorCodeOf([&] { fromBytes(copy, readDwgPreviewImage); }), eDwgNeedsRecovery);
  }
  std::vector<std::uint8_t> cut(original.begin(), original.begin() + 10);
  EXPECT_EQ(errorCodeOf([&] { fromBytes(cut, readDwgPreviewImage); }), eEndOfFile);
}

// The value of a header variable of a DXF twin: the line two below its name.
std::string twinHeaderValue(const std::vector<std::uint8_t>& twin, const std::string& name)
{
  std::string text;
  for (const std::uint8_t byte : twin) {
    if (byte != '\r')
      text += char(byte);
  }
  std::size_t at = text.find("\n" + name + "\n");
  if (at == std::string::npos)
    return {};
  for (int line = 0; line < 2; ++line)
    at = text.find('\n', at + 1);
  const std::size_t end = text.find_first_of("\r\n", at + 1);
  return text.substr(at + 1, end - at - 1);
}

// The drawing properties of the 2004 and 2007 drawings with twins: the last saver as the twin's
// header names it, the creation time as its universal creation time, and an update no
// later than the twin's (the twins were saved after their drawings).
TEST(DwgPreviewTest, SummaryInfoEqualsTheTwinsHeader)
{
  for (const char* base :
       {"example_2004", "2004/Leader", "2004/Constraints", "example_2007", "2007/Leader", "2007/Constraints"}) {
    SCOPED_TRACE(base);
    std::vector<std::uint8_t> bytes = fileBytes(sampleFile(std::string(base) + ".dwg"));
    const std::vector<std::uint8_t> twin = fileBytes(sampleFile(std::string(base) + ".dxf"));
    QvDwgSummaryInfo info;
    ASSERT_EQ(errorCodeOf([&] { info = fromBytes(bytes, readDwgSummaryInfo); }), eOk);
    EXPECT_EQ(info.lastSavedBy.toUtf8(), twinHeaderValue(twin, "$LASTSAVEDBY"));
    EXPECT_TRUE(info.title.isEmpty());
    const auto julian = [](const QvDwgSummaryInfo::Time& t) { return t.day + t.milliseconds / 86400000.0; };
    EXPECT_NEAR(julian(info.created), std::stod(twinHeaderValue(twin, "$TDUCREATE")), 1e-6);
    EXPECT_LE(julian(info.updated), std::stod(twinHeaderValue(twin, "$TDUUPDATE")) + 1e-6);
    EXPECT_GT(julian(info.updated), julian(info.created));
  }
}

// A 2004 drawing whose properties' texts all have a count of 0 (no closing zero either)
// gives them empty, with the times that follow read in their place.
TEST(DwgPreviewTest, SummaryTextsOfCountZeroAreEmpty)
{
  std::vector<std::uint8_t> original = fileBytes(sampleFile("example_2004.dwg"));
  QvDwgSummaryInfo intact;
  ASSERT_EQ(errorCodeOf([&] { intact = fromBytes(original, readDwgSummaryInfo); }), eOk);
  DwgR18FileWriter writer("example_2004.dwg");
  std::vector<std::uint8_t>& content = findPagedSection(writer.sections, "AcDb:SummaryInfo")->content;
  std::vector<std::uint8_t> counted;
  std::size_t at = 0;
  for (int text = 0; text < 8; ++text) {
    at += 2 + littleEndianAt(content, at, 2);
    counted.insert(counted.end(), {0, 0});
  }
  counted.insert(counted.end(), content.begin() + std::ptrdiff_t(at), content.end());
  content = counted;
  std::vector<std::uint8_t> bytes = writer.write();
  QvDwgSummaryInfo info;
  ASSERT_EQ(errorCodeOf([&] { info = fromBytes(bytes, readDwgSummaryInfo); }), eOk);
  EXPECT_TRUE(info.lastSavedBy.isEmpty());
  EXPECT_EQ(info.created.day, intact.created.day);
  EXPECT_EQ(info.updated.milliseconds, intact.updated.milliseconds);
}

}

namespace {

// The application information of every 2004 drawing: the list's name, and the writer's
// version, comment and, from some writers, product information whose registry version
// is the version's first two numbers (the text escapes its quotes).
TEST(DwgPreviewTest, AppInfoNamesTheWriter)
{
  for (const std::filesystem::path& path : previewSamples()) {
    std::vector<std::uint8_t> bytes = fileBytes(path);
    if (std::string(bytes.begin(), bytes.begin() + 6) != "AC1018")
      continue;
    SCOPED_TRACE(path.string());
    QvDwgAppInfo info;
    ASSERT_EQ(errorCodeOf([&] { info = fromBytes(bytes, readDwgAppInfo); }), eOk);
    EXPECT_EQ(info.listName, QvString(u"AppInfoDataList"));
    ASSERT_GE(info.texts.size(), 2u);
    ASSERT_LE(info.texts.size(), 3u);
    const std::string version = info.texts[0].toUtf8();
    ASSERT_FALSE(version.empty());
    EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(version[0]))) << version;
    EXPECT_FALSE(info.texts[1].isEmpty());
    if (info.texts.size() == 3) {
      const std::string product = info.texts[2].toUtf8();
      const std::string release = version.substr(0, version.find('.', version.find('.') + 1));
      EXPECT_EQ(product.rfind("\"<ProductInformation ", 0), 0u) << product;
      EXPECT_NE(product.find("registry_version=\\\"" + release + "\\\""), std::string::npos) << product;
    }
  }
}

}
