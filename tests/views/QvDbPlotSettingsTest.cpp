#include "database/core/QvDbXrecord.h"
#include "database/dependencies/QvFileDependencyManager.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "FilingTestSupport.h"
#include "QvTestSupport.h"
#include "objects/aux/QvDbPlotSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class QvDbPlotSettingsTest : public FilingDatabaseTest
{
protected:
  void SetUp() override
  {
    FilingDatabaseTest::SetUp();
    settings = QvDbPlotSettings::makeObject();
    database->addObject(settings.get());
  }
  void TearDown() override
  {
    settings = nullptr;
    FilingDatabaseTest::TearDown();
  }

  // The items of the settings' "ACAD_XREC_ROUNDTRIP" xrecord; empty when there is none.
  std::vector<std::string> roundTripItems() const
  {
    const QvDbObjectId extension = settings->extensionDictionaryId();
    if (extension.isNullId())
      return {};
    const QvSmartPtr<QvDbDictionary> dictionary(extension.openObjectOrThrow(kForRead));
    const QvDbObjectId id = dictionary->getAt(u"ACAD_XREC_ROUNDTRIP");
    if (id.isNullId())
      return {};
    return describe(QvSmartPtr<QvDbXrecord>(id.openObjectOrThrow(kForRead))->dataChain().get());
  }
  std::int32_t uses(const char16_t* feature, const QvString& file) const
  {
    QvSmartPtr<QvFileDependencyInfo> entry;
    return fileDependencies(database.get())->findEntry(feature, file, entry, true) == eOk ? entry->useCount : 0;
  }

  QvSmartPtr<QvDbPlotSettings> settings;
};

} // namespace

TEST_F(QvDbPlotSettingsTest, NewSettingsAndTheirGetters)
{
  const QvDbPlotSettingsImpl* d = settings->plotSettingsImpl();
  EXPECT_EQ(settings->getFlags(), 688);
  EXPECT_EQ(settings->getStdScaleType(), 16);
  EXPECT_EQ(d->plotConfigurationName.toUtf8(), "none_device");
  EXPECT_EQ(settings->getPlotCfgName().toUtf8(), "None");
  settings->plotSettingsImpl()->plotConfigurationName = u"NONE_Device";
  EXPECT_EQ(settings->getPlotCfgName().toUtf8(), "None");

  QvDbPlotSettingsImpl* page = settings->plotSettingsImpl();
  page->paperWidth = 210;
  page->paperHeight = 297;
  page->margins[0] = 5;
  page->margins[1] = 6;
  page->margins[2] = 7;
  page->margins[3] = 8;
  double corners[4];
  settings->getPaperMargins(corners[0], corners[1], corners[2], corners[3]);
  EXPECT_EQ(std::vector<double>(corners, corners + 4), (std::vector<double>{5, 6, 203, 289}));

  settings->setModelType(true);
  EXPECT_TRUE(settings->getModelType());
  EXPECT_EQ(settings->getFlags(), 688 | 1024);
}

// A record of a file older than 2004 carries no shaded-plot fields: reading it gives 0, 2
// and 300 whatever the object held.
TEST_F(QvDbPlotSettingsTest, OlderRecordsResetTheShadedPlot)
{
  settings->close();
  const FilingForm forms[] = {
      {"DWG", &throughDwgFile, kDwgR2000}, {"DXF", &throughDxfText, kDwgR2000}, {"copy", &throughCopyFiler, kDwgR2000}};
  for (const FilingForm& form : forms) {
    SCOPED_TRACE(form.name);
    QvSmartPtr<QvDbPlotSettings> copy = QvDbPlotSettings::makeObject();
    database->addObject(copy.get());
    QvDbPlotSettingsImpl* d = copy->plotSettingsImpl();
    d->shadePlotMode = 1;
    d->shadePlotResolution = 5;
    d->shadePlotCustomDpi = 600;
    form.pass(settings.get(), copy.get(), form.version);
    EXPECT_EQ(d->shadePlotMode, 0);
    EXPECT_EQ(d->shadePlotResolution, 2);
    EXPECT_EQ(d->shadePlotCustomDpi, 300);
  }
}

