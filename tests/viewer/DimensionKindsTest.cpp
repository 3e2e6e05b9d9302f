#include "DwgCtrlTestSupport.h"
#include "QvTestSupport.h"
#include "ScopedEnvironment.h"
#include "TempFolder.h"
#include "viewer/CDimSettingsDlg.h"
#include "viewer/CQuovelApp.h"
#include "viewer/markups/CPQMDAngler.h"
#include "viewer/markups/CPQMDLinear.h"
#include "viewer/markups/CPQMDRadius.h"
#include "viewer/markups/MarkupMapping.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

// Angular and radius dimensions by clicks, grip edits, properties and the context menu of
// dimension markups, and every kind saved to a markup file and read back.

namespace {

// A line and a circle of the test's drawing (drawing units).
struct Segment
{
  QvGePoint3d start;
  QvGePoint3d end;
  QvGePoint3d middle() const { return start + (end - start) / 2; }
};
// Lines at right angles meeting at (30, 0), one parallel to the first, and a circle.
const Segment kAcross{{30, 0, 0}, {50, 0, 0}};
const Segment kUp{{30, 2, 0}, {30, 20, 0}};
const Segment kParallel{{30, -10, 0}, {50, -10, 0}};
const QvGePoint3d kCentre(70, 5, 0);
constexpr double kRadius = 8.0;

std::string dxfLine(const Segment& line)
{
  std::ostringstream out;
  out << "  0\r\nLINE\r\n  8\r\n0\r\n 10\r\n"
      << line.start.x << "\r\n 20\r\n"
      << line.start.y << "\r\n 30\r\n0.0\r\n"
      << " 11\r\n"
      << line.end.x << "\r\n 21\r\n"
      << line.end.y << "\r\n 31\r\n0.0\r\n";
  return out.str();
}

// The sample's DXF of one line with the lines and the circle added to its entities.
std::string testDrawing()
{
  std::ifstream file(sampleFile("2007/Line.dxf"), std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  std::string text = bytes.str();
  std::ostringstream circle;
  circle << "  0\r\nCIRCLE\r\n  8\r\n0\r\n 10\r\n"
         << kCentre.x << "\r\n 20\r\n"
         << kCentre.y << "\r\n 30\r\n0.0\r\n"
         << " 40\r\n"
         << kRadius << "\r\n";
  const std::string added = dxfLine(kAcross) + dxfLine(kUp) + dxfLine(kParallel) + circle.str();
  text.insert(text.find("  0\r\nENDSEC\r\n", text.find("ENTITIES\r\n")), added);
  return text;
}

void moveTo(QWidget& widget, POINT at, Qt::MouseButton held = Qt::NoButton)
{
  sendMouse(&widget, QEvent::MouseMove, QPoint(at.x, at.y), held);
}

void moveToAndClick(QWidget& widget, POINT at, Qt::MouseButton button = Qt::LeftButton)
{
  moveTo(widget, at);
  clickAt(&widget, QPoint(at.x, at.y), button);
}

POINT shiftedBy(POINT at, int dx, int dy)
{
  return POINT{at.x + dx, at.y + dy};
}

class DimensionKindsTest : public DwgCtrlTest
{
protected:
  DimensionKindsTest()
  {
    setMessageBoxHook([this](const QString& text) { m_messages.push_back(text); });
  }
  ~DimensionKindsTest() override { setMessageBoxHook({}); }

  void open(const QString& path)
  {
    place(m_control, 480, 360);
    ASSERT_EQ(m_control.OpenDwg(path), 1);
    m_control.zoomExtents();
    m_drawing = shownPicture(m_control);
  }
  void openTestDrawing() { open(QString::fromStdString(m_files.write("lines.dxf", testDrawing()))); }

  POINT window(const QvGePoint3d& point) const { return m_control.worldToWindow(point); }
  POINT onCircle(double angle) const
  {
    return window(kCentre + QvGeVector3d(std::cos(angle), std::sin(angle), 0) * kRadius);
  }

  // Angular: the two lines picked at their middles, the arc through the point.
  void angular(const Segment& first, const Segment& second, POINT arc)
  {
    m_control.beginAngularDimension();
    moveToAndClick(m_control, window(first.middle()));
    moveToAndClick(m_control, window(second.middle()));
    moveTo(m_control, shiftedBy(arc, 3, 3));
    moveToAndClick(m_control, arc);
  }
  // Radius: the circle picked right of its centre, the label at the point.
  void radius(POINT label)
  {
    m_control.beginRadiusDimension();
    moveToAndClick(m_control, onCircle(0));
    moveTo(m_control, shiftedBy(label, -4, 2));
    moveToAndClick(m_control, label);
  }
  // Aligned: the measured points at the first line's ends, the dimension line below.
  void aligned()
  {
    m_control.beginAlignedDimension();
    moveToAndClick(m_control, window(kAcross.start));
    moveToAndClick(m_control, window(kAcross.end));
    moveToAndClick(m_control, shiftedBy(window(kAcross.middle()), 0, 25));
  }

  template <class Mark> Mark* last() const
  {
    const auto& items = m_control.markups().items();
    return items.empty() ? nullptr : dynamic_cast<Mark*>(items.back().get());
  }

  TempFolder m_files;
  CPQDwgCtrl m_control;
  Picture m_drawing;
  std::vector<QString> m_messages;
};

TEST_F(DimensionKindsTest, TheRadiusOfTheSampleCircleReadsItsRadiusWithTheArrowOnTheCircle)
{
  open(samplePath("2000/circle.dwg"));
  const QvGePoint3d centre(23.4493, -1.09239, 0);
  const double sampleRadius = 13.5304;
  const POINT pick = window(centre + QvGeVector3d(sampleRadius, 0, 0));
  m_control.beginRadiusDimension();
  EXPECT_EQ(m_control.cursor().shape(), Qt::PointingHandCursor);
  // Beside the circle nothing is picked and the tool waits.
  moveToAndClick(m_control, shiftedBy(window(centre), 8, 8));
  ASSERT_TRUE(m_control.dimensionPending());
  EXPECT_TRUE(m_control.markups().items().empty());
  moveToAndClick(m_control, shiftedBy(pick, 1, -1));
  const POINT label = shiftedBy(pick, 40, -50);
  moveTo(m_control, shiftedBy(label, 5, 5));
  moveToAndClick(m_control, label);
  EXPECT_FALSE(m_control.dimensionPending());
  const auto* mark = last<CPQMDRadius>();
  ASSERT_NE(mark, nullptr);
  EXPECT_EQ(mark->textContent, "R13.530");
  EXPECT_NEAR(mark->radius, sampleRadius, 1e-4);
  EXPECT_EQ(mark->layoutName(), m_control.layoutName());
  EXPECT_TRUE(m_control.markups().changed());
  // The tip lies on a pixel of the circle as the drawing shows it.
  const POINT tip = markupWorldToWindow(mark->arrowStart);
  const std::uint32_t background = m_drawing.at(0, 0);
  int onCircle = 0;
  for (int dy = -1; dy <= 1; ++dy)
    for (int dx = -1; dx <= 1; ++dx)
      onCircle += m_drawing.at(tip.x + dx, tip.y + dy) != background ? 1 : 0;
  EXPECT_GT(onCircle, 0) << tip.x << ", " << tip.y;
  // Toward the label from the centre.
  const POINT c = window(centre);
  EXPECT_GT(tip.x, c.x);
  EXPECT_LT(tip.y, c.y);
}

// The angle is the one on the side of the third click, whichever line comes first.
TEST_F(DimensionKindsTest, LinesAtRightAnglesRead90OnTheClickedSideEitherWay)
{
  openTestDrawing();
  const POINT inside = window(QvGePoint3d(36, 6, 0));
  const struct
  {
    const Segment* first;
    const Segment* second;
    const char* text;
  } cases[] = {{&kAcross, &kUp, "90.000"}, {&kUp, &kAcross, "90.000"}};
  for (const auto& c : cases) {
    angular(*c.first, *c.second, inside);
    EXPECT_FALSE(m_control.dimensionPending());
    const auto* mark = last<CPQMDAngler>();
    ASSERT_NE(mark, nullptr) << c.text;
    EXPECT_EQ(mark->textContent, c.text);
    EXPECT_NEAR(mark->interPt.x, 30, 0.2);
    EXPECT_NEAR(mark->interPt.y, 0, 0.2);
  }
  EXPECT_EQ(m_control.markups().items().size(), 2u);
  EXPECT_TRUE(m_messages.empty());
}

TEST_F(DimensionKindsTest, ParallelLinesAreRefusedWithAMessageAndNoMarkup)
{
  openTestDrawing();
  const Picture before = surfacePicture(m_control);
  m_control.beginAngularDimension();
  moveToAndClick(m_control, window(kAcross.middle()));
  moveToAndClick(m_control, window(kParallel.middle()));
  ASSERT_EQ(m_messages.size(), 1u);
  EXPECT_EQ(m_messages.front(), QStringLiteral("Lines are parallel."));
  EXPECT_FALSE(m_control.dimensionPending());
  EXPECT_TRUE(m_control.markups().items().empty());
  // The line's marker went with the tool.
  EXPECT_EQ(surfacePicture(m_control).differences(before), 0);
}

// Every preview on the window is inverting: moved, drawn twice or taken off by a right
// click, it leaves the pixels it found, and the right click adds nothing.
TEST_F(DimensionKindsTest, EveryPreviewDrawnTwiceLeavesTheSurface)
{
  openTestDrawing();
  const Picture before = surfacePicture(m_control);
  const POINT away = window(QvGePoint3d(40, 12, 0));
  const struct
  {
    const char* name;
    void (CPQDwgCtrl::*begin)();
    std::vector<POINT> clicks;
  } cases[] = {
      {"aligned", &CPQDwgCtrl::beginAlignedDimension, {window(kAcross.start), window(kAcross.end)}},
      {"straight", &CPQDwgCtrl::beginLinearDimension, {window(kAcross.start), window(kUp.end)}},
      {"angular", &CPQDwgCtrl::beginAngularDimension, {window(kAcross.middle()), window(kUp.middle())}},
      {"radius", &CPQDwgCtrl::beginRadiusDimension, {onCircle(1.0)}},
  };
  for (const auto& c : cases) {
    (m_control.*c.begin)();
    for (const POINT& click : c.clicks)
      moveToAndClick(m_control, click);
    moveTo(m_control, away);
    moveTo(m_control, shiftedBy(away, 9, 7));
    const Picture previewed = surfacePicture(m_control);
    EXPECT_GT(previewed.differences(before), 20) << c.name;
    // The markup's own inverting feedback drawn twice more.
    CPQMeasureMark* markup = m_control.dimensionMarkup();
    ASSERT_NE(markup, nullptr) << c.name;
    const HDC dc = GetDC(m_control.surfaceWindow());
    markup->drawInteractive(dc);
    EXPECT_GT(surfacePicture(m_control).differences(previewed), 20) << c.name;
    markup->drawInteractive(dc);
    ReleaseDC(m_control.surfaceWindow(), dc);
    EXPECT_EQ(surfacePicture(m_control).differences(previewed), 0) << c.name;
    clickAt(&m_control, QPoint(away.x + 9, away.y + 7), Qt::RightButton);
    EXPECT_FALSE(m_control.dimensionPending()) << c.name;
    EXPECT_TRUE(m_control.markups().items().empty()) << c.name;
    EXPECT_EQ(surfacePicture(m_control).differences(before), 0) << c.name;
  }
}

// A click on a placed dimension selects it for grip edit by its kind; a grip dragged
// moves the markup, leaves no preview behind and marks the markups changed.
TEST_F(DimensionKindsTest, GripsOfEachKindAreDraggedAfterAClickOnTheMarkup)
{
  openTestDrawing();
  aligned();
  angular(kAcross, kUp, window(QvGePoint3d(36, 6, 0)));
  radius(shiftedBy(onCircle(0.5), 40, -30));
  ASSERT_EQ(m_control.markups().items().size(), 3u);
  const struct
  {
    int mode;
    std::function<CPQGePoint(CPQEntity&)> grip;
    std::function<POINT(CPQEntity&)> body;
  } cases[] = {
      {4, [](CPQEntity& m) { return static_cast<CPQMDLinear&>(m).posFirPoint; },
       [](CPQEntity& m) {
         const auto& l = static_cast<CPQMDLinear&>(m);
         return markupWorldToWindow(CPQGePoint((l.posFirPoint.x + l.posSecPoint.x) / 2, l.posFirPoint.y, 0));
       }},
      {5, [](CPQEntity& m) { return static_cast<CPQMDAngler&>(m).textPos; },
       [](CPQEntity& m) { return markupWorldToWindow(static_cast<CPQMDAngler&>(m).firstPos); }},
      {6, [](CPQEntity& m) { return static_cast<CPQMDRadius&>(m).endArrowPt; },
       [](CPQEntity& m) {
         const auto& r = static_cast<CPQMDRadius&>(m);
         return markupWorldToWindow(CPQGePoint((r.postionPt.x + r.endArrowPt.x) / 2, r.postionPt.y, 0));
       }},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    CPQEntity& markup = *m_control.markups().items()[i];
    m_control.markups().setChanged(false);
    moveToAndClick(m_control, cases[i].body(markup));
    ASSERT_EQ(m_control.editedDimension(), &markup) << cases[i].mode;
    EXPECT_EQ(m_control.dimensionMode(), cases[i].mode);
    EXPECT_TRUE(markup.isSelected());
    const std::string element = markup.writeElement();
    const POINT grip = markupWorldToWindow(cases[i].grip(markup));
    const POINT to = shiftedBy(grip, 12, 9);
    moveTo(m_control, grip);
    sendMouse(&m_control, QEvent::MouseButtonPress, QPoint(grip.x, grip.y));
    moveTo(m_control, shiftedBy(grip, 5, 5), Qt::LeftButton);
    moveTo(m_control, to, Qt::LeftButton);
    sendMouse(&m_control, QEvent::MouseButtonRelease, QPoint(to.x, to.y));
    EXPECT_NE(markup.writeElement(), element) << cases[i].mode;
    EXPECT_TRUE(m_control.markups().changed());
    EXPECT_EQ(m_control.editedDimension(), &markup);
  }
  // A click beside every markup ends the edit and deselects.
  CPQEntity& radiusMark = *m_control.markups().items()[2];
  moveToAndClick(m_control, POINT{2, 2});
  EXPECT_EQ(m_control.editedDimension(), nullptr);
  EXPECT_EQ(m_control.dimensionMode(), 0);
  EXPECT_FALSE(radiusMark.isSelected());
}

TEST_F(DimensionKindsTest, TheContextMenuEditsPropertiesAndDeletes)
{
  openTestDrawing();
  radius(shiftedBy(onCircle(0.5), 40, -30));
  auto* mark = last<CPQMDRadius>();
  ASSERT_NE(mark, nullptr);
  const DimensionInputSettings defaults = m_control.settings().dimension;
  const std::unique_ptr<QMenu> menu = m_control.dimensionMenu(*mark);
  EXPECT_EQ(menu->objectName(), QStringLiteral("233"));
  const QList<QAction*> actions = menu->actions();
  ASSERT_EQ(actions.size(), 2);
  EXPECT_EQ(actions[0]->data().toInt(), 32858);
  EXPECT_EQ(actions[0]->text(), QString::fromUtf8("特性"));
  EXPECT_EQ(actions[1]->data().toInt(), 32859);
  EXPECT_EQ(actions[1]->text(), QString::fromUtf8("删除"));

  // Properties: the single form, filled from the markup; OK gives it the values.
  QString shownText;
  QTimer::singleShot(0, [&] {
    auto* dialog = dynamic_cast<CDimSettingsDlg*>(QApplication::activeModalWidget());
    if (!dialog)
      return;
    EXPECT_TRUE(dialog->singleDimension());
    auto* text = dialog->findChild<QLineEdit*>(QStringLiteral("1113"));
    auto* height = dialog->findChild<QLineEdit*>(QStringLiteral("1114"));
    shownText = text->text();
    text->setText(QStringLiteral("R 2"));
    height->setText(QStringLiteral("3.25"));
    dialog->accept();
  });
  m_control.markups().setChanged(false);
  actions[0]->trigger();
  EXPECT_EQ(shownText, QStringLiteral("R8.000"));
  EXPECT_EQ(mark->textContent, "R 2");
  EXPECT_EQ(mark->sizes.textHeight, 3.25);
  EXPECT_TRUE(m_control.markups().changed());
  // Not saved to global: the defaults stay.
  EXPECT_EQ(m_control.settings().dimension.textHeight, defaults.textHeight);

  // Deletion: the markup stays in the list, deleted, and leaves the window.
  actions[1]->trigger();
  EXPECT_TRUE(mark->isDeleted());
  EXPECT_EQ(shownPicture(m_control).differences(m_drawing), 0);
  EXPECT_EQ(
      m_control.pickDimensionMarkupAt(markupWorldToWindow(mark->endArrowPt).x, markupWorldToWindow(mark->endArrowPt).y),
      nullptr);
}

// Each kind made by clicks, saved to a markup file and read back through the control:
// the same points, sizes and texts, the same pixels, and the settings element read back
// under a locale whose decimal mark is a comma.
TEST_F(DimensionKindsTest, EachKindSavesAndReloadsEqualWithTheSamePixels)
{
  const ScopedEnvironment environment("LC_ALL", "de_DE.UTF-8");
  NumericLocale german("de_DE.UTF-8");
  ASSERT_TRUE(german.isSet()) << "the German locale is missing";
  openTestDrawing();
  // Sizes of three decimals, as the file keeps them: sizes derived from the zoom keep
  // four and may then draw a pixel apart once read back.
  m_control.settings().dimension = DimensionInputSettings{2.5, 0.25, u"Arial", 1.5};
  aligned();
  angular(kAcross, kUp, window(QvGePoint3d(36, 6, 0)));
  radius(shiftedBy(onCircle(0.5), 40, -30));
  ASSERT_EQ(m_control.markups().items().size(), 3u);
  m_control.settings().dimension.extend = 0.125;
  m_control.settings().dimension.fontName = u"Sans";
  const DimensionInputSettings saved = m_control.settings().dimension;
  const Picture shown = shownPicture(m_control);
  // Every field a kind keeps, points to 6 decimals and lengths to 3.
  auto fields = [](const CPQEntity& markup) {
    std::vector<std::pair<double, double>> values;
    auto point = [&](const CPQGePoint& p) {
      for (const double v : {p.x, p.y, p.z})
        values.push_back({v, 1e-6});
    };
    const auto& mark = dynamic_cast<const CPQMeasureMark&>(markup);
    for (const double size : {mark.sizes.arrowLen, mark.sizes.extendLen, mark.sizes.textHeight})
      values.push_back({size, 1e-3});
    if (const auto* l = dynamic_cast<const CPQMDLinear*>(&markup)) {
      for (const CPQGePoint* p : {&l->leadFirPoint, &l->leadSecPoint, &l->posFirPoint, &l->posSecPoint, &l->textPoint})
        point(*p);
      values.push_back({l->textAngle, 1e-3});
      values.push_back({double(l->linerType), 0});
    } else if (const auto* a = dynamic_cast<const CPQMDAngler*>(&markup)) {
      for (const CPQGePoint* p : {&a->firEdgeStart, &a->firEdgeEnd, &a->secEdgeStart, &a->secEdgeEnd, &a->interPt,
                                  &a->firstPos, &a->sectPos, &a->textPos})
        point(*p);
      values.push_back({a->textAngle, 1e-3});
    } else if (const auto* r = dynamic_cast<const CPQMDRadius*>(&markup)) {
      for (const CPQGePoint* p : {&r->centerPt, &r->arrowStart, &r->postionPt, &r->endArrowPt, &r->textPt})
        point(*p);
      for (const double v : {r->radius, r->startAngle, r->endAngle})
        values.push_back({v, 1e-3});
    }
    return values;
  };
  std::vector<std::vector<std::pair<double, double>>> before;
  std::vector<std::string> texts;
  for (const auto& markup : m_control.markups().items()) {
    before.push_back(fields(*markup));
    texts.push_back(dynamic_cast<const CPQMeasureMark&>(*markup).textContent + "|" +
                    dynamic_cast<const CPQMeasureMark&>(*markup).fontName + "|" + markup->layoutName().toStdString());
  }
  const QString path = QString::fromStdString(m_files.file("kinds.mrk"));
  ASSERT_TRUE(m_control.saveMarkupsTo(path));
  m_control.markups().clear();
  m_control.settings().dimension = DimensionInputSettings();
  ASSERT_TRUE(m_control.openMarkupsFrom(path));
  ASSERT_EQ(m_control.markups().items().size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    const CPQEntity& markup = *m_control.markups().items()[i];
    const std::vector<std::pair<double, double>> after = fields(markup);
    ASSERT_EQ(after.size(), before[i].size()) << i;
    for (std::size_t k = 0; k < after.size(); ++k)
      EXPECT_NEAR(after[k].first, before[i][k].first, before[i][k].second + 1e-9) << i << " field " << k;
    EXPECT_EQ(dynamic_cast<const CPQMeasureMark&>(markup).textContent + "|" +
                  dynamic_cast<const CPQMeasureMark&>(markup).fontName + "|" + markup.layoutName().toStdString(),
              texts[i]);
  }
  EXPECT_EQ(shownPicture(m_control).differences(shown), 0);
  // The settings element: sizes back, the font left as it was.
  EXPECT_EQ(m_control.settings().dimension.extend, saved.extend);
  EXPECT_NEAR(m_control.settings().dimension.arrowSize, saved.arrowSize, 1e-3);
  EXPECT_NEAR(m_control.settings().dimension.textHeight, saved.textHeight, 1e-3);
  EXPECT_EQ(m_control.settings().dimension.fontName, DimensionInputSettings().fontName);
}

} // namespace

// Each open puts the three sizes back to their start values, whether derived from the last
// drawing's zoom or chosen by the user (the dialog, a markup file); the font stays. The next
// dimension then derives them from the new drawing's zoom.
TEST_F(DimensionKindsTest, EachOpenPutsTheSizesBackAndKeepsTheFont)
{
  const DimensionInputSettings start;
  open(samplePath("2000/circle.dwg"));
  m_control.beginAlignedDimension();
  m_control.cancelDimension();
  DimensionInputSettings& sizes = m_control.settings().dimension;
  ASSERT_NE(sizes.extend, start.extend);
  for (const bool chosen : {false, true}) {
    SCOPED_TRACE(chosen);
    if (chosen) {
      sizes.textHeight = 7;
      sizes.extend = 0.3;
      sizes.arrowSize = 2;
      sizes.fontName = u"Sans";
    }
    open(samplePath("2000/Line.dwg"));
    EXPECT_EQ(sizes.extend, start.extend);
    EXPECT_EQ(sizes.arrowSize, start.arrowSize);
    EXPECT_EQ(sizes.textHeight, start.textHeight);
  }
  EXPECT_EQ(sizes.fontName, QvString(u"Sans"));
  m_control.beginAlignedDimension();
  m_control.cancelDimension();
  EXPECT_NE(sizes.extend, start.extend);
}
