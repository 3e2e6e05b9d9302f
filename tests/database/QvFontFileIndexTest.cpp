#include "database/host/QvFontFileIndex.h"

#include "runtime/QvFlatMemStream.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

void put16(Bytes& bytes, std::size_t at, std::uint32_t value)
{
  bytes[at] = std::uint8_t(value >> 8);
  bytes[at + 1] = std::uint8_t(value);
}

void put32(Bytes& bytes, std::size_t at, std::uint32_t value)
{
  put16(bytes, at, value >> 16);
  put16(bytes, at + 2, value & 0xFFFF);
}

// A naming table with one family name: a Windows UTF-16 record, or a Macintosh one.
Bytes nameTable(const std::u16string& family, bool macintosh = false)
{
  const std::size_t length = macintosh ? family.size() : family.size() * 2;
  Bytes table(6 + 12 + length);
  put16(table, 2, 1);
  put16(table, 4, 18);
  put16(table, 6, macintosh ? 1 : 3);
  put16(table, 8, macintosh ? 0 : 1);
  put16(table, 10, macintosh ? 0 : 0x409);
  put16(table, 12, 1);
  put16(table, 14, std::uint32_t(length));
  for (std::size_t i = 0; i < family.size(); ++i) {
    if (macintosh)
      table[18 + i] = std::uint8_t(family[i]);
    else
      put16(table, 18 + 2 * i, family[i]);
  }
  return table;
}

struct Table
{
  const char* tag;
  Bytes bytes;
};

// A font file of the tables, placed from an offset on (a font inside a collection).
Bytes sfnt(const std::vector<Table>& tables, std::size_t start = 0)
{
  Bytes font(start + 12 + 16 * tables.size());
  put32(font, start, 0x00010000);
  put16(font, start + 4, std::uint32_t(tables.size()));
  for (std::size_t i = 0; i < tables.size(); ++i) {
    const std::size_t record = start + 12 + 16 * i;
    for (int c = 0; c < 4; ++c)
      font[record + c] = std::uint8_t(tables[i].tag[c]);
    put32(font, record + 8, std::uint32_t(font.size()));
    put32(font, record + 12, std::uint32_t(tables[i].bytes.size()));
    font.insert(font.end(), tables[i].bytes.begin(), tables[i].bytes.end());
  }
  return font;
}

Bytes os2(bool bold, bool italic)
{
  Bytes table(96);
  put16(table, 62, (italic ? 0x1 : 0) | (bold ? 0x20 : 0));
  return table;
}

Bytes head(bool bold, bool italic)
{
  Bytes table(54);
  put16(table, 44, (bold ? 0x1 : 0) | (italic ? 0x2 : 0));
  return table;
}

Bytes font(const std::u16string& family, bool bold, bool italic)
{
  return sfnt({{"OS/2", os2(bold, italic)}, {"name", nameTable(family)}});
}

std::vector<QvFontFaceInfo> faces(Bytes bytes)
{
  QvSmartPtr<QvStreamBuf> stream = QvFlatMemStream::makeStream(bytes.data(), std::uint32_t(bytes.size()));
  return readFontFaces(*stream);
}

TEST(QvFontFileIndexTest, FacesCarryFamilyAndStyle)
{
  std::vector<QvFontFaceInfo> read = faces(font(u"Test Sans", true, false));
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].family, QvString(u"Test Sans"));
  EXPECT_TRUE(read[0].bold);
  EXPECT_FALSE(read[0].italic);

  read = faces(sfnt({{"head", head(false, true)}, {"name", nameTable(u"Mac Face", true)}}));
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].family, QvString(u"Mac Face"));
  EXPECT_FALSE(read[0].bold);
  EXPECT_TRUE(read[0].italic);
}

TEST(QvFontFileIndexTest, CollectionsGiveEveryReadableFont)
{
  Bytes collection(20);
  collection[0] = 't', collection[1] = 't', collection[2] = 'c', collection[3] = 'f';
  put32(collection, 8, 2);
  put32(collection, 12, 20);
  put32(collection, 16, 0x7FFFFFF0);
  const Bytes member = sfnt({{"name", nameTable(u"Inside")}}, 20);
  collection.insert(collection.end(), member.begin() + 20, member.end());
  // The member's table offsets count from the collection's start, as in a real file.
  const std::vector<QvFontFaceInfo> read = faces(collection);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].family, QvString(u"Inside"));
}

TEST(QvFontFileIndexTest, DamagedFilesGiveNoFace)
{
  Bytes longName = font(u"Cut", false, false);
  put32(longName, 12 + 16 + 12, 0x10000);
  Bytes manyTables = font(u"Many", false, false);
  put16(manyTables, 4, 0xFFFF);
  Bytes badRecord = font(u"Bad", false, false);
  put16(badRecord, 12 + 16 + 16 + 96 + 14, 0xFFFF);
  const Bytes cases[] = {Bytes(), Bytes(11, 0), Bytes{'w', 'O', 'F', 'F', 0, 0, 0, 0, 0, 0, 0, 0},
                         longName, manyTables, badRecord, sfnt({{"OS/2", os2(true, true)}})};
  for (const Bytes& bytes : cases)
    EXPECT_TRUE(faces(bytes).empty()) << bytes.size();
}

TEST(QvFontFileIndexTest, IndexFindsFilesAndFacesWithoutLetterCase)
{
  TempFolder folder;
  auto write = [&](const char* name, const Bytes& bytes) {
    return QvString::fromUtf8(folder.write(name, std::string(bytes.begin(), bytes.end())));
  };
  const QvString regular = write("Sub/TestSans.TTF", font(u"Test Sans", false, false));
  const QvString bold = write("Sub/Deeper/TestSansBd.ttf", font(u"Test Sans", true, false));
  const QvString italicOnly = write("TestSerif-Italic.otf", font(u"Test Serif", false, true));
  write("notes.ttf", Bytes(40, 7));
  QvFontFileIndex index({folder.path(), folder.file("missing")});

  EXPECT_EQ(index.findFile(QvString(u"testsansbd.TTF")), bold);
  EXPECT_TRUE(index.findFile(QvString(u"other.ttf")).isEmpty());
  const struct
  {
    const char16_t* family;
    bool bold;
    bool italic;
    QvString found;
  } cases[] = {
      {u"test sans", true, false, bold},         {u"TEST SANS", false, false, regular},
      {u"Test Sans", true, true, regular},       {u"Test Serif", false, false, italicOnly},
      {u"Test", false, false, QvString()},
  };
  for (const auto& c : cases)
    EXPECT_EQ(index.findFace(QvString(c.family), c.bold, c.italic), c.found) << QvString(c.family).toUtf8();
}

}
