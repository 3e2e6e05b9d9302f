#include "FilingTestSupport.h"
#include "database/tables/QvDbViewTableRecord.h"
#include "objects/aux/QvDbPlotSettings.h"
#include "views/QvDbPlotSettingsValidator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

class QvDbPlotSettingsValidatorTest : public FilingDatabaseTest
{
protected:
  void SetUp() override
  {
    FilingDatabaseTest::SetUp();
    validator = QvRxObjectImpl<QvDbPlotSettingsValidator>::createObject();
    settings = QvDbPlotSettings::makeObject();
    database->addObject(settings.get());
  }
  void TearDown() override
  {
    setPlotViewSource(nullptr);
    settings = nullptr;
    validator = nullptr;
    FilingDatabaseTest::TearDown();
  }

  QvSmartPtr<QvDbPlotSettingsValidator> validator;
  QvSmartPtr<QvDbPlotSettings> settings;
};

std::vector<std::string> texts(const QvArray<QvString>& names)
{
  std::vector<std::string> result;
  for (const QvString& name : names)
    result.push_back(name.toUtf8());
  return result;
}

// A plotted view looking down Z at the origin, whose look-at point is (50, 25).
class FixedView : public QvDbPlotViewSource
{
public:
  int viewFor(const QvDbPlotSettings*, PlotViewFacts& facts) const override
  {
    facts.lookAt = QvGePoint3d(50, 25, 0);
    facts.fieldWidth = 120;
    facts.fieldHeight = 80;
    return 0;
  }
};

}

TEST_F(QvDbPlotSettingsValidatorTest, BuiltInDevicesAndTables)
{
  QvArray<QvString> devices;
  EXPECT_EQ(validator->deviceNames(devices), 2);
  EXPECT_EQ(texts(devices), (std::vector<std::string>{"None", "DWF6 ePlot.pc3"}));
  QvArray<QvString> sheets;
  EXPECT_EQ(validator->styleSheetNames(sheets), 0);
  EXPECT_EQ(validator->setStyleSheet(settings.get(), u"monochrome.ctb"), 5);

  EXPECT_EQ(builtInMedia(u"None").length(), 46u);
  EXPECT_EQ(builtInMedia(u"DWF6 ePlot.pc3").length(), 94u);
  EXPECT_EQ(builtInMedia(u"none").length(), 0u);
  struct Row
  {
    const char16_t* device;
    std::uint32_t index;
    const char* display;
    double width, height;
    int units;
    double left, bottom, right, top;
  };
  const Row rows[] = {
      {u"None", 0, "Letter (8.50 x 11.00 Inches)", 8.5, 11, 0, 0.25, 0.25, 0.2500002, 0.2500002},
      {u"None", 1, "Legal (8.50 x 14.0 Inches)", 8.5, 14, 0, 0.25, 0.25, 0.2500002, 0.2500002},
      {u"None", 11, "ANSI E (44.00 x 34.00 Inches)", 44, 34, 0, 0.25, 0.75, 0.2500002, 0.7500001},
      {u"None", 20, "ISO A4 (210.00 x 297.00 MM)", 210, 297, 1, 7.5, 20, 7.5, 20},
      {u"None", 38, "ISO C5 (229.00 x 162.00 MM)", 229, 162, 1, 7.5, 20, 7.5, 20},
      {u"None", 40, "VGA (480.00 x 640.00 Pixels)", 480, 640, 2, 0, 0, 0, 0},
      {u"None", 45, "Sun Standard (900.00 x 1152.00 Pixels)", 900, 1152, 2, 0, 0, 0, 0},
      {u"DWF6 ePlot.pc3", 0, "ISO full bleed B5 (250.00 x 176.00 MM)", 250, 176, 1, 0, 0, 0, 0},
      {u"DWF6 ePlot.pc3", 57, "ISO expand A3 (297.00 x 420.00 MM)", 297, 420, 1, 0, 0, 0, 0},
      {u"DWF6 ePlot.pc3", 93, "ANSI A (8.50 x 11.00 Inches)", 8.5, 11, 0, 0, 0, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.display);
    const PlotMediaRecord media = builtInMedia(row.device)[row.index];
    EXPECT_EQ(media.displayName.toUtf8(), row.display);
    EXPECT_EQ(media.width, row.width);
    EXPECT_EQ(media.height, row.height);
    EXPECT_EQ(media.units, row.units);
    EXPECT_EQ(media.leftMargin, row.left);
    EXPECT_EQ(media.bottomMargin, row.bottom);
    EXPECT_EQ(media.rightMargin, row.right);
    EXPECT_EQ(media.topMargin, row.top);
    // Every printable area is a real one.
    for (const PlotMediaRecord& any : builtInMedia(row.device)) {
      EXPECT_GT(any.width - any.leftMargin - any.rightMargin, 0.0);
      EXPECT_GT(any.height - any.bottomMargin - any.topMargin, 0.0);
    }
  }
}

