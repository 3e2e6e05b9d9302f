#include "DbTestSupport.h"
#include "database/core/QvCmColor.h"
#include "database/filers/QvDbDwgCopyFiler.h"

namespace {

QvCmColor indexed(std::int16_t index)
{
  QvCmColor color;
  color.setColorIndex(index);
  return color;
}

TEST(QvCmColorTest, MethodsIndexesAndWords)
{
  const QvCmColor byLayer;
  EXPECT_EQ(byLayer.colorWord(), 0xC0000000u);
  EXPECT_EQ(byLayer.colorIndex(), 256);
  EXPECT_EQ(byLayer.displayName(), QvString(u"BYLAYER"));
  EXPECT_EQ(indexed(0).colorWord(), 0xC1000000u);
  EXPECT_EQ(indexed(256).colorWord(), 0xC0000000u);
  EXPECT_EQ(indexed(7).colorWord(), 0xC3000007u);
  EXPECT_EQ(errorCodeOf([] { indexed(258); }), eInvalidInput);

  QvCmColor foreground;
  foreground.setColorMethod(kColorForeground);
  EXPECT_EQ(foreground.colorWord(), 0xC3000007u);
  EXPECT_TRUE(foreground.isForeground());
  EXPECT_EQ(foreground.displayName(), QvString(u"white"));

  QvCmColor rgb;
  rgb.setRGB(255, 128, 0);
  EXPECT_EQ(rgb.colorWord(), 0xC2FF8000u);
  EXPECT_EQ(rgb.displayName(), QvString(u"255,128,0"));
  rgb.setGreen(1);
  EXPECT_EQ(rgb.colorWord(), 0xC2FF0100u);
  EXPECT_EQ(indexed(1).red(), 255);
  EXPECT_EQ(byLayer.red(), 0);
  EXPECT_EQ(errorCodeOf([] { indexed(5).setRed(1); }), eNotApplicable);
  // A word from a file may hold an index past the 256-entry table.
  EXPECT_EQ(QvCmColor::fromWord(0xC300012Cu).green(), 0);
}

TEST(QvCmColorTest, NamesAndTheirText)
{
  QvCmColor color;
  EXPECT_FALSE(color.setNames(QvString(), u"Book"));
  EXPECT_TRUE(color.bookName().isEmpty());
  color.setNames(u"Sky", QvString());
  EXPECT_EQ(color.namesText(), QvString(u"UNNAMED$Sky"));
  QvCmColor parsed;
  EXPECT_TRUE(parsed.setNamesFromText(u"UNNAMED$Sky"));
  EXPECT_EQ(parsed.colorName(), QvString(u"Sky"));
  EXPECT_TRUE(parsed.bookName().isEmpty());
  EXPECT_FALSE(parsed.setNamesFromText(u"NoDollar"));
  EXPECT_EQ(parsed.colorName(), QvString(u"Sky"));

  QvCmColor other = parsed;
  other.setNames(u"sky", QvString());
  EXPECT_NE(other, parsed);
}

class CmColorFilingTest : public DatabaseTest
{
};

TEST_F(CmColorFilingTest, DwgFormByVersion)
{
  QvCmColor named;
  named.setRGB(10, 20, 30);
  named.setNames(u"Sea", u"Book");
  for (int version : {kDwgR2000, kDwgR2004}) {
    QvDbDwgCopyFiler filer;
    filer.setDwgVersion(version, 0);
    named.writeDwgColor(&filer);
    filer.rewind();
    QvCmColor read;
    read.readDwgColor(&filer);
    if (version == kDwgR2004) {
      EXPECT_EQ(read, named);
    }
    else {
      EXPECT_TRUE(read.isByACI());
      EXPECT_EQ(read.colorIndex(), named.colorIndex());
      EXPECT_TRUE(read.colorName().isEmpty());
    }
  }
  // An index outside 0 to 257 in a file is ByLayer.
  QvDbDwgCopyFiler damaged;
  damaged.setDwgVersion(kDwgR2000, 0);
  damaged.writeInt16(300);
  damaged.rewind();
  QvCmColor read = indexed(3);
  read.readDwgColor(&damaged);
  EXPECT_TRUE(read.isByLayer());
}

}
