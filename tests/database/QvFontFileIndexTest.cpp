#include "database/host/QvFontFileIndex.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

namespace {

TEST(QvFontFileIndexTest, IndexFindsFilesBelowItsFoldersWithoutLetterCase)
{
  TempFolder folder;
  const QvString shallow = QvString::fromUtf8(folder.write("TestSans.TTF", "font"));
  const QvString deep = QvString::fromUtf8(folder.write("Sub/Deeper/rowmans.jhf", "strokes"));
  QvFontFileIndex index({folder.path(), folder.file("missing")});

  const struct
  {
    const char16_t* name;
    QvString found;
  } cases[] = {
      {u"testsans.ttf", shallow},
      {u"ROWMANS.JHF", deep},
      {u"other.ttf", QvString()},
      {u"Sub", QvString()},
  };
  for (const auto& c : cases)
    EXPECT_EQ(index.findFile(QvString(c.name)), c.found) << QvString(c.name).toUtf8();
}

}