TEST_F(QvDbPlotSettingsValidatorTest, StandardScales)
{
  EXPECT_EQ(standardScaleFactor(0), 1.0);
  EXPECT_EQ(standardScaleFactor(1), 1.0 / 1536);
  EXPECT_EQ(standardScaleFactor(23), 0.03333333333333);
  EXPECT_EQ(standardScaleFactor(32), 1000.0);
  EXPECT_THROW(standardScaleFactor(33), QvError);
  // Values two rows share go to the higher type.
  const std::pair<double, int> values[] = {{1.0, 16}, {0.5, 17}, {0.25, 18}, {0.0625, 21}, {1.0 / 30, 23},
                                           {1.0 / 1536, 1}, {1000.0, 32}, {0.3, -1}, {1.00002, -1}};
  for (const auto& [value, type] : values)
    EXPECT_EQ(standardScaleIndexOf(value), type) << value;

  EXPECT_EQ(validator->setStandardScaleValue(settings.get(), 0.3), 5);
  ASSERT_EQ(validator->setStandardScaleValue(settings.get(), 0.5), 0);
  EXPECT_TRUE(settings->getUseStandardScale());
  EXPECT_EQ(settings->getStdScaleType(), 17);
  EXPECT_EQ(settings->getStdScaleFactor(), 0.5);
  double paper = 0;
  double drawing = 0;
  settings->getCustomScale(paper, drawing);
  EXPECT_EQ(paper / drawing, 0.5);
  EXPECT_EQ(validator->setCustomScale(settings.get(), 1, 0), 5);
  EXPECT_EQ(validator->setCustomScale(settings.get(), 2, 3), 0);
  EXPECT_FALSE(settings->getUseStandardScale());
}

