#include "database/host/QvDbHostAppServices.h"
#include "graphics/QvGraphicsInterfaceClasses.h"

#include "database/core/QvDbPagingList.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/host/FileStreamBase.h"
#include "database/ids/QvDbObjectId.h"
#include "database/text/QvFontMapper.h"
#include "platform/win32/WinFileTypes.h"
#include "runtime/QvError.h"
#include "runtime/QvMessageTable.h"
#include "runtime/QvRuntime.h"
#include "services/QvHostSystemServices.h"
#include "ScopedEnvironment.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

using Services = QvStaticRxObject<QvDbHostAppServices>;

TEST(QvDbHostAppServicesTest, SettingsStartAtTheirDefaults)
{
  const Services services;
  EXPECT_TRUE(services.getATTREQ());
  EXPECT_FALSE(services.getATTDIA());
  EXPECT_FALSE(services.getBLIPMODE());
  EXPECT_TRUE(services.getDELOBJ());
  EXPECT_TRUE(services.getFILEDIA());
  EXPECT_EQ(services.getCOORDS(), 1);
  EXPECT_EQ(services.getDRAGMODE(), 2);
  EXPECT_EQ(services.getOSMODE(), 37);
  EXPECT_TRUE(services.getPICKFIRST());
  EXPECT_EQ(services.getPICKBOX(), 3);
  EXPECT_EQ(services.getPICKSTYLE(), 1);
  EXPECT_EQ(services.getLWDISPSCALE(), 0.55);
  EXPECT_EQ(services.getLWDEFAULT(), 25);
  EXPECT_EQ(services.getFONTALT(), QvString(u"simplex.shx"));
  EXPECT_EQ(services.getPLINETYPE(), 2);
  EXPECT_TRUE(services.getSAVEROUNDTRIP());
  EXPECT_EQ(services.getPROXYSHOW(), 1);
  EXPECT_TRUE(services.getTEXTFILL());
  EXPECT_EQ(services.getPREVIEW_WIDTH(), 256);
  EXPECT_EQ(services.getPREVIEW_HEIGHT(), 256);
  EXPECT_EQ(services.getGRIPHOVER(), 3);
  EXPECT_EQ(services.getGRIPOBJLIMIT(), 100);
  EXPECT_EQ(services.getGRIPTIPS(), 1);
  EXPECT_EQ(services.getHPASSOC(), 1);
  EXPECT_TRUE(services.getLOCALROOTPREFIX().isEmpty());
  EXPECT_EQ(services.getLOGFILEMODE(), 0);
  EXPECT_EQ(services.getMAXHATCHDENSITY(), 1000000);
  EXPECT_EQ(services.getFIELDDISPLAY(), 1);
  EXPECT_EQ(services.getR12SaveDeviation(), 0.0);
  EXPECT_EQ(services.getR12SaveAccuracy(), 8);
  EXPECT_EQ(services.getUCSVIEW(), 1);

  EXPECT_TRUE(services.saveRoundTrip());
  EXPECT_EQ(services.hatchLineLimit(), 1000000u);
  EXPECT_EQ(services.defaultFontName(), QvString(u"simplex.shx"));
  EXPECT_FALSE(services.wantsCrcCheck());
  EXPECT_TRUE(services.pageController().isNull());
}

TEST(QvDbHostAppServicesTest, SettersStoreWithoutChecksAndAliasesFollow)
{
  Services services;
  services.setPICKBOX(-5);
  services.setMAXHATCHDENSITY(-1);
  services.setExplodeDeviation(0.25);
  services.setSAVEROUNDTRIP(false);
  services.setFONTALT(QvString());
  EXPECT_EQ(services.getPICKBOX(), -5);
  EXPECT_EQ(services.hatchLineLimit(), 0u);
  EXPECT_EQ(services.getR12SaveDeviation(), 0.25);
  EXPECT_FALSE(services.keepRoundTripData());
  EXPECT_TRUE(services.defaultFontName().isEmpty());
}

