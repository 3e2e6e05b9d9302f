#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "DwgCtrlTestSupport.h"
#include "entities/QvDbPolyline.h"
#include "viewer/BitmapCursor.h"
#include "viewer/CMeasureDlg.h"
#include "ViewerAppTestSupport.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QTimer>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

// Moves the pointer onto the point and clicks there with the button.
void moveAndClick(QWidget& widget, POINT at, Qt::MouseButton button = Qt::LeftButton)
{
  sendMouse(&widget, QEvent::MouseMove, QPoint(at.x, at.y), Qt::NoButton);
  clickAt(&widget, QPoint(at.x, at.y), button);
}

// What the measure dialog showed, read while it runs; it is then cancelled.
struct DialogSeen
{
  bool shown = false;
  QString title;
  QString unit;
  // Distance, start x, y, z, end x, y, z.
  std::vector<double> values;
};

// Reads the next modal measure dialog as soon as it runs and closes it.
void readNextMeasureDialog(DialogSeen& seen)
{
  QTimer::singleShot(0, [&seen] {
    auto* dialog = dynamic_cast<CMeasureDlg*>(QApplication::activeModalWidget());
    if (!dialog)
      return;
    seen.shown = true;
    seen.title = dialog->windowTitle();
    seen.unit = dialog->findChild<QLabel*>(QStringLiteral("1111"))->text();
    for (int id : {1069, 1063, 1064, 1065, 1066, 1067, 1068})
      seen.values.push_back(dialog->findChild<QLineEdit*>(QString::number(id))->text().toDouble());
    dialog->reject();
  });
}

// The vertices of the first lightweight polyline of the drawing's model space.
std::vector<QvGePoint3d> polylineVertices(QvDbDatabase& database)
{
  std::vector<QvGePoint3d> vertices;
  const QvSmartPtr<QvDbBlockTableRecord> model(database.modelSpaceRecordId().openObjectOrThrow(kForRead));
  for (QvSmartPtr<QvDbObjectIterator> it = model->makeEntityIterator(); !it->done(); it->step()) {
    const QvSmartPtr<QvDbPolyline> polyline = QvDbPolyline::cast(it->entity(kForRead).get());
    if (!polyline)
      continue;
    for (std::uint32_t i = 0; i < polyline->numVerts(); ++i)
      vertices.push_back(polyline->pointAt(i));
    break;
  }
  return vertices;
}

// The numbers of the area message after the tabs: area, then perimeter.
std::vector<double> messageValues(const QString& message)
{
  std::vector<double> values;
  for (const QString& line : message.split(u'\n'))
    if (line.contains(u'\t'))
      values.push_back(line.section(u'\t', 1).trimmed().toDouble());
  return values;
}

POINT offBy(POINT at, int dx, int dy)
{
  return POINT{at.x + dx, at.y + dy};
}

using MeasureCommandTest = ViewerAppTest;

