#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/host/FileStreamBase.h"
#include "database/tables/QvDbSymbolTable.h"
#include "DwfTestSupport.h"
#include "QvTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Packages as the test writes them: their plot sheets become layouts, selected by the
// layout number; files of other kinds are told apart by their first bytes.

namespace {

// A stream of one polyline, so each sheet's block shows what reached it.
std::string onePolyline(std::int32_t x)
{
  return W2dStream(true).polyline({{x, 0}, {x + 100, 50}}).bytes();
}

class DwfPackageImportTest : public DwfImportTest
{
protected:
  std::vector<std::string> createdLayouts() const
  {
    std::vector<std::string> names;
    for (const QvString& name : dynamic_cast<DwfImporter&>(*m_importer).layoutNames)
      names.push_back(name.toUtf8());
    return names;
  }
  std::string writePackage(const std::vector<SheetFixture>& sheets, const std::string& name = "sheets.dwf")
  {
    const std::string path = m_folder.file(name);
    writeZip(path, packageEntries(sheets));
    return path;
  }
  // Plan (by its property), Plan again (named after its section), and a sheet without
  // the property, each with its paper.
  std::vector<SheetFixture> threeSheets() const
  {
    return {
        {"First",
         "com.example.dwf.ePlot",
         "Plan",
         "",
         "units=\"mm\" width=\"420\" height=\"297\" color=\"0 0 128\"",
         {onePolyline(0)}},
        {"Second",
         "com.example.dwf.ePlot",
         "Plan",
         "Drawing",
         "units=\"in\" width=\"11\" height=\"8.5\" color=\"255 255 255\"",
         {onePolyline(1000)}},
        {"Model", "com.example.dwf.eModel", "", "", "", {}},
        {"Third", "com.example.dwf.ePlot", "", "", "", {onePolyline(2000)}},
    };
  }
};

TEST_F(DwfPackageImportTest, EachPlotSheetBecomesALayoutWithItsPaper)
{
  ASSERT_EQ(importFile(writePackage(threeSheets())), 0);
  // Layout1 and Layout2 are the new drawing's own: the sheet without a name takes the
  // first free number.
  EXPECT_EQ(createdLayouts(), (std::vector<std::string>{"Plan", "Second", "Layout3"}));
  struct Expected
  {
    const char* layout;
    double width;
    double height;
    std::int32_t firstX;
  };
  // A metric drawing: paper in inches becomes millimetres; no paper gives the defaults.
  const Expected sheets[] = {
      {"Plan", 420.0, 297.0, 0}, {"Second", 279.4, 215.9, 1000}, {"Layout3", 215.9, 279.4, 2000}};
  for (const Expected& sheet : sheets) {
    SCOPED_TRACE(sheet.layout);
    const auto entities = entitiesOf(sheet.layout);
    EXPECT_EQ(entities.size(), 1u);
    const QvSmartPtr<QvDbDictionary> layouts(m_database->layoutDictionaryId().openObjectOrThrow(kForRead));
    const QvSmartPtr<QvDbLayout> layout(layouts->getAt(QvString::fromUtf8(sheet.layout)).openObjectOrThrow(kForRead));
    EXPECT_NEAR(layout->limitsMax().x, sheet.width, 1e-3);
    EXPECT_NEAR(layout->limitsMax().y, sheet.height, 1e-3);
    EXPECT_EQ(layout->getPlotCfgName().toUtf8(), "DWF6 ePlot.pc3");
  }
  // The last sheet's paper colour.
  const QvRxObjectPtr value = m_importer->properties()->itemByName(u"Background");
  const auto* background = dynamic_cast<const QvVariant*>(value.get());
  ASSERT_TRUE(background);
  EXPECT_EQ(background->readInt32(), 0xFFFFFF);
}

TEST_F(DwfPackageImportTest, TheLayoutNumberSelectsOnePlotSheet)
{
  const std::string path = writePackage(threeSheets());
  ASSERT_EQ(importFile(path, 1), 0);
  EXPECT_EQ(createdLayouts(), (std::vector<std::string>{"Plan"}));
  EXPECT_EQ(entitiesOf("Plan").size(), 1u);

  startAgain();
  EXPECT_EQ(importFile(path, 7), 0);
  EXPECT_TRUE(createdLayouts().empty());
}

TEST_F(DwfPackageImportTest, EveryStreamOfASheetGoesIntoItsBlock)
{
  ASSERT_EQ(
      importFile(writePackage(
          {{"Sheet", "com.example.dwf.ePlot", "Sheet", "", "", {onePolyline(0), onePolyline(500), onePolyline(900)}}})),
      0);
  EXPECT_EQ(entitiesOf("Sheet").size(), 3u);
}

TEST_F(DwfPackageImportTest, ASecondImportStartsWithTheFirstOnesNames)
{
  const std::string stream =
      W2dStream(false).extended("Layer 3 \"Walls\"").extended("LinePattern Dashed").polyline({{0, 0}, {9, 9}}).bytes();
  const std::string path = writePackage({{"A", "com.example.dwf.ePlot", "Plan", "", "", {stream}}});
  ASSERT_EQ(importFile(path), 0);
  ASSERT_EQ(importFile(path), 0);
  // The name is taken by the first import: the second sheet gets its section's name.
  EXPECT_EQ(createdLayouts(), (std::vector<std::string>{"Plan", "A"}));
  const auto entities = entitiesOf("A");
  ASSERT_EQ(entities.size(), 1u);
  const QvSmartPtr<QvDbSymbolTableRecord> layer(entities[0]->getLayerId().openObjectOrThrow(kForRead));
  EXPECT_EQ(layer->getName().toUtf8(), "Walls");
  const QvSmartPtr<QvDbSymbolTableRecord> linetype(entities[0]->getLinetypeId().openObjectOrThrow(kForRead));
  EXPECT_EQ(linetype->getName().toUtf8(), "Dashed");
}

TEST_F(DwfPackageImportTest, AnEncryptedStreamOpensWithItsPasswordOnly)
{
  const std::string path = m_folder.file("locked.dwf");
  writeZip(path, packageEntries({{"A", "com.example.dwf.ePlot", "Locked", "", "", {onePolyline(0)}}}, "secret"));
  EXPECT_EQ(errorCodeOf([&] { importFile(path); }), ePasswordRequired);
  EXPECT_EQ(errorCodeOf([&] { importFile(path, -1, true, "wrong"); }), ePasswordRequired);

  startAgain();
  ASSERT_EQ(importFile(path, -1, true, "secret"), 0);
  EXPECT_EQ(entitiesOf("Locked").size(), 1u);
}

TEST_F(DwfPackageImportTest, FilesAreToldApartByTheirFirstBytes)
{
  const std::string bareZip = m_folder.file("bare.dwf");
  writeZip(bareZip, packageEntries({{"A", "com.example.dwf.ePlot", "", "", "", {onePolyline(0)}}}), "");
  struct Case
  {
    const char* what;
    std::string path;
    int result;
  };
  const Case cases[] = {
      {"a zip without the header", bareZip, 3},
      {"an old raw W2D stream", m_folder.write("old.w2d", W2dStream(true, "(W2D V05.00)").bytes()), 3},
      {"a text file", m_folder.write("text.dwf", "Just some words of text\n"), 3},
      {"malformed version digits", m_folder.write("digits.dwf", "(DWF V0x.00)"), 3},
      {"a single-stream file",
       m_folder.write("single.dwf", W2dStream(true, "(DWF V00.55)").polyline({{0, 0}, {5, 5}}).bytes()), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(importFile(c.path), c.result);
  }
  // Only the single-stream file drew, into model space.
  EXPECT_EQ(modelEntities().size(), 1u);

  EXPECT_EQ(errorCodeOf([&] { importFile(m_folder.write("short.dwf", "(DWF V06.00")); }), eEndOfFile);
  EXPECT_EQ(errorCodeOf([&] { importFile(m_folder.file("missing.dwf")); }), eFileInternalError);
  EXPECT_EQ(importFile(""), 3);
  m_database = nullptr;
  EXPECT_EQ(importFile(""), 4);
}

// A drawing read partly, still in its file, is read whole and its loader let go before
// the import adds to it.
TEST_F(DwfPackageImportTest, ADrawingStillInItsFileIsReadWholeFirst)
{
  m_database = m_services.hostServices().readFile(QvString::fromUtf8(sampleFile("example_2000.dwg").string()),
                                                  kShareDenyWrite, true, QvString());
  ASSERT_TRUE(m_database && m_database->databaseImpl()->filerController());
  const std::string single =
      m_folder.write("single.dwf", W2dStream(true, "(DWF V00.55)").polyline({{0, 0}, {5, 5}}).bytes());
  EXPECT_EQ(importFile(single), 0);
  EXPECT_FALSE(m_database->databaseImpl()->filerController());
}

} // namespace