TEST(QvDbHostAppServicesTest, ReplacementFontsSkipTrueTypeImagesAndGdt)
{
  const Services services;
  const struct
  {
    const char16_t* name;
    int hint;
    const char16_t* replacement;
  } cases[] = {
      {u"txt", kFindFontFile, u"rowmans.jhf"},     {u"GDT", kFindFontFile, u""},
      {u"Gdt.Shx", kFindFontFile, u""},            {u"gdt", kFindShapeFile, u"rowmans.jhf"},
      {u"arial.ttf", kFindTrueTypeFile, u""},      {u"logo.png", kFindImageFile, u""},
      {u"hatch.pat", kFindPatternFile, u"rowmans.jhf"},
      {u"C:\\fonts\\ROMAND.SHX", kFindFontFile, u"rowmand.jhf"},
      {u"romant.shx", kFindFontFile, u"rowmant.jhf"},
      {u"GOST 2.303-68.shx", kFindFontFile, u"rowmans.jhf"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(services.replacementFontName(QvString(c.name), c.hint), QvString(c.replacement))
        << QvString(c.name).toUtf8();
  EXPECT_TRUE(services.fallbackFontName(QvString(u"txt"), kFindFontFile).isEmpty());
}

// Services whose host names a font map.
class MappingServices : public QvDbHostAppServices
{
public:
  QvString fontMapFileName() const override { return mapFile; }
  QvHostSystemServices* systemServices() const override { return &system; }

  QvString mapFile;
  mutable QvStaticRxObject<QvHostSystemServices> system;
};

TEST(QvDbHostAppServicesTest, FallbackFontsComeFromTheMapTheHostNames)
{
  TempFolder folder;
  QvStaticRxObject<MappingServices> services;
  services.mapFile = QvString::fromUtf8(folder.file("missing.fmp"));
  EXPECT_TRUE(services.fallbackFontName(QvString(u"txt"), kFindFontFile).isEmpty());
  EXPECT_FALSE(isFontMapLoaded());

  services.mapFile = QvString::fromUtf8(folder.write("fonts.fmp", "txt;simplex\r\nromant;romans.shx\r\nromans;txt.shx\r\n"));
  EXPECT_EQ(services.fallbackFontName(QvString(u"Txt"), kFindFontFile), QvString(u"simplex"));
  EXPECT_EQ(services.fallbackFontName(QvString(u"romant"), kFindShapeFile), QvString(u"simplex"));
  EXPECT_TRUE(services.fallbackFontName(QvString(u"txt"), kFindTrueTypeFile).isEmpty());
  EXPECT_TRUE(services.fallbackFontName(QvString(u"other"), kFindFontFile).isEmpty());
  releaseFontMapper();
}

class AskingServices : public QvDbHostAppServices
{
public:
  bool askPassword(const QvString& drawingPath, QvString& password) override
  {
    ++asked;
    password = answer;
    return !answer.isEmpty();
  }
  void warningText(const QvString& text) const override { warnings += text; }

  QvString answer;
  int asked = 0;
  mutable QvString warnings;
};

TEST(QvDbHostAppServicesTest, PasswordsComeFromTheCacheOrTheUserOrFailClearly)
{
  QvStaticRxObject<AskingServices> services;
  const QvString drawing(u"/drawings/locked.dwg");
  try {
    services.passwordForDrawing(drawing);
    ADD_FAILURE() << "no password was given";
  }
  catch (const QvError& error) {
    EXPECT_EQ(error.resultCode(), ePasswordRequired);
    EXPECT_EQ(error.messageText(), QvString(u"The drawing is encrypted and needs a password ") + drawing);
  }
  services.answer = u"secret";
  EXPECT_EQ(services.passwordForDrawing(drawing), QvString(u"secret"));
  services.answer = QvString();
  EXPECT_EQ(services.passwordForDrawing(drawing), QvString(u"secret"));
  EXPECT_EQ(services.asked, 2);

  services.rememberPassword(QvString(u"/drawings/other.dwg"), QvString(u"given"));
  EXPECT_EQ(services.passwordForDrawing(QvString(u"/drawings/other.dwg")), QvString(u"given"));
  services.forgetPasswords();
  QvString password;
  EXPECT_FALSE(services.cachedPassword(drawing, password));
}

TEST(QvDbHostAppServicesTest, ResultsAreWarnedWithTheirText)
{
  QvStaticRxObject<AskingServices> services;
  services.describeResult(188, QvDbObjectId::kNull);
  services.warnForCode(5, QvDbObjectId::kNull);
  services.warningByCode(kMessageTableSize);
  EXPECT_EQ(services.warnings,
            QvString(u"InvalidInvalid input") + QvString::format(u"Unknown message (code: %d)", kMessageTableSize));
  QvIdStub stub(nullptr, QvDbHandleValue(0x1F));
  services.warnings = QvString();
  services.describeResult(61, QvDbObjectId(&stub));
  EXPECT_EQ(services.warnings, QvString(u"Entity references itself: (1F)"));
}

TEST(QvDbHostAppServicesTest, LocateFileFollowsTheSearchRulesWithoutLetterCase)
{
  TempFolder tree;
  const std::string plan = tree.write("Drawings/Sub/Plan.DWG", "AC1015");
  const std::string romans = tree.write("Support/ROMANS.SHX", "shapes");
  const std::string hatch = tree.write("Support/Hatch.PAT", "*SOLID");
  const std::string txt = tree.write("More/txt.shx", "shapes");
  const std::string plain = tree.write("Support/notes.txt", "text");
  const ScopedEnvironment acad("ACAD", tree.file("Missing") + ";" + tree.file("support") + ";" + tree.file("More"));

  std::string windowsPlan = "C:" + tree.path() + "/drawings/SUB/plan.dwg";
  std::replace(windowsPlan.begin(), windowsPlan.end(), '/', '\\');
  const Services services;
  const struct
  {
    std::string name;
    int hint;
    std::string found;
  } cases[] = {
      {windowsPlan, kFindXrefDrawing, plan},
      {tree.file("Drawings/Sub/Plan.DWG"), kFindDefaultFile, plan},
      {"romans", kFindShapeFile, romans},
      {"Romans", kFindFontFile, romans},
      {"fonts\\romans.shx", kFindFontFile, romans},
      {"TXT", kFindFontFile, txt},
      {"hatch", kFindPatternFile, hatch},
      {"HATCH.pat", kFindPatternFile, hatch},
      // Images and other kinds do not search the support folders.
      {"romans.shx", kFindImageFile, ""},
      {"notes.txt", kFindDefaultFile, ""},
      // ".ttf" makes a TrueType search, which never finds shapes.
      {"romans.ttf", kFindFontFile, ""},
      {"nothing", kFindShapeFile, ""},
      {"", kFindFontFile, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(services.locateFile(QvString::fromUtf8(c.name), nullptr, c.hint), QvString::fromUtf8(c.found))
        << c.name << " " << c.hint;
}

// Services on a running toolkit with the database class registered.
class DatabaseServicesTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    runtimeInit(&m_system, graphicsInterfaceClasses());
    QvDbObject::registerClass();
    QvDbDatabase::registerClass();
  }
  void TearDown() override
  {
    QvDbDatabase::unregisterClass();
    QvDbObject::unregisterClass();
    runtimeShutdown();
  }

  QvStaticRxObject<QvHostSystemServices> m_system;
  Services m_services;
};

TEST_F(DatabaseServicesTest, NewDatabasesAreBoundToTheServicesWithTheSystemCodePage)
{
  QvSmartPtr<QvDbDatabase> database = m_services.makeDatabase(false, 0);
  ASSERT_FALSE(database.isNull());
  EXPECT_EQ(database->hostServices(), &m_services);
  EXPECT_EQ(database->databaseImpl()->header().DWGCODEPAGE, 30);
}

TEST_F(DatabaseServicesTest, DrawingFilesThatCannotBeReadFailWithTheirCodes)
{
  TempFolder folder;
  const struct
  {
    QvString path;
    int code;
  } cases[] = {
      {QvString(), eNoFileName},
      {QvString::fromUtf8(folder.file("missing.dwg")), eFileNotFound},
      {QvString::fromUtf8(folder.write("future.dwg", "AC1032\0\0\0\0")), eInvalidDwgVersion},
  };
  for (const auto& c : cases) {
    try {
      m_services.openDrawingFile(c.path, false, false, kShareDenyNone, QvString());
      ADD_FAILURE() << c.path.toUtf8();
    }
    catch (const QvError& error) {
      EXPECT_EQ(error.resultCode(), c.code) << c.path.toUtf8();
    }
  }
}

TEST_F(DatabaseServicesTest, ReferencedFilesAreSoughtBesideTheDrawing)
{
  TempFolder tree;
  const std::string nested = tree.write("Xrefs/part.DWG", "AC1015");
  const std::string beside = tree.write("Drawings/Site.dwg", "AC1015");
  const std::string image = tree.write("Drawings/Logo.PNG", "png");
  tree.write("Drawings/arial.ttf", "font");
  QvSmartPtr<QvDbDatabase> database = m_services.makeDatabase(false, 0);
  database->databaseImpl()->fileName = QvString::fromUtf8(tree.file("Drawings/Main.dwg"));
  const struct
  {
    const char* name;
    int hint;
    std::string found;
  } cases[] = {
      {"..\\XREFS\\Part.dwg", kFindXrefDrawing, nested},
      {"D:\\elsewhere\\site.DWG", kFindXrefDrawing, beside},
      {"logo.png", kFindImageFile, image},
      {"arial.ttf", kFindTrueTypeFile, ""},
      {"arial", kFindTrueTypeFile, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(m_services.locateFile(QvString::fromUtf8(c.name), database.get(), c.hint), QvString::fromUtf8(c.found))
        << c.name;
}

}