// Line.dwg runs from (21.6078, 2.81192) to (11.0307, 16.6375), 17.4075 long. Clicks
// 2 pixels off each end snap to the ends exactly.
TEST_F(MeasureCommandTest, DistanceOfTheLineShowsInTheMeasureDialog)
{
  start(samplePath("2000/Line.dwg"));
  CPQDwgCtrl& ctrl = control();
  const Picture clean = surfacePicture(ctrl);
  ASSERT_TRUE(frame().commandAction(CMainFrame::kMeasureDistance)->isEnabled());
  ASSERT_TRUE(frame().runCommand(CMainFrame::kMeasureDistance));
  EXPECT_EQ(ctrl.measureState().measuring, 1);
  EXPECT_EQ(ctrl.services().measureMode, ViewerServices::kModeMeasureDistance);
  EXPECT_EQ(ctrl.services().commandActive, 0);

  const QvGePoint3d start(21.6078, 2.81192, 0);
  const QvGePoint3d end(11.0307, 16.6375, 0);
  moveAndClick(ctrl, offBy(ctrl.worldToWindow(start), 2, 0));
  EXPECT_EQ(ctrl.measureState().clickCount, 1);
  // The band follows the pointer to the other end, where the marker shows too.
  sendMouse(&ctrl, QEvent::MouseMove, QPoint(ctrl.worldToWindow(end).x, ctrl.worldToWindow(end).y + 2), Qt::NoButton);
  EXPECT_EQ(ctrl.snapMarkerKind(), 0);
  EXPECT_GT(surfacePicture(ctrl).differences(clean), 0);
  DialogSeen seen;
  readNextMeasureDialog(seen);
  moveAndClick(ctrl, offBy(ctrl.worldToWindow(end), 0, 2));
  ASSERT_TRUE(seen.shown);
  EXPECT_EQ(seen.title, QStringLiteral(" 测量对话框"));
  EXPECT_EQ(seen.unit, ctrl.drawingUnitsName());
  ASSERT_EQ(seen.values.size(), 7u);
  const double expected[] = {17.4075, start.x, start.y, start.z, end.x, end.y, end.z};
  for (int i = 0; i < 7; ++i)
    EXPECT_NEAR(seen.values[std::size_t(i)], expected[i], 1e-4) << "value " << i;

  // One measurement a command: the band and the marker are gone, a third click starts
  // nothing.
  EXPECT_EQ(ctrl.measureState().measuring, 0);
  EXPECT_EQ(ctrl.services().measureMode, ViewerServices::kModeNone);
  EXPECT_EQ(ctrl.snapMarkerKind(), -1);
  EXPECT_EQ(surfacePicture(ctrl).differences(clean), 0);
  DialogSeen third;
  readNextMeasureDialog(third);
  moveAndClick(ctrl, offBy(ctrl.worldToWindow(start), 2, 0));
  QApplication::processEvents();
  EXPECT_FALSE(third.shown);
  EXPECT_EQ(ctrl.measureState().clickCount, 0);

  // A unit text of spaces is set, and shows trimmed; the scale multiplies the distance.
  ctrl.setMeasureUnitText(QStringLiteral("   "));
  ctrl.setMeasureScale(2.0);
  ASSERT_TRUE(frame().runCommand(CMainFrame::kMeasureDistance));
  moveAndClick(ctrl, offBy(ctrl.worldToWindow(start), -2, 0));
  DialogSeen scaled;
  readNextMeasureDialog(scaled);
  moveAndClick(ctrl, offBy(ctrl.worldToWindow(end), 0, -2));
  ASSERT_TRUE(scaled.shown);
  EXPECT_EQ(scaled.unit, QString());
  EXPECT_NEAR(scaled.values[0], 2 * 17.4075, 2e-4);
}

// Polygon.dwg holds a closed polyline of ten vertices: area 121.668, perimeter 39.7655.
// Snapped vertices are taken exactly, so the message shows the polyline's own figures.
TEST_F(MeasureCommandTest, AreaOfThePolygonShowsInAMessage)
{
  start(samplePath("2000/Polygon.dwg"));
  CPQDwgCtrl& ctrl = control();
  const std::vector<QvGePoint3d> vertices = polylineVertices(*ctrl.database());
  ASSERT_EQ(vertices.size(), 10u);
  ASSERT_TRUE(frame().runCommand(CMainFrame::kMeasureArea));
  EXPECT_EQ(ctrl.services().measureMode, ViewerServices::kModeMeasureArea);
  for (const QvGePoint3d& vertex : vertices)
    moveAndClick(ctrl, offBy(ctrl.worldToWindow(vertex), 2, -1));
  ASSERT_EQ(ctrl.measureState().polygon.points().size(), vertices.size());
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    // Exactly, not the pixel converted back.
    const QvGePoint3d& taken = ctrl.measureState().polygon.points()[i];
    EXPECT_EQ(taken.x, vertices[i].x) << "vertex " << i;
    EXPECT_EQ(taken.y, vertices[i].y) << "vertex " << i;
  }
  ASSERT_TRUE(m_messages.empty());
  clickAt(&ctrl, QPoint(5, 5), Qt::RightButton);
  ASSERT_EQ(m_messages.size(), 1u);
  EXPECT_TRUE(m_messages[0].startsWith(QStringLiteral("The drawing units : ") + ctrl.drawingUnitsName() +
                                       QStringLiteral(" \n")))
      << m_messages[0].toStdString();
  EXPECT_TRUE(m_messages[0].contains(QStringLiteral("\t 121.668182\n"))) << m_messages[0].toStdString();
  EXPECT_TRUE(m_messages[0].endsWith(QStringLiteral("\t 39.765507"))) << m_messages[0].toStdString();
  EXPECT_EQ(ctrl.measureState().measuring, 0);
  EXPECT_EQ(ctrl.measureState().area, 0);
  EXPECT_EQ(ctrl.services().measureMode, ViewerServices::kModeNone);
}

