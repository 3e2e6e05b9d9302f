#include "database/classes/QvProxyStuff.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbLayerTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"
#include "DwgCtrlTestSupport.h"
#include "entities/block/QvDbBlockReference.h"
#include "entities/dimension/QvDbDimension.h"
#include "entities/proxy/QvDbProxyEntity.h"
#include "entities/QvDbLine.h"
#include "PdfPages.h"
#include "platform/win32/WinGdiPdf.h"
#include "viewer/ColorIndexValues.h"
#include "viewer/markups/CPQRedLine.h"

#include <QPageSize>
#include <QPdfWriter>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>

// Printing a drawing into the DC of a paged device: vector pages at the asked scale or
// fitted, black and white when chosen, and nothing at all when the request cannot be met.

namespace {

// The box of the pixels that are not white; empty when there are none.
QRect inkBox(const QImage& image)
{
  int left = image.width(), right = -1, top = image.height(), bottom = -1;
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x)
      if ((row[x] & 0xFFFFFF) != 0xFFFFFF) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  }
  return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

class DwgCtrlPrintTest : public DwgCtrlTest
{
protected:
  // The control placed with the line drawing open; its print settings.
  ViewerSettings& openLine(CPQDwgCtrl& control)
  {
    place(control);
    EXPECT_EQ(control.OpenDwg(samplePath("2000/Line.dwg")), 1);
    return control.settings();
  }

  // Prints the control onto an A4 PDF page at the resolution; the result of printToDc.
  bool printPage(CPQDwgCtrl& control, int dotsPerInch, const std::function<RECT(HDC)>& area = {})
  {
    QPdfWriter writer(QString::fromStdString(m_path));
    writer.setResolution(dotsPerInch);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    const HDC dc = CreatePageDC(&writer);
    EXPECT_NE(dc, 0u);
    const RECT page = area ? area(dc) : RECT{0, 0, GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES)};
    const bool printed = control.printToDc(dc, page);
    control.endPrinting();
    DeleteDC(dc);
    return printed;
  }

  std::string m_path = m_user.file("page.pdf");
};

TEST_F(DwgCtrlPrintTest, LineAtOneMillimetrePerUnitIsItsLengthOnOneVectorPage)
{
  CPQDwgCtrl control;
  ViewerSettings& settings = openLine(control);
  settings.printFitToPaper = 0;
  settings.printScale = 1.0;
  settings.printArea = 1;
  settings.printMarkups = 0;
  ASSERT_TRUE(printPage(control, 600));

  EXPECT_EQ(pdfPageCount(m_path), 1);
  const std::string content = pdfStreams(m_path);
  EXPECT_GE(pdfOperatorCount(content, "m"), 1);
  EXPECT_GE(pdfOperatorCount(content, "l"), 1);
  EXPECT_GE(pdfOperatorCount(content, "S"), 1);
  EXPECT_LT(pdfOperatorCount(content, "re"), 10);

  // The line of 17.4075 units from (21.6078, 2.81192) to (11.0307, 16.6375): its ends
  // are the corners of the ink's box, at the page's top left corner, of the length at the
  // scale (less the fit's margin, which the page rectangle's growth mostly takes back).
  const QImage page = pdfPageImage(m_path, 600);
  ASSERT_FALSE(page.isNull());
  const QRect ink = inkBox(page);
  const double pixelsPerMillimetre = 600 / 25.416666667;
  const double length = 17.4075 * pixelsPerMillimetre;
  EXPECT_NEAR(std::hypot(ink.width() - 1, ink.height() - 1), length, length * 0.005);
  EXPECT_NEAR(ink.width() - 1, 10.577 * pixelsPerMillimetre, length * 0.005);
  EXPECT_LT(ink.left(), length * 0.02);
  EXPECT_LT(ink.top(), length * 0.02);

  // Fitted to the paper, the extents fill the page's width less the fit's margin.
  settings.printFitToPaper = 1;
  ASSERT_TRUE(printPage(control, 100));
  const QImage fitted = pdfPageImage(m_path, 100);
  const QRect framed = inkBox(fitted);
  EXPECT_NEAR(framed.width(), fitted.width() / 1.02, fitted.width() * 0.01);
  EXPECT_NEAR(framed.center().x(), fitted.width() / 2.0, 2.0);
  EXPECT_NEAR(framed.center().y(), fitted.height() / 2.0, 2.0);
}