TEST_F(QvDbPlotSettingsValidatorTest, DevicesAndMedia)
{
  // The default media of "None" is Letter, in millimetres.
  ASSERT_EQ(validator->setDevice(settings.get(), u"None", u""), 0);
  EXPECT_EQ(settings->plotSettingsImpl()->plotConfigurationName.toUtf8(), "none_device");
  EXPECT_EQ(settings->getPlotCfgName().toUtf8(), "None");
  EXPECT_EQ(settings->getMediaName().toUtf8(), "Letter_(8.50_x_11.00_Inches)");
  double width = 0;
  double height = 0;
  settings->getPaperSize(width, height);
  EXPECT_DOUBLE_EQ(width, 215.9);
  EXPECT_DOUBLE_EQ(height, 279.4);
  double margins[4];
  settings->getPlotPaperMargins(margins[0], margins[1], margins[2], margins[3]);
  // The samples' Letter page of this device.
  for (int i = 0; i < 4; ++i)
    EXPECT_NEAR(margins[i], i < 2 ? 6.35 : 6.35001, 1e-5);
  EXPECT_EQ(settings->getPaperUnits(), 0);

  struct Case
  {
    const char* what;
    int (*call)(QvDbPlotSettingsValidator*, QvDbPlotSettings*);
    int result;
  };
  const Case cases[] = {
      {"device names match exactly", [](auto* v, auto* s) { return v->setDevice(s, u"none", u""); }, 5},
      {"no device", [](auto* v, auto* s) { return v->setDevice(s, u"", u""); }, 5},
      {"null settings", [](auto* v, auto*) { return v->setDevice(nullptr, u"None", u""); }, 5},
      {"media of another device", [](auto* v, auto* s) { return v->setMedia(s, u"ISO_full_bleed_A4_(297.00_x_210.00_MM)"); }, 5},
      {"no media", [](auto* v, auto* s) { return v->setMedia(s, u""); }, 5},
      {"pixels on paper", [](auto* v, auto* s) { return v->setPlotPaperUnits(s, 2); }, 5},
      {"units outside 0 to 2", [](auto* v, auto* s) { return v->setPlotPaperUnits(s, 3); }, 5},
      {"millimetres on Letter", [](auto* v, auto* s) { return v->setPlotPaperUnits(s, 1); }, 0},
      {"a fifth of a turn", [](auto* v, auto* s) { return v->setPlotRotation(s, 4); }, 5},
      {"layout on a paper page", [](auto* v, auto* s) { return v->setPlotType(s, 5); }, 0},
      {"limits on a paper page", [](auto* v, auto* s) { return v->setPlotType(s, 2); }, 5},
      {"type 6", [](auto* v, auto* s) { return v->setPlotType(s, 6); }, 5},
      {"millimetres on pixels",
       [](auto* v, auto* s) {
         v->setMedia(s, u"VGA_(480.00_x_640.00_Pixels)");
         return v->setPlotPaperUnits(s, 1);
       },
       5},
      {"pixels on pixels", [](auto* v, auto* s) { return v->setPlotPaperUnits(s, 2); }, 0},
      {"DWF media", [](auto* v, auto* s) { return v->setDevice(s, u"DWF6 ePlot.pc3", u"ANSI_expand_B_(17.00_x_11.00_Inches)"); }, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.call(validator.get(), settings.get()), c.result) << c.what;
  EXPECT_EQ(settings->getMediaName().toUtf8(), "ANSI_expand_B_(17.00_x_11.00_Inches)");
  settings->getPaperSize(width, height);
  EXPECT_DOUBLE_EQ(width, 431.8);

  QvArray<QvString> media;
  EXPECT_EQ(validator->mediaNames(settings.get(), media), 0);
  EXPECT_EQ(media.length(), 94u);
  EXPECT_EQ(validator->mediaDisplayNameAt(settings.get(), 57).toUtf8(), "ISO expand A3 (297.00 x 420.00 MM)");
  EXPECT_EQ(validator->mediaDisplayNameAt(settings.get(), 94).toUtf8(), "");
  EXPECT_THROW(validator->mediaDisplayNameAt(settings.get(), -1), QvError);
  EXPECT_EQ(validator->mediaDisplayNameOf(settings.get(), u"iso_a0_(841.00_x_1189.00_mm)").toUtf8(),
            "ISO A0 (841.00 x 1189.00 MM)");
  EXPECT_EQ(validator->mediaDisplayNameOf(settings.get(), u"Letter").toUtf8(), "");

  // The model layout's settings refuse the layout type.
  settings->setModelType(true);
  EXPECT_EQ(validator->setPlotType(settings.get(), 5), 5);
  EXPECT_EQ(validator->setPlotType(settings.get(), 2), 0);
}

TEST_F(QvDbPlotSettingsValidatorTest, ClosestMedia)
{
  ASSERT_EQ(validator->setDevice(settings.get(), u"None", u""), 0);
  struct Case
  {
    double width, height;
    std::int32_t units;
    bool printable;
    const char* media;
    double chosenWidth, chosenHeight;
  };
  const Case cases[] = {
      // The requested orientation wins over an equal turned media listed before it.
      {297, 210, 1, false, "ISO_A4_(297.00_x_210.00_MM)", 297, 210},
      {210, 297, 1, false, "ISO_A4_(210.00_x_297.00_MM)", 210, 297},
      // Ties keep the earlier row: Letter before ANSI A.
      {8.5, 11, 0, false, "Letter_(8.50_x_11.00_Inches)", 8.5, 11},
      // No pixel media is 640 wide: VGA turned, the size given back turned with it.
      {640, 480, 2, false, "VGA_(480.00_x_640.00_Pixels)", 640, 480},
      {195, 257, 1, true, "ISO_A4_(210.00_x_297.00_MM)", 195, 257},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.media);
    double width = c.width;
    double height = c.height;
    std::int32_t units = c.units;
    EXPECT_EQ(validator->chooseClosestMedia(settings.get(), width, height, units, c.printable), 0);
    EXPECT_EQ(settings->getMediaName().toUtf8(), c.media);
    if (!c.printable) {
      EXPECT_EQ(width, c.chosenWidth);
      EXPECT_EQ(height, c.chosenHeight);
    }
    EXPECT_EQ(units, c.units);
  }
}

