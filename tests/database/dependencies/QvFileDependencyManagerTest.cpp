#include "database/dependencies/FileDependencyLink.h"
#include "database/dependencies/QvFileDependencyManager.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/DrawingTestSupport.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/host/FileStreamBase.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"
#include "database/tables/QvDbTextStyleTable.h"
#include "objects/images/QvDbRasterImageDef.h"
#include "QvTestSupport.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr const char16_t* kImage = u"Acad:Image";

class FileDependencyTest : public DrawingTest
{
protected:
  // The uses of the entry, 0 when it is absent.
  static std::int32_t usesOf(QvFileDependencyManager* list, const char16_t* fileName)
  {
    QvSmartPtr<QvFileDependencyInfo> entry;
    return list->findEntry(kImage, fileName, entry, true) == eOk ? entry->useCount : 0;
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
  ASSERT_EQ(list->findEntry(kImage, u"a.png", entry, true), eOk);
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

// A block record that hands its identity to another takes its referenced drawing off
// the list, as an erase does.
TEST_F(FileDependencyTest, ABlockHandingOverItsIdentityLeavesTheList)
{
  const QvSmartPtr<QvDbDatabase> drawing = newDrawing();
  QvFileDependencyManager* list = fileDependencies(drawing.get());
  const auto uses = [&] {
    QvSmartPtr<QvFileDependencyInfo> entry;
    return list->findEntry(u"Acad:XRef", u"ref.dwg", entry, true) == eOk ? entry->useCount : 0;
  };
  const QvSmartPtr<QvDbBlockTableRecord> block = QvDbBlockTableRecord::makeThroughClass();
  block->setName(u"REF");
  QvSmartPtr<QvDbSymbolTable>(drawing->blockTableId().openObjectOrThrow(kForWrite))->add(block.get());
  block->setXrefPathName(u"ref.dwg");
  EXPECT_EQ(uses(), 1);
  const QvSmartPtr<QvDbBlockTableRecord> successor = QvDbBlockTableRecord::makeThroughClass();
  block->handOverIdentityTo(successor.get(), false, false);
  EXPECT_EQ(uses(), 0);
}

namespace {

// An R12 DXF drawing whose one block is an external reference to the path.
std::string drawingReferencing(const char* path)
{
  return std::string("0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n0\nSECTION\n2\nBLOCKS\n") +
         "0\nBLOCK\n8\n0\n2\nREF\n70\n4\n10\n0\n20\n0\n30\n0\n3\nREF\n1\n" + path +
         "\n0\nENDBLK\n8\n0\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nENDSEC\n0\nEOF\n";
}

// The indexes a walk gives, up to a bound that a walk without end would reach.
std::vector<std::uint32_t> walk(QvFileDependencyManager* list, const QvString& feature, bool nested)
{
  std::vector<std::uint32_t> indexes;
  list->startIteration(feature, false, false, nested);
  for (std::uint32_t index = list->nextEntryIndex(); index != 0 && indexes.size() < 100; index = list->nextEntryIndex())
    indexes.push_back(index);
  return indexes;
}

} // namespace

TEST_F(FileDependencyTest, IndexesLookupsAndWalks)
{
  TempFolder folder;
  const QvString plan = QvString::fromUtf8(folder.write("plan.png", "png"));
  const QvString font = QvString::fromUtf8(folder.write("romans.shx", "shx"));
  const QvSmartPtr<QvDbDatabase> drawing = newDrawing();
  QvFileDependencyManager* list = fileDependencies(drawing.get());
  QvSmartPtr<QvFileDependencyInfo> entry;
  EXPECT_EQ(list->entryAt(0, entry, true), eInvalidIndex);
  // The new drawing's own fonts come first.
  const std::uint32_t first = std::uint32_t(list->addEntry(kImage, plan, false, false));
  EXPECT_EQ(list->addEntry(u"Acad:Text", font, true, false), first + 1);
  EXPECT_EQ(list->addEntry(kImage, u"gone.png", false, false), first + 2);
  EXPECT_EQ(list->entryAt(first + 3, entry, true), eInvalidIndex);
  // Indexes above 65536 name the slot less 65536.
  ASSERT_EQ(list->entryAt(65536 + first, entry, true), eOk);
  EXPECT_EQ(entry->fileName, plan);
  EXPECT_EQ(list->featureNames(), (std::vector<QvString>{u"Acad:Image", u"Acad:Text"}));

  // A lookup with refresh finds the file and takes its size; a missing file drops its entry.
  ASSERT_EQ(list->findEntry(kImage, plan, entry, false), eOk);
  EXPECT_EQ(entry->foundPath, plan);
  EXPECT_EQ(entry->fileSize, 3);
  EXPECT_TRUE(entry->changed);
  EXPECT_EQ(list->refreshEntry(kImage, plan), eOk);
  EXPECT_FALSE(entry->changed);
  EXPECT_EQ(list->findEntry(kImage, u"gone.png", entry, true), eOk);
  EXPECT_EQ(list->findEntry(kImage, u"gone.png", entry, false), eKeyNotFound);
  EXPECT_FALSE(entry);
  EXPECT_EQ(list->releaseEntry(kImage, u"gone.png", false), eKeyNotFound);
  EXPECT_EQ(list->refreshEntryAt(first + 2), eInvalidIndex);

  // Walks in index order, by feature (letter case counts), and those affecting graphics.
  EXPECT_EQ(walk(list, kImage, false), (std::vector<std::uint32_t>{first}));
  EXPECT_EQ(walk(list, u"acad:image", false), (std::vector<std::uint32_t>{}));
  list->startIteration(u"", false, true, false);
  EXPECT_EQ(list->nextEntryIndex(), first + 1);
  EXPECT_EQ(list->nextEntryIndex(), 0u);
  const std::vector<std::uint32_t> all = walk(list, u"", false);
  EXPECT_EQ(std::vector<std::uint32_t>(all.end() - 2, all.end()), (std::vector<std::uint32_t>{first, first + 1}));
  EXPECT_EQ(list->entryCount(), std::int32_t(all.size()));

  // A forced release empties the slot whatever the count; the key keeps its index.
  list->addEntry(kImage, plan, false, false);
  EXPECT_EQ(list->releaseEntryAt(first, true), eOk);
  EXPECT_EQ(list->entryAt(first, entry, true), eInvalidIndex);
  EXPECT_EQ(list->addEntry(kImage, plan, false, false), first);
}

// Two drawings that reference each other: the nested walk enters each once, ends, and
// lists each drawing once.
TEST_F(FileDependencyTest, ANestedWalkOverDrawingsInARingEnds)
{
  TempFolder folder;
  const std::string a = folder.write("a.dxf", drawingReferencing("b.dxf"));
  folder.write("b.dxf", drawingReferencing("a.dxf"));
  const QvSmartPtr<QvDbDatabase> drawing = m_host->readFile(QvString::fromUtf8(a), kShareDenyNone, false, QvString());
  QvFileDependencyManager* list = fileDependencies(drawing.get());
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    std::vector<std::string> files;
    for (const std::uint32_t index : walk(list, u"Acad:XRef", true)) {
      QvSmartPtr<QvFileDependencyInfo> entry;
      ASSERT_EQ(list->entryAt(index, entry, true), eOk);
      files.push_back(std::filesystem::path(entry->foundPath.toUtf8()).filename().string());
    }
    EXPECT_EQ(files, (std::vector<std::string>{"b.dxf", "a.dxf"}));
  }
  list->dropNestedEntries();
  EXPECT_EQ(walk(list, u"", false).size(), 1u);
}

// A referenced drawing's entry keeps the drawing's identity texts; a refresh that finds
// them and the file as they were leaves the entry unchanged.
TEST_F(FileDependencyTest, ReferencedDrawingsKeepTheirIdentity)
{
  TempFolder folder;
  const QvString reference = QvString::fromUtf8(folder.file("ref.dwg"));
  std::filesystem::copy_file(sampleFile("sample_2000.dwg"), reference.toUtf8());
  const QvString fingerprint = m_host->readFile(reference, kShareDenyNone, false, QvString())->currentFINGERPRINTGUID();
  ASSERT_FALSE(fingerprint.isEmpty());
  const QvString dxf = QvString::fromUtf8(folder.write("b.dxf", drawingReferencing("a.dxf")));

  const QvSmartPtr<QvDbDatabase> drawing = newDrawing();
  QvFileDependencyManager* list = fileDependencies(drawing.get());
  const auto xref = std::uint32_t(list->addEntry(u"Acad:XRef", reference, true, false));
  const auto plain = std::uint32_t(list->addEntry(u"Acad:XRef", dxf, true, false));
  QvSmartPtr<QvFileDependencyInfo> entry;
  ASSERT_EQ(list->entryAt(xref, entry, false), eOk);
  EXPECT_EQ(entry->fingerprint, fingerprint);
  EXPECT_FALSE(entry->versionStamp.isEmpty());
  EXPECT_EQ(list->refreshEntryAt(xref), eOk);
  ASSERT_EQ(list->entryAt(xref, entry, false), eOk);
  EXPECT_FALSE(entry->changed);
  // A DXF drawing carries no identity the list takes.
  ASSERT_EQ(list->entryAt(plain, entry, false), eOk);
  EXPECT_TRUE(entry->fingerprint.isEmpty());
}

TEST_F(FileDependencyTest, FontAndPathNames)
{
  const struct
  {
    const char16_t* name;
    const char16_t* withExtension;
  } fonts[] = {{u"txt", u"txt.shx"}, {u"txt.shx", u"txt.shx"}, {u"", u""}, {u"romans.sh", u"romans.sh.shx"},
               {u"abc", u"abc.shx"}};
  for (const auto& font : fonts)
    EXPECT_EQ(withShxExtension(font.name), QvString(font.withExtension)) << QvString(font.name).toUtf8();

  const struct
  {
    const char16_t* path;
    bool collapsed;
    const char16_t* result;
  } paths[] = {{u"a\\b\\..\\c", true, u"a\\c"},
               {u"x\\..\\y", false, u"x\\..\\y"},
               {u"C:\\draw\\.\\proj\\..\\img\\p.png", true, u"C:\\draw\\img\\p.png"},
               {u"a\\b\\c\\..\\..\\d", true, u"a\\d"}};
  for (const auto& path : paths) {
    QvString text = path.path;
    EXPECT_EQ(collapseDotSegments(text), path.collapsed) << QvString(path.path).toUtf8();
    EXPECT_EQ(text, QvString(path.result)) << QvString(path.path).toUtf8();
  }
  // Relative folders, compared with case; none between folders of different roots.
  const struct
  {
    const char16_t* from;
    const char16_t* to;
    const char16_t* relative;
  } folders[] = {{u"C:\\draw\\proj\\", u"C:\\draw\\img\\", u"..\\img\\"},
                 {u"C:\\x\\", u"C:\\x\\", u".\\"},
                 {u"C:\\x\\", u"C:\\x\\y\\", u".\\y\\"},
                 {u"C:\\x\\y\\", u"C:\\x\\", u"..\\"},
                 {u"C:\\X\\", u"C:\\x\\", u"..\\x\\"},
                 {u"C:\\a\\", u"D:\\a\\", nullptr},
                 {u"", u"C:\\a\\", nullptr}};
  for (const auto& folder : folders) {
    QvString relative;
    SCOPED_TRACE(QvString(folder.from).toUtf8() + " to " + QvString(folder.to).toUtf8());
    ASSERT_EQ(relativeFolderPath(folder.from, folder.to, relative), folder.relative != nullptr);
    if (folder.relative)
      EXPECT_EQ(relative, QvString(folder.relative));
  }
}

// A drawing read from a file lists each image file its definitions name and each font
// file its text styles name; an erased definition gives its file back until unerased.
TEST_F(FileDependencyTest, SampleDrawingsListTheirImagesAndFonts)
{
  for (const char* sample : {"2000/Leader.dwg", "2000/Leader.dxf"}) {
    SCOPED_TRACE(sample);
    const QvSmartPtr<QvDbDatabase> drawing =
        m_host->readFile(QvString::fromUtf8(sampleFile(sample).string()), kShareDenyNone, false, QvString());
    QvFileDependencyManager* list = fileDependencies(drawing.get());
    const auto uses = [list](const char16_t* feature, const QvString& file) {
      QvSmartPtr<QvFileDependencyInfo> entry;
      return list->findEntry(feature, file, entry, true) == eOk ? entry->useCount : 0;
    };

    std::vector<QvDbObjectId> definitions;
    {
      const QvSmartPtr<QvDbDictionary> named(drawing->namedObjectsDictionaryId().openObjectOrThrow(kForRead));
      const QvSmartPtr<QvDbDictionary> images(named->getAt(u"ACAD_IMAGE_DICT").openObjectOrThrow(kForRead));
      for (QvSmartPtr<QvDbDictionaryIterator> at = images->makeIterator(); !at->done(); at->next())
        definitions.push_back(at->objectId());
    }
    ASSERT_EQ(definitions.size(), 1u);
    QvString image;
    {
      const QvSmartPtr<QvDbRasterImageDef> definition(definitions[0].openObjectOrThrow(kForRead));
      image = definition->sourceFileName();
    }
    EXPECT_EQ(uses(u"Acad:Image", image), 1);

    std::map<std::string, int> fonts;
    const QvSmartPtr<QvDbSymbolTable> styles(drawing->textStyleTableId().openObjectOrThrow(kForRead));
    for (QvSmartPtr<QvDbSymbolTableIterator> at = styles->makeIterator(); !at->done(); at->step()) {
      const QvSmartPtr<QvDbTextStyleTableRecord> style(at->getRecord(kForRead));
      ++fonts[withShxExtension(style->fontFileName()).toUtf8()];
    }
    EXPECT_EQ(fonts, (std::map<std::string, int>{{"Arial.ttf", 2}, {"ltypeshp.shx", 1}}));
    for (const auto& [font, styleCount] : fonts)
      EXPECT_EQ(uses(u"Acad:Text", QvString::fromUtf8(font)), styleCount) << font;

    // With an undo recorder an erased definition stays in the drawing.
    drawing->databaseImpl()->undoFilerToRecord();
    {
      const QvSmartPtr<QvDbObject> definition = definitions[0].openObjectOrThrow(kForWrite);
      definition->setErased(true);
      EXPECT_EQ(uses(u"Acad:Image", image), 0);
      definition->setErased(false);
      EXPECT_EQ(uses(u"Acad:Image", image), 1);
    }
  }
}