// A picked window of no height has no shape: the whole page prints the extents as the
// extents range does. At a scale, a picked window (as the current one) is zoomed to the
// page rectangle rather than only centred.
TEST_F(DwgCtrlPrintTest, PickedWindowsOfNoHeightPrintTheWholePageAndWindowsZoomAtAScale)
{
  CPQDwgCtrl control;
  ViewerSettings& settings = openLine(control);
  settings.printMarkups = 0;
  settings.printArea = 1;
  ASSERT_TRUE(printPage(control, 100));
  const QRect extents = inkBox(pdfPageImage(m_path, 100));
  settings.printArea = 2;
  control.setPrintWindow(control.windowToWorld(10, 50), control.windowToWorld(200, 50));
  ASSERT_TRUE(printPage(control, 100));
  EXPECT_EQ(inkBox(pdfPageImage(m_path, 100)), extents);

  settings.printFitToPaper = 0;
  settings.printScale = 1.0;
  settings.printArea = 1;
  ASSERT_TRUE(printPage(control, 100));
  const QRect atScale = inkBox(pdfPageImage(m_path, 100));
  // A window three times the line's box about its centre: zoomed to it, the line shrinks
  // to a third.
  const POINT low = control.worldToWindow(QvGePoint3d(11.0307, 2.81192, 0));
  const POINT high = control.worldToWindow(QvGePoint3d(21.6078, 16.6375, 0));
  const int centreX = (low.x + high.x) / 2, centreY = (low.y + high.y) / 2;
  const int halfX = (high.x - low.x) * 3 / 2, halfY = (low.y - high.y) * 3 / 2;
  control.setPrintWindow(control.windowToWorld(centreX - halfX, centreY - halfY),
                         control.windowToWorld(centreX + halfX, centreY + halfY));
  settings.printArea = 2;
  ASSERT_TRUE(printPage(control, 100));
  const QRect zoomed = inkBox(pdfPageImage(m_path, 100));
  EXPECT_LT(std::hypot(zoomed.width(), zoomed.height()), 0.5 * std::hypot(atScale.width(), atScale.height()));
}

TEST_F(DwgCtrlPrintTest, BlackAndWhiteLeavesOnlyBlackAndWhite)
{
  CPQDwgCtrl control;
  place(control);
  ASSERT_EQ(control.OpenDwg(samplePath("example_2000.dwg")), 1);
  control.settings().printMarkups = 0;
  for (const int blackAndWhite : {0, 1}) {
    control.settings().printBlackAndWhite = blackAndWhite;
    ASSERT_TRUE(printPage(control, 72));
    const QImage page = pdfPageImage(m_path, 72);
    int black = 0, coloured = 0;
    for (int y = 0; y < page.height(); ++y)
      for (int x = 0; x < page.width(); ++x) {
        const QRgb pixel = page.pixel(x, y) & 0xFFFFFF;
        black += pixel == 0 ? 1 : 0;
        coloured += pixel != 0 && pixel != 0xFFFFFF ? 1 : 0;
      }
    if (blackAndWhite) {
      EXPECT_GT(black, 1000);
      EXPECT_EQ(coloured, 0);
    } else {
      EXPECT_GT(coloured, 1000);
    }
  }
}

TEST_F(DwgCtrlPrintTest, MarkupsAndPicturesArePrintedOnlyWhenChosenAndMarkupsAsPaths)
{
  CPQDwgCtrl control;
  place(control);
  ASSERT_EQ(control.OpenDwg(samplePath("2000/Line.dwg")), 1);
  // A red line across the window and a green picture over its lower left quarter.
  auto line = std::make_unique<CPQRedLine>();
  line->setLayoutName(QStringLiteral("Model"));
  for (const QvGePoint3d& end : {control.windowToWorld(20.0, 30.0), control.windowToWorld(300.0, 200.0)})
    line->addDrawingPoint({end.x, end.y, end.z});
  control.markups().append(std::move(line));
  QImage green(2, 2, QImage::Format_RGB32);
  green.fill(qRgb(0, 0xFF, 0));
  const QString picture = QString::fromStdString(m_user.file("green.png"));
  ASSERT_TRUE(green.save(picture, "PNG"));
  CTiffData record;
  record.imagePath = picture;
  record.minCorner = control.windowToWorld(10.0, 230.0);
  record.maxCorner = control.windowToWorld(100.0, 150.0);
  record.layoutName = QStringLiteral("Model");
  control.previewImages().records = {record};

  ViewerSettings& settings = control.settings();
  settings.printArea = 0;
  settings.printBlackAndWhite = 0;
  std::map<int, int> strokes, red, greenPixels;
  for (const int markups : {0, 1}) {
    settings.printMarkups = markups;
    ASSERT_TRUE(printPage(control, 72));
    strokes[markups] = pdfOperatorCount(pdfStreams(m_path), "S");
    const QImage page = pdfPageImage(m_path, 72);
    ASSERT_FALSE(page.isNull());
    for (int y = 0; y < page.height(); ++y)
      for (int x = 0; x < page.width(); ++x) {
        const QRgb pixel = page.pixel(x, y) & 0xFFFFFF;
        red[markups] += pixel == 0xFF0000 ? 1 : 0;
        // The picture may reach the page compressed: green within a margin.
        greenPixels[markups] += qGreen(pixel) > 200 && qRed(pixel) < 80 && qBlue(pixel) < 80 ? 1 : 0;
      }
  }
  EXPECT_EQ(red[0], 0);
  EXPECT_EQ(greenPixels[0], 0);
  EXPECT_GT(red[1], 100);
  EXPECT_GT(greenPixels[1], 100);
  // The red line is a stroked path of the page, not a picture of it.
  EXPECT_GT(strokes[1], strokes[0]);
}