// The outline shows while the result does and goes when its message closes, as do the
// fixed edges of a polygon too small to measure.
TEST_F(MeasureCommandTest, AreaOutlineGoesWhenItsMessageCloses)
{
  start(samplePath("2000/Polygon.dwg"));
  CPQDwgCtrl& ctrl = control();
  const Picture clean = surfacePicture(ctrl);
  const std::vector<QvGePoint3d> vertices = polylineVertices(*ctrl.database());
  ASSERT_EQ(vertices.size(), 10u);
  int differencesShown = 0;
  setMessageBoxHook([&](const QString&) { differencesShown = surfacePicture(ctrl).differences(clean); });
  for (const int count : {10, 2}) {
    SCOPED_TRACE(count);
    differencesShown = 0;
    ASSERT_TRUE(frame().runCommand(CMainFrame::kMeasureArea));
    for (int i = 0; i < count; ++i)
      moveAndClick(ctrl, offBy(ctrl.worldToWindow(vertices[std::size_t(i)]), 1, 1));
    clickAt(&ctrl, QPoint(1, 1), Qt::RightButton);
    EXPECT_GT(differencesShown, 0);
    EXPECT_EQ(surfacePicture(ctrl).differences(clean), 0);
  }
}

// Area and perimeter by the trapezoid rule in XY and the closed 3D outline.
TEST(AreaPolygonTest, AreaAndPerimeterByTheCases)
{
  const double root2 = std::sqrt(2.0);
  const struct
  {
    const char* what;
    std::vector<QvGePoint3d> points;
    int result;
    double area;
    double perimeter;
  } cases[] = {
      {"unit square counter-clockwise", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, 1, 1.0, 4.0},
      {"unit square clockwise", {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, 1, 1.0, 4.0},
      // Two lobes of 0.25 of opposite turn: the signed sum, not 0.5.
      {"bow tie", {{0, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 1, 0}}, 1, 0.0, 2.0 + 2.0 * root2},
      {"bow tie of unequal lobes",
       {{0, 0, 0}, {2, 2, 0}, {2, 0, 0}, {0, 1, 0}},
       1,
       1.0,
       2.0 * root2 + 2.0 + std::sqrt(5.0) + 1.0},
      {"square rising in z: plan area, 3D edges",
       {{0, 0, 0}, {1, 0, 1}, {1, 1, 1}, {0, 1, 0}},
       1,
       1.0,
       2.0 + 2.0 * root2},
      {"two vertices", {{0, 0, 0}, {1, 1, 0}}, 0, 0.0, 0.0},
      {"none", {}, 0, 0.0, 0.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    AreaPolygon polygon;
    for (const QvGePoint3d& point : c.points)
      polygon.append(point);
    double area = -1.0;
    double perimeter = -1.0;
    EXPECT_EQ(polygon.computeAreaAndPerimeter(area, perimeter), c.result);
    EXPECT_NEAR(area, c.area, 1e-12);
    EXPECT_NEAR(perimeter, c.perimeter, 1e-12);
  }
}

class MeasureToolTest : public DwgCtrlTest
{
protected:
  MeasureToolTest()
  {
    setMessageBoxHook([this](const QString& text) { m_messages.push_back(text); });
  }
  ~MeasureToolTest() override { setMessageBoxHook({}); }

  std::vector<QString> m_messages;
};

// The message by the scale, the unit text and the drawing's insertion units.
TEST_F(MeasureToolTest, AreaMessageByScaleUnitsAndVertexCount)
{
  CPQDwgCtrl control;
  place(control, 640, 480);
  ASSERT_EQ(control.OpenDwg(samplePath("2000/Polygon.dwg")), 1);
  control.zoomExtents();
  const std::vector<QvGePoint3d> vertices = polylineVertices(*control.database());
  ASSERT_EQ(vertices.size(), 10u);
  const struct
  {
    const char* what;
    int vertices;
    double scale;
    const char* unitText;
    int insunits;
    const char* label;
    double area;
    double perimeter;
  } cases[] = {
      {"scale 2", 10, 2.0, "", 0, "UnitsUndefined", 4 * 121.668182, 2 * 39.765507},
      {"INSUNITS 6", 10, 1.0, "", 6, "Meters", 121.668182, 39.765507},
      {"INSUNITS 21", 10, 1.0, "", 21, "UnitsMax", 121.668182, 39.765507},
      {"INSUNITS -1", 10, 1.0, "", -1, "UnitsMax", 121.668182, 39.765507},
      {"unit text of spaces, kept as it is", 10, 1.0, "  ", 6, "  ", 121.668182, 39.765507},
      {"two vertices", 2, 1.0, "", 0, nullptr, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    m_messages.clear();
    control.database()->databaseImpl()->header().INSUNITS = c.insunits;
    control.setMeasureScale(c.scale);
    control.setMeasureUnitText(QString::fromLatin1(c.unitText));
    control.startAreaMeasure();
    for (int i = 0; i < c.vertices; ++i)
      moveAndClick(control, offBy(control.worldToWindow(vertices[std::size_t(i)]), -1, 2));
    clickAt(&control, QPoint(1, 1), Qt::RightButton);
    EXPECT_EQ(control.measureState().measuring, 0);
    ASSERT_EQ(m_messages.size(), 1u);
    if (!c.label) {
      EXPECT_EQ(m_messages[0], QStringLiteral("Input point error"));
      continue;
    }
    EXPECT_TRUE(m_messages[0].startsWith(QStringLiteral("The drawing units : %1 \n").arg(QLatin1String(c.label))))
        << m_messages[0].toStdString();
    const std::vector<double> values = messageValues(m_messages[0]);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_NEAR(values[0], c.area, 1e-5);
    EXPECT_NEAR(values[1], c.perimeter, 1e-5);
  }
  const struct
  {
    int insunits;
    const char* name;
  } names[] = {{0, "UnitsUndefined"}, {4, "Millimeters"}, {6, "Meters"},
               {20, "Parsecs"},       {21, "UnitsMax"},   {-1, "UnitsMax"}};
  for (const auto& n : names) {
    control.database()->databaseImpl()->header().INSUNITS = n.insunits;
    EXPECT_EQ(control.drawingUnitsName(), QLatin1String(n.name)) << n.insunits;
  }
  EXPECT_EQ(CPQDwgCtrl().drawingUnitsName(), QString());
}

// Measuring and drawing red lines take the same clicks: starting one ends the other.
TEST_F(MeasureToolTest, MeasuringAndRedLinesEndEachOther)
{
  CPQDwgCtrl control;
  place(control, 640, 480);
  ASSERT_EQ(control.OpenDwg(samplePath("2000/Polygon.dwg")), 1);
  control.startAreaMeasure();
  control.startRedLine();
  EXPECT_EQ(control.measureState().measuring, 0);
  EXPECT_TRUE(control.drawingRedLine());
  control.startDistanceMeasure();
  EXPECT_FALSE(control.drawingRedLine());
  EXPECT_EQ(control.measureState().measuring, 1);
}

// A zoom while the band and the marker are shown paints over both: the band starts again
// from the first point's new place and ending the command leaves the pixels as painted.
TEST_F(MeasureToolTest, AZoomWhileMeasuringLeavesNoStaleBandOrMarker)
{
  CPQDwgCtrl control;
  place(control);
  ASSERT_EQ(control.OpenDwg(samplePath("2000/Line.dwg")), 1);
  control.zoomExtents();
  shownPicture(control);
  const QvGePoint3d start(21.6078, 2.81192, 0);
  const QvGePoint3d end(11.0307, 16.6375, 0);
  control.startDistanceMeasure();
  moveAndClick(control, offBy(control.worldToWindow(start), 1, 1));
  sendMouse(&control, QEvent::MouseMove, QPoint(20, 200), Qt::NoButton);
  EXPECT_EQ(control.measureState().bandEnd.x, 20);

  // Zoomed out about the centre, the line's start moves.
  const POINT startBefore = control.measureState().firstWindow;
  control.zoomOut();
  EXPECT_EQ(control.services().commandActive, 0);
  const Picture painted = shownPicture(control);
  EXPECT_EQ(control.snapMarkerKind(), -1);
  const POINT startAfter = control.worldToWindow(start);
  EXPECT_NE(startAfter.x, startBefore.x);
  EXPECT_EQ(control.measureState().firstWindow.x, startAfter.x);
  EXPECT_EQ(control.measureState().firstWindow.y, startAfter.y);
  EXPECT_EQ(surfacePicture(control).differences(painted), 0);

  // A band and a marker again, then the command given up with a right click.
  sendMouse(&control, QEvent::MouseMove, QPoint(300, 20), Qt::NoButton);
  const POINT endAt = control.worldToWindow(end);
  sendMouse(&control, QEvent::MouseMove, QPoint(endAt.x + 2, endAt.y), Qt::NoButton);
  EXPECT_EQ(control.snapMarkerKind(), 0);
  EXPECT_GT(surfacePicture(control).differences(painted), 0);
  clickAt(&control, QPoint(endAt.x + 2, endAt.y), Qt::RightButton);
  EXPECT_EQ(control.measureState().measuring, 0);
  EXPECT_EQ(control.snapMarkerKind(), -1);
  EXPECT_EQ(surfacePicture(control).differences(painted), 0);
}

// A measurement begun on one drawing ends when another opens: its first point, band and
// snap marker belong to the drawing that is gone.
TEST_F(MeasureToolTest, OpeningADrawingEndsMeasuring)
{
  CPQDwgCtrl control;
  place(control);
  ASSERT_EQ(control.OpenDwg(samplePath("2000/Line.dwg")), 1);
  control.zoomExtents();
  control.startDistanceMeasure();
  const POINT start = control.worldToWindow(QvGePoint3d(21.6078, 2.81192, 0));
  moveAndClick(control, offBy(start, 1, 1));
  sendMouse(&control, QEvent::MouseMove, QPoint(start.x + 1, start.y + 1), Qt::NoButton);
  ASSERT_EQ(control.measureState().clickCount, 1);
  ASSERT_EQ(control.snapMarkerKind(), 0);

  ASSERT_EQ(control.OpenDwg(samplePath("2000/Polygon.dwg")), 1);
  EXPECT_EQ(control.measureState().measuring, 0);
  EXPECT_EQ(control.measureState().clickCount, 0);
  EXPECT_EQ(control.snapMarkerKind(), -1);
  EXPECT_EQ(control.services().measureMode, ViewerServices::kModeNone);
  // A click on the new drawing measures nothing.
  DialogSeen seen;
  readNextMeasureDialog(seen);
  clickAt(&control, QPoint(100, 100));
  QApplication::processEvents();
  EXPECT_FALSE(seen.shown);
  EXPECT_EQ(control.measureState().clickCount, 0);
}

// While measuring, the cursor shows the kind of snap under the pointer.
TEST_F(MeasureToolTest, SnapCursorsFollowTheSnapKind)
{
  const auto imageOf = [](const QCursor& cursor) {
    return cursor.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
  };
  const auto bitmapImage = [&](int resource) {
    return imageOf(*createCursorFromBitmap(snapCursorBitmap(resource), qRgb(255, 255, 255), kSnapCursorHotSpot,
                                           kSnapCursorHotSpot));
  };
  CPQDwgCtrl control;
  place(control);
  ASSERT_EQ(control.OpenDwg(samplePath("2000/Arc.dwg")), 1);
  control.zoomExtents();
  control.startDistanceMeasure();
  // On the arc, at 270 degrees: the centre snaps.
  const POINT onArc = control.worldToWindow(QvGePoint3d(-18.1933, 6.68652 - 8.2931, 0));
  sendMouse(&control, QEvent::MouseMove, QPoint(onArc.x, onArc.y), Qt::NoButton);
  ASSERT_EQ(control.snapState().kind, 1);
  EXPECT_EQ(control.cursor().shape(), Qt::BitmapCursor);
  EXPECT_EQ(control.cursor().hotSpot(), QPoint(kSnapCursorHotSpot, kSnapCursorHotSpot));
  EXPECT_EQ(imageOf(control.cursor()), bitmapImage(kCentreCursor));
  sendMouse(&control, QEvent::MouseMove, QPoint(2, 2), Qt::NoButton);
  EXPECT_EQ(control.snapState().kind, -1);
  EXPECT_EQ(control.cursor().shape(), Qt::CrossCursor);

  // The three bitmaps differ, are transparent where white and opaque at the hot spot.
  const QImage images[] = {bitmapImage(kEndPointCursor), bitmapImage(kMidPointCursor), bitmapImage(kCentreCursor)};
  EXPECT_NE(images[0], images[1]);
  EXPECT_NE(images[1], images[2]);
  EXPECT_NE(images[0], images[2]);
  for (const QImage& image : images) {
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(image.pixel(kSnapCursorHotSpot, kSnapCursorHotSpot)), 255);
  }
  EXPECT_TRUE(snapCursorBitmap(205).isNull());
}

// The dialog puts its reals into the edits and takes back only numbers.
TEST_F(MeasureToolTest, MeasureDialogShowsItsFieldsAndRefusesTextThatIsNoNumber)
{
  CMeasureDlg dialog;
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral(" 测量对话框"));
  dialog.distance = 17.40751234567891;
  dialog.endZ = -2.5;
  dialog.show();
  EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("1111"))->text(), QString());
  EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("1069"))->text(), QStringLiteral("17.4075123456789"));
  EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("1068"))->text(), QStringLiteral("-2.5"));
  EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("1063"))->text(), QStringLiteral("0"));
  dialog.findChild<QLineEdit*>(QStringLiteral("1064"))->setText(QStringLiteral("abc"));
  dialog.accept();
  EXPECT_EQ(m_messages, std::vector<QString>{QStringLiteral("Please enter a number.")});
  EXPECT_TRUE(dialog.isVisible());
  dialog.findChild<QLineEdit*>(QStringLiteral("1064"))->setText(QStringLiteral(" 3.25 "));
  dialog.accept();
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(dialog.startY, 3.25);
}

} // namespace