TEST_F(QvDbPlotSettingsValidatorTest, WindowViewAndClearing)
{
  EXPECT_EQ(validator->setPlotWindow(settings.get(), 10, 40, -5, 3), 0);
  double xmin, ymin, xmax, ymax;
  settings->getPlotWindow(xmin, ymin, xmax, ymax);
  EXPECT_EQ(std::vector<double>({xmin, ymin, xmax, ymax}), std::vector<double>({-5, 3, 10, 40}));
  EXPECT_EQ(validator->setPaperZoomFlag(settings.get(), true), 0);
  // A new page plots styles and lineweights, at a standard scale, viewports first.
  EXPECT_EQ(settings->getFlags(), 688 | kPlotZoomToPaperOnUpdate);

  QvSmartPtr<QvDbPlotSettings> loose = QvDbPlotSettings::makeObject();
  try {
    validator->setPlotViewName(loose.get(), u"Front");
    ADD_FAILURE();
  }
  catch (const QvError& error) {
    EXPECT_EQ(error.resultCode(), 65);
  }
  // The plot view is a view of the drawing: an unknown name leaves none.
  EXPECT_EQ(validator->setPlotViewName(settings.get(), u"Front"), 0);
  EXPECT_TRUE(settings->getPlotViewName().isEmpty());
  addRecord<QvDbViewTableRecord>(database->databaseImpl()->viewTableId, u"Front");
  EXPECT_EQ(validator->setPlotViewName(settings.get(), u"Front"), 0);

  ASSERT_EQ(validator->setDevice(settings.get(), u"None", u"ISO_A3_(420.00_x_297.00_MM)"), 0);
  validator->setStandardScaleType(settings.get(), 26);
  validator->setPlotRotation(settings.get(), 2);
  EXPECT_EQ(validator->clearPlotSettings(settings.get()), 0);
  double width, height;
  settings->getPaperSize(width, height);
  EXPECT_EQ(width + height + settings->getPlotRotation() + settings->getStdScaleType(), 0);
  EXPECT_EQ(settings->getStdScaleFactor(), 1.0);
  EXPECT_EQ(settings->getMediaName().toUtf8(), "ISO_A3_(420.00_x_297.00_MM)");
  EXPECT_EQ(settings->getPlotViewName().toUtf8(), "Front");
}

// Centred plots and plots fitted to the paper, computed by hand from the printable area
// of ISO A4 (195 x 257 mm after margins) and a window of 100 x 50 drawing units.
TEST_F(QvDbPlotSettingsValidatorTest, ScaleAndOrigin)
{
  ASSERT_EQ(validator->setDevice(settings.get(), u"None", u"ISO_A4_(210.00_x_297.00_MM)"), 0);
  validator->setPlotType(settings.get(), 4);
  validator->setPlotWindow(settings.get(), 0, 0, 100, 50);
  validator->setCustomScale(settings.get(), 1, 1);
  // Without a view to plot, a centred plot cannot be placed.
  EXPECT_EQ(validator->setPlotCentered(settings.get(), true), 14);
  const FixedView view;
  setPlotViewSource(&view);
  struct Case
  {
    std::int16_t rotation;
    bool fit;
    double originX, originY, denominator;
  };
  const Case cases[] = {
      {0, false, (195 - 100) / 2.0, (257 - 50) / 2.0, 1},
      {2, false, (195 - 100) / 2.0, (257 - 50) / 2.0, 1},
      // A quarter turn exchanges the printable sides and the origin's coordinates.
      {1, false, (195 - 50) / 2.0, (257 - 100) / 2.0, 1},
      {3, false, (195 - 50) / 2.0, (257 - 100) / 2.0, 1},
      // Fitted: 100 units across 195 mm decide; the short side is centred.
      {0, true, 0, (257 - 50 * 1.95) / 2.0, 100.0 / 195},
      {1, true, (195 - 50 * 257 / 100.0) / 2.0, 0, 100.0 / 257},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rotation << (c.fit ? " fit" : ""));
    validator->setCustomScale(settings.get(), 1, 1);
    if (c.fit)
      validator->setStandardScaleType(settings.get(), 0);
    ASSERT_EQ(validator->setPlotRotation(settings.get(), c.rotation), 0);
    ASSERT_EQ(validator->setPlotCentered(settings.get(), true), 0);
    const QvGePoint2d origin = settings->getPlotOrigin();
    EXPECT_NEAR(origin.x, c.originX, 1e-9);
    EXPECT_NEAR(origin.y, c.originY, 1e-9);
    double paper = 0;
    double drawing = 0;
    settings->getCustomScale(paper, drawing);
    EXPECT_NEAR(drawing, c.denominator, 1e-12);
    if (c.fit)
      EXPECT_NEAR(settings->getStdScaleFactor(), 1 / c.denominator, 1e-9);
    // A window plotted from a paper page is placed by the look-at point.
    EXPECT_EQ(settings->getPaperImageOrigin().x, 50.0);
    EXPECT_EQ(settings->getPaperImageOrigin().y, 25.0);
  }
}
