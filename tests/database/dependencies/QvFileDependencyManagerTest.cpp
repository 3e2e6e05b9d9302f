#include "database/dependencies/FileDependencyLink.h"
#include "database/dependencies/QvFileDependencyManager.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/DrawingTestSupport.h"

#include <gtest/gtest.h>

namespace {

constexpr const char16_t* kImage = u"Acad:Image";

class FileDependencyTest : public DrawingTest
{
protected:
  // The uses of the entry, 0 when it is absent.
  static std::int32_t usesOf(QvFileDependencyManager* list, const char16_t* fileName)
  {
    QvSmartPtr<QvFileDependencyInfo> entry;
    return list->findEntry(kImage, fileName, entry) == eOk ? entry->useCount : 0;
  }
};

}

TEST_F(FileDependencyTest, EntriesAreCountedByUseAndKeepTheirIndex)
{
  const QvSmartPtr<QvFileDependencyManager> list = QvRxObjectImpl<QvFileDependencyManager>::createObject();
  EXPECT_EQ(list->entryCount(), 0);
  EXPECT_EQ(list->addEntry(kImage, u"a.png", false, false), 1);
  EXPECT_EQ(list->addEntry(kImage, u"b.png", false, false), 2);
  // The key is case-sensitive.
  EXPECT_EQ(list->addEntry(kImage, u"A.png", false, false), 3);
  EXPECT_EQ(list->addEntry(kImage, u"a.png", false, false), 1);
  EXPECT_EQ(list->addEntry(kImage, u"a.png", false, true), 1);
  EXPECT_EQ(usesOf(list.get(), u"a.png"), 2);
  EXPECT_EQ(list->entryCount(), 3);

  EXPECT_EQ(list->releaseEntry(kImage, u"a.png", false), eOk);
  EXPECT_EQ(usesOf(list.get(), u"a.png"), 1);
  EXPECT_EQ(list->releaseEntry(kImage, u"a.png", false), eOk);
  EXPECT_EQ(usesOf(list.get(), u"a.png"), 0);
  EXPECT_EQ(list->releaseEntry(kImage, u"a.png", false), eKeyNotFound);
  // A released key comes back under its old index, new and changed.
  EXPECT_EQ(list->addEntry(kImage, u"a.png", true, false), 1);
  QvSmartPtr<QvFileDependencyInfo> entry;
  ASSERT_EQ(list->findEntry(kImage, u"a.png", entry), eOk);
  EXPECT_EQ(entry->useCount, 1);
  EXPECT_TRUE(entry->changed);
  EXPECT_TRUE(entry->affectsGraphics);
  EXPECT_EQ(entry->index, 1u);
  list->addEntry(kImage, u"b.png", false, false);
  EXPECT_EQ(list->releaseEntry(kImage, u"b.png", true), eOk);
  EXPECT_EQ(usesOf(list.get(), u"b.png"), 0);
  EXPECT_EQ(list->releaseEntry(u"Acad:Text", u"a.png", false), eKeyNotFound);
  EXPECT_EQ(list->entryCount(), 2);
}

TEST_F(FileDependencyTest, ALinkCountsItsNameOnceWhileItsObjectLives)
{
  const QvSmartPtr<QvDbDatabase> drawing = newDrawing();
  QvFileDependencyManager* list = fileDependencies(drawing.get());
  EXPECT_EQ(fileDependencies(drawing.get()), list);

  FileDependencyLink link(kImage);
  link.changeFileName(u"", drawing.get(), true);
  EXPECT_EQ(list->entryCount(), 0);
  link.changeFileName(u"a.png", drawing.get(), true);
  EXPECT_EQ(usesOf(list, u"a.png"), 1);
  link.registerOnce(drawing.get());
  EXPECT_EQ(usesOf(list, u"a.png"), 1);
  // Renamed, the use moves; the same name again keeps one use.
  link.changeFileName(u"b.png", drawing.get(), true);
  EXPECT_EQ(usesOf(list, u"a.png"), 0);
  EXPECT_EQ(usesOf(list, u"b.png"), 1);
  link.changeFileName(u"b.png", drawing.get(), true);
  EXPECT_EQ(usesOf(list, u"b.png"), 1);
  // Erased and unerased, twice over, the use goes and comes back once.
  for (const bool erased : {true, true, false, false})
    link.followEraseState(erased, drawing.get());
  EXPECT_EQ(usesOf(list, u"b.png"), 1);

  // A name taken without the list (a copy) is counted at the first registration only,
  // and its rename gives back no use it never took.
  FileDependencyLink copy(kImage);
  copy.changeFileName(u"b.png", drawing.get(), false);
  EXPECT_EQ(usesOf(list, u"b.png"), 1);
  copy.followEraseState(true, drawing.get());
  EXPECT_EQ(usesOf(list, u"b.png"), 1);
  copy.registerOnce(drawing.get());
  copy.registerOnce(drawing.get());
  EXPECT_EQ(usesOf(list, u"b.png"), 2);
  FileDependencyLink renamed(kImage);
  renamed.changeFileName(u"b.png", drawing.get(), false);
  renamed.changeFileName(u"c.png", drawing.get(), true);
  EXPECT_EQ(usesOf(list, u"b.png"), 2);
  EXPECT_EQ(usesOf(list, u"c.png"), 1);
}