// Markups are cut where the drawing is, at the rectangle printed: a red line from a
// picked window's middle down past its bottom ends at the bottom of the window's place on
// the page, as a page of PDF output or paper would have it.
TEST_F(DwgCtrlPrintTest, MarkupsAreCutAtTheRectanglePrinted)
{
  CPQDwgCtrl control;
  ViewerSettings& settings = openLine(control);
  auto line = std::make_unique<CPQRedLine>();
  line->setLayoutName(QStringLiteral("Model"));
  for (const QvGePoint3d& end : {control.windowToWorld(160.0, 20.0), control.windowToWorld(160.0, 220.0)})
    line->addDrawingPoint({end.x, end.y, end.z});
  control.markups().append(std::move(line));
  settings.printBlackAndWhite = 0;
  settings.printArea = 2;
  control.setPrintWindow(control.windowToWorld(0, 0), control.windowToWorld(320, 120));
  ASSERT_TRUE(printPage(control, 72));
  const QImage page = pdfPageImage(m_path, 72);
  ASSERT_FALSE(page.isNull());
  int lowest = -1;
  for (int y = 0; y < page.height(); ++y)
    for (int x = 0; x < page.width(); ++x)
      if ((page.pixel(x, y) & 0xFFFFFF) == 0xFF0000)
        lowest = y;
  // The window's shape on the page's width: its height is the width times 120 / 320.
  EXPECT_GT(lowest, page.width() * 120 / 320 / 2);
  EXPECT_LE(lowest, page.width() * 120 / 320 + 2);
}