TEST_F(QvDbPlotSettingsTest, OlderVersionsKeepTheShadedPlotInTheRoundTripRecord)
{
  QvDbPlotSettingsImpl* d = settings->plotSettingsImpl();
  d->shadePlotMode = 1;
  d->writeRoundTripData(settings.get(), 0, kDwgR2000);
  EXPECT_EQ(roundTripItems(), (std::vector<std::string>{"102:SHADEPLOT", "70:1", "102:SHADEPLOTRESLEVEL", "70:2",
                                                        "102:SHADEPLOTCUSTOMDPI", "70:300"}));
  d->shadePlotMode = 0;
  d->readRoundTripData(settings.get(), 0, kDwgR2000);
  EXPECT_EQ(d->shadePlotMode, 1);
  EXPECT_TRUE(settings->extensionDictionaryId().isNullId());

  // The 2004 format keeps the shaded-plot fields itself, the shaded-plot id not.
  d->shadePlotId = database->layerTableId();
  d->writeRoundTripData(settings.get(), 0, kDwgR2004);
  const std::vector<std::string> items = roundTripItems();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0], "102:SHADEPLOTID");
  d->shadePlotId = QvDbObjectId();
  d->readRoundTripData(settings.get(), 0, kDwgR2004);
  EXPECT_EQ(d->shadePlotId, database->layerTableId());
  EXPECT_TRUE(roundTripItems().empty());

  // A group cut short is left as it is and takes nothing.
  settings->extensionXrecord(u"ACAD_XREC_ROUNDTRIP", 1)
      ->appendData(buildResBufChain({newResBufString(102, u"SHADEPLOT"), newResBufInt16(70, 3),
                                     newResBufString(102, u"SHADEPLOTRESLEVEL")})
                       .get());
  d->readRoundTripData(settings.get(), 0, kDwgR2000);
  EXPECT_EQ(d->shadePlotMode, 1);
  EXPECT_EQ(roundTripItems(), (std::vector<std::string>{"102:SHADEPLOT", "70:3", "102:SHADEPLOTRESLEVEL"}));
}

// A ".pc3" device read from a file, in any letter case, and the style sheet become file
// dependencies of the drawing; the device leaves while the settings are erased.
TEST_F(QvDbPlotSettingsTest, DeviceFilesAndStyleSheetsAreDependencies)
{
  const struct
  {
    const char16_t* device;
    bool dependency;
  } cases[] = {{u"Plotter.PC3", true}, {u"office.pc3", true}, {u"DWF6 ePlot", false}, {u"pc3", false}};
  // With an undo recorder erased settings stay in the drawing.
  database->databaseImpl()->undoFilerToRecord();
  settings->close();
  for (const auto& each : cases) {
    for (const FilingForm& form :
         {FilingForm{"DWG", &throughDwgFile, kDwgR2004}, FilingForm{"DXF", &throughDxfText, kDwgR2004}}) {
      SCOPED_TRACE(QvString(each.device).toUtf8() + " " + form.name);
      settings->plotSettingsImpl()->plotConfigurationName = each.device;
      settings->plotSettingsImpl()->styleSheetName = u"monochrome.ctb";
      QvSmartPtr<QvDbPlotSettings> copy = QvDbPlotSettings::makeObject();
      database->addObject(copy.get());
      form.pass(settings.get(), copy.get(), form.version);
      EXPECT_EQ(uses(u"Acad:PlotConfig", each.device), each.dependency ? 1 : 0);
      EXPECT_GE(uses(u"Acad:PlotStyle", u"monochrome.ctb"), 1);
      copy->setErased(true);
      EXPECT_EQ(uses(u"Acad:PlotConfig", each.device), 0);
      copy->setErased(false);
      EXPECT_EQ(uses(u"Acad:PlotConfig", each.device), each.dependency ? 1 : 0);
      copy->setErased(true);
    }
  }
}

TEST_F(QvDbPlotSettingsTest, CopyTakesThePageAndItsExtendedData)
{
  QvDbPlotSettingsImpl* d = settings->plotSettingsImpl();
  d->pageSetupName = u"A3 sheet";
  d->paperWidth = 420;
  settings->setXData(buildResBufChain({newResBufString(1001, u"APP"), newResBufString(1000, u"kept")}).get());

  QvSmartPtr<QvDbPlotSettings> copy = QvDbPlotSettings::makeObject();
  database->addObject(copy.get());
  copy->copyContentsFrom(settings.get());
  EXPECT_EQ(copy->getPlotSettingsName().toUtf8(), "A3 sheet");
  double width = 0;
  double height = 0;
  copy->getPaperSize(width, height);
  EXPECT_EQ(width, 420);
  EXPECT_EQ(describe(copy->getXData(u"APP").get()), (std::vector<std::string>{"1001:APP", "1000:kept"}));

  const QvSmartPtr<TestEntity> entity = addEntity(database.get());
  EXPECT_EQ(errorCodeOf([&] { copy->copyContentsFrom(entity.get()); }), eNotThatKindOfClass);
}