TEST_F(DwgCtrlPrintTest, RequestsThatCannotBeMetPrintNothing)
{
  struct Case
  {
    const char* what;
    double scale;
    int area;
    QSize client;
    bool emptyPage;
  };
  const Case cases[] = {
      {"scale 0", 0.0, 1, QSize(kWidth, kHeight), false},
      {"negative scale", -1.0, 1, QSize(kWidth, kHeight), false},
      {"scale not a number", std::numeric_limits<double>::quiet_NaN(), 1, QSize(kWidth, kHeight), false},
      {"window of no height", 1.0, 0, QSize(kWidth, 0), false},
      {"page of no height", 1.0, 1, QSize(kWidth, kHeight), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CPQDwgCtrl control;
    place(control, c.client.width(), c.client.height());
    ASSERT_EQ(control.OpenDwg(samplePath("2000/Line.dwg")), 1);
    control.settings().printFitToPaper = 0;
    control.settings().printScale = c.scale;
    control.settings().printArea = c.area;
    EXPECT_FALSE(printPage(control, 100, [&](HDC dc) {
      return RECT{0, 0, GetDeviceCaps(dc, HORZRES), c.emptyPage ? 0 : GetDeviceCaps(dc, VERTRES)};
    }));
    EXPECT_EQ(pdfOperatorCount(pdfStreams(m_path), "S"), 0);
  }
  CPQDwgCtrl empty;
  EXPECT_FALSE(printPage(empty, 100));
}

TEST(PenWidths, OnlyTheStandardWidthsGiveLineweights)
{
  const struct
  {
    double millimetres;
    std::int16_t weight;
  } cases[] = {{0.05, 5}, {0.20, 20}, {0.4, 40}, {0.53, 53}, {1.0, 100}, {2.11, 211},
               {0.41, 0}, {0.0, 0},   {-0.4, 0}, {2.2, 0},   {0.045, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(lineWeightFromMillimetres(c.millimetres), c.weight) << c.millimetres;
}

TEST_F(DwgCtrlPrintTest, ThePenTableGivesEveryEntityButDimensionsTheWidthOfItsColour)
{
  CPQDwgCtrl control;
  place(control);
  ASSERT_EQ(control.OpenDwg(samplePath("example_2000.dwg")), 1);
  QvDbDatabase& database = *control.database();
  ColorIndexValues& widths = control.services().penWidths();
  for (int i = 0; i < ColorIndexValues::kCount; ++i)
    widths.set(i, 0.3);
  widths.set(3, 1.06);
  widths.set(4, 0.05);
  // A line of colour 3, and one by layer on a layer of colour 4; all closed again before
  // the table is applied.
  QvDbObjectId greenId;
  QvDbObjectId byLayerId;
  {
    const QvSmartPtr<QvDbBlockTableRecord> model(database.modelSpaceRecordId().openObjectOrThrow(kForWrite));
    const QvSmartPtr<QvDbLine> green = QvDbLine::instantiate();
    green->putEndPoint(QvGePoint3d(1, 1, 0));
    green->setColorIndex(3);
    greenId = model->appendEntity(green.get());
    const QvSmartPtr<QvDbLayerTableRecord> layer = QvDbLayerTableRecord::makeObject();
    layer->setName(u"Pen width test");
    QvCmColor cyan;
    cyan.setColorIndex(4);
    layer->setColor(cyan);
    const QvSmartPtr<QvDbSymbolTable> layers(database.layerTableId().openObjectOrThrow(kForWrite));
    const QvDbObjectId cyanLayer = layers->add(layer.get());
    const QvSmartPtr<QvDbLine> byLayer = QvDbLine::instantiate();
    byLayer->putEndPoint(QvGePoint3d(2, 1, 0));
    byLayer->setLayerId(cyanLayer);
    byLayer->setColorIndex(256);
    byLayer->setLineWeight(50);
    byLayerId = model->appendEntity(byLayer.get());
  }

  // Every entity of every block, dimensions apart, before and after.
  const auto walk = [&](const std::function<void(QvDbEntity&)>& visit) {
    const QvSmartPtr<QvDbSymbolTable> blocks(database.blockTableId().openObjectOrThrow(kForRead));
    for (const QvDbObjectId& id : blocks->recordIds()) {
      const QvSmartPtr<QvDbBlockTableRecord> block(id.openObjectOrThrow(kForRead));
      for (QvSmartPtr<QvDbObjectIterator> it = block->makeEntityIterator(); !it->done(); it->step())
        visit(*it->entity(kForRead));
    }
  };
  // What each entity should have: a dimension its own; a block reference (a table too) its
  // own, as its block's entities take theirs; a proxy whose class forbids lineweight changes
  // its own; the others their colour's.
  std::map<QvDbObjectId, std::int16_t> expected;
  int dimensions = 0;
  int references = 0;
  int lockedProxies = 0;
  walk([&](QvDbEntity& entity) {
    int colour = entity.colorIndex();
    if (colour > 255)
      colour = QvSmartPtr<QvDbLayerTableRecord>(entity.getLayerId().openObjectOrThrow(kForRead))->colorIndex();
    const bool dimension = dynamic_cast<QvDbDimension*>(&entity) != nullptr;
    const auto* proxy = dynamic_cast<QvDbProxyEntity*>(&entity);
    const bool locked = proxy && !(proxy->keptProxyFlags() & kProxyLineweightChangeAllowed);
    const bool reference = dynamic_cast<QvDbBlockReference*>(&entity) != nullptr;
    dimensions += dimension ? 1 : 0;
    references += reference ? 1 : 0;
    lockedProxies += locked ? 1 : 0;
    expected[entity.selfId()] = dimension || reference || locked ? entity.lineWeight()
                                : colour == 3 ? 106
                                : colour == 4 ? 5
                                : colour < 0  ? 0
                                              : 30;
  });
  ASSERT_GT(dimensions, 0);
  ASSERT_GT(references, 10);
  ASSERT_GT(lockedProxies, 0);
  ASSERT_GT(expected.size(), 20u);
  EXPECT_EQ(expected[greenId], 106);
  // The new line takes the width of its layer's colour, 4, from 50.
  expected[byLayerId] = 5;
  EXPECT_FALSE(database.currentLWDISPLAY());
  control.beginPrinting();
  EXPECT_TRUE(database.currentLWDISPLAY());
  // No entity is lost or made anew on the way (a table given a width rebuilds its block).
  int given = 0;
  walk([&](QvDbEntity& entity) {
    EXPECT_EQ(entity.lineWeight(), expected[entity.selfId()]) << entity.classOf()->className().toUtf8();
    given += 1;
  });
  EXPECT_EQ(std::size_t(given), expected.size());
  EXPECT_EQ(QvSmartPtr<QvDbEntity>(greenId.openObjectOrThrow(kForRead))->lineWeight(), 106);
  EXPECT_EQ(QvSmartPtr<QvDbEntity>(byLayerId.openObjectOrThrow(kForRead))->lineWeight(), 5);
  control.endPrinting();
}

} // namespace
