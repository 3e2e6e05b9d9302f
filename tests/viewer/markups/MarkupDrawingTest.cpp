#include "viewer/CMainFrame.h"
#include "viewer/CQuovelApp.h"
#include "viewer/DwgCtrlTestSupport.h"
#include "viewer/ViewerAppTestSupport.h"
#include "viewer/WidgetTestSupport.h"
#include "viewer/markups/CPQRedLine.h"
#include "viewer/markups/MarkupMapping.h"

#include <string>
#include <vector>

// Markups on screen: drawn after the drawing on the layout they belong to, at the window
// positions of their drawing points, and made by dragging on the layout shown.

namespace {

class MarkupDrawingTest : public DwgCtrlTest
{
protected:
  MarkupDrawingTest()
  {
    setMessageBoxHook([this](const QString& text) { m_messages.push_back(text); });
  }
  ~MarkupDrawingTest() override { setMessageBoxHook({}); }

  // The drawing points under two window pixels, as the file holds them.
  static std::string lineElement(CPQDwgCtrl& control, POINT a, POINT b, const char* layout)
  {
    const CPQGePoint from(control.windowToWorld(a.x, a.y));
    const CPQGePoint to(control.windowToWorld(b.x, b.y));
    return "<PQRedLine><RLPoint>" + from.toText() + "</RLPoint><RLPoint>" + to.toText() + "</RLPoint><MarkLayoutName>" +
           layout + "</MarkLayoutName></PQRedLine>";
  }

  // Red in the picture at the point and on the middle of the segment, where the drawing
  // alone is not red.
  static void expectRedLine(const Picture& shown, const Picture& drawing, POINT a, POINT b, bool red)
  {
    for (const POINT p : {a, b, POINT{(a.x + b.x) / 2, (a.y + b.y) / 2}}) {
      SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
      ASSERT_NE(drawing.at(p.x, p.y), kRedPixel);
      EXPECT_EQ(shown.at(p.x, p.y) == kRedPixel, red);
    }
  }

  std::vector<QString> m_messages;
  TempFolder m_files;
};

TEST_F(MarkupDrawingTest, RedLinesShowOnTheirLayout)
{
  CPQDwgCtrl control;
  place(control);
  ASSERT_EQ(control.OpenDwg(samplePath("example_2000.dwg")), 1);
  EXPECT_EQ(control.layoutName(), QStringLiteral("Model"));
  const POINT modelA{60, 50}, modelB{250, 170};
  const POINT paperA{40, 200}, paperB{280, 30};
  const std::string modelLine = lineElement(control, modelA, modelB, "model");
  const Picture modelDrawing = shownPicture(control);
  control.switchLayout(QStringLiteral("Layout1"));
  const std::string paperLine = lineElement(control, paperA, paperB, "Layout1");
  const Picture paperDrawing = shownPicture(control);
  control.switchLayout(QStringLiteral("Model"));

  const std::string file = "<PQEntitys>" + modelLine + paperLine + "</PQEntitys>";
  ASSERT_TRUE(control.openMarkupsFrom(QString::fromStdString(m_files.write("hand.mrk", file))));
  ASSERT_EQ(control.markups().items().size(), 2u);
  Picture shown = shownPicture(control);
  expectRedLine(shown, modelDrawing, modelA, modelB, true);
  expectRedLine(shown, modelDrawing, paperA, paperB, false);

  control.switchLayout(QStringLiteral("Layout1"));
  shown = shownPicture(control);
  expectRedLine(shown, paperDrawing, modelA, modelB, false);
  expectRedLine(shown, paperDrawing, paperA, paperB, true);
  EXPECT_TRUE(m_messages.empty());
}

TEST_F(MarkupDrawingTest, ARedLineDrawnRightAfterAnOpenBelongsToTheLayoutShown)
{
  CPQDwgCtrl control;
  place(control);
  ASSERT_EQ(control.OpenDwg(samplePath("example_2000.dwg")), 1);
  const Picture drawing = shownPicture(control);
  control.startRedLine();
  ASSERT_TRUE(control.drawingRedLine());
  sendMouse(&control, QEvent::MouseButtonPress, QPoint(50, 60));
  sendMouse(&control, QEvent::MouseMove, QPoint(150, 60));
  sendMouse(&control, QEvent::MouseMove, QPoint(150, 160));
  sendMouse(&control, QEvent::MouseButtonRelease, QPoint(150, 160));
  ASSERT_EQ(control.markups().items().size(), 1u);
  const auto& line = dynamic_cast<const CPQRedLine&>(*control.markups().items()[0]);
  EXPECT_EQ(line.layoutName(), QStringLiteral("Model"));
  EXPECT_EQ(line.getEntityId(), 0);
  ASSERT_EQ(line.points().size(), 3u);
  const POINT corner = markupWorldToWindow(line.points()[1]);
  EXPECT_EQ(corner.x, 150);
  EXPECT_EQ(corner.y, 60);
  EXPECT_TRUE(control.markups().changed());
  control.update();
  expectRedLine(shownPicture(control), drawing, POINT{50, 60}, POINT{150, 60}, true);

  // The line stays on its drawing points when the view changes.
  control.zoomOut();
  const POINT from = markupWorldToWindow(line.points()[0]);
  const POINT to = markupWorldToWindow(line.points()[1]);
  EXPECT_LT(to.x - from.x, 60);
  const Picture zoomed = shownPicture(control);
  EXPECT_EQ(zoomed.at((from.x + to.x) / 2, from.y), kRedPixel);
  // The zoom was a view command: red lines start again.
  EXPECT_FALSE(control.drawingRedLine());
  control.startRedLine();

  // A second drag makes a second line until the command is ended.
  sendMouse(&control, QEvent::MouseButtonPress, QPoint(200, 200));
  sendMouse(&control, QEvent::MouseMove, QPoint(210, 205));
  sendMouse(&control, QEvent::MouseButtonRelease, QPoint(210, 205));
  control.OnRedLineEnd();
  sendMouse(&control, QEvent::MouseButtonPress, QPoint(20, 20));
  sendMouse(&control, QEvent::MouseButtonRelease, QPoint(20, 20));
  ASSERT_EQ(control.markups().items().size(), 2u);
  EXPECT_EQ(control.markups().items()[1]->getEntityId(), 1);

  // A view command started meanwhile takes the drags.
  control.startRedLine();
  control.startPan();
  EXPECT_FALSE(control.drawingRedLine());
  sendMouse(&control, QEvent::MouseButtonPress, QPoint(20, 20));
  sendMouse(&control, QEvent::MouseButtonRelease, QPoint(20, 20));
  EXPECT_EQ(control.markups().items().size(), 2u);
}

// A click without a drag draws nothing, so it keeps no line: three clicks, then the
// command's end, leave the list empty and unchanged.
TEST_F(MarkupDrawingTest, ClicksWithoutADragAddNoRedLine)
{
  CPQDwgCtrl control;
  place(control);
  ASSERT_EQ(control.OpenDwg(samplePath("example_2000.dwg")), 1);
  control.startRedLine();
  for (const QPoint at : {QPoint(50, 60), QPoint(120, 90), QPoint(200, 150)}) {
    sendMouse(&control, QEvent::MouseButtonPress, at);
    sendMouse(&control, QEvent::MouseButtonRelease, at);
  }
  EXPECT_TRUE(control.drawingRedLine());
  control.OnRedLineEnd();
  EXPECT_TRUE(control.markups().items().empty());
  EXPECT_FALSE(control.markups().changed());
  EXPECT_EQ(control.markupsToText().find("PQRedLine"), std::string::npos);
}

TEST_F(MarkupDrawingTest, RedLinesAreNearOnlyAtTheirVertices)
{
  CPQDwgCtrl control;
  place(control);
  ASSERT_EQ(control.OpenDwg(samplePath("example_2000.dwg")), 1);
  CPQRedLine line;
  line.addPoint(100, 100);
  line.addPoint(200, 100);
  const CPQGePoint vertex = line.points()[0];
  const double tolerance = pixelsToDrawingUnits(10);
  const struct
  {
    int x;
    int y;
    int hot;
  } cases[] = {{100, 100, 1}, {106, 94, 1}, {150, 100, 0}, {112, 100, 0}, {200, 91, 1}};
  for (const auto& item : cases) {
    SCOPED_TRACE(testing::Message() << item.x << "," << item.y);
    EXPECT_EQ(line.hitTest(item.x, item.y), item.hot);
    EXPECT_EQ(line.isHot(), item.hot != 0);
    EXPECT_EQ(line.isSelected(), item.hot != 0);
  }
  // Exactly the tolerance away still counts.
  CPQRedLine edge;
  edge.addDrawingPoint(CPQGePoint(vertex.x + tolerance, vertex.y));
  EXPECT_EQ(edge.hitTest(100, 100), 1);
  EXPECT_EQ(CPQRedLine().hitTest(100, 100), 0);

  // The window box of the vertices: lower-left, then upper-right on the screen.
  line.addPoint(150, 40);
  POINT first{}, second{};
  line.getScreenBox(first, second);
  EXPECT_EQ(first.x, 100);
  EXPECT_EQ(first.y, 100);
  EXPECT_EQ(second.x, 200);
  EXPECT_EQ(second.y, 40);
}

TEST_F(MarkupDrawingTest, AHotLineAndAMonochromeDrawChangeThePen)
{
  CPQDwgCtrl control;
  place(control);
  ASSERT_EQ(control.OpenDwg(samplePath("example_2000.dwg")), 1);
  const HWND window = CreateSurfaceWindow(60, 20);
  const HDC dc = GetDC(window);
  const auto pixelsOf = [&](CPQRedLine& line, bool black) {
    RECT all{0, 0, 60, 20};
    FillRect(dc, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
    line.setPrintMode(black);
    line.draw(dc);
    line.setPrintMode(false);
    std::vector<COLORREF> row;
    for (int x = 0; x < 60; ++x)
      row.push_back(GetPixel(dc, x, 10));
    return row;
  };
  CPQRedLine line;
  line.addPoint(5, 10);
  line.addPoint(55, 10);
  // Two pixels wide, solid, with the wide pen's round ends.
  std::vector<COLORREF> row = pixelsOf(line, false);
  const auto red = std::count(row.begin(), row.end(), COLORREF(0x0000FF));
  EXPECT_GE(red, 50);
  EXPECT_EQ(red + std::count(row.begin(), row.end(), COLORREF(0xFFFFFF)), 60);
  EXPECT_EQ(GetPixel(dc, 30, 9) == 0x0000FF || GetPixel(dc, 30, 11) == 0x0000FF, true);
  row = pixelsOf(line, true);
  EXPECT_EQ(std::count(row.begin(), row.end(), COLORREF(0)), red);
  line.hitTest(5, 10);
  ASSERT_TRUE(line.isHot());
  row = pixelsOf(line, false);
  const auto magenta = std::count(row.begin(), row.end(), COLORREF(0xFF00FF));
  EXPECT_GT(magenta, 15);
  EXPECT_LT(magenta, 40);
  row = pixelsOf(line, true);
  const auto black = std::count(row.begin(), row.end(), COLORREF(0));
  EXPECT_EQ(black, magenta);
  CPQRedLine single;
  single.addPoint(30, 10);
  row = pixelsOf(single, false);
  EXPECT_EQ(std::count(row.begin(), row.end(), COLORREF(0xFFFFFF)), 60);
  ReleaseDC(window, dc);
  DestroyWindow(window);
}

using MarkupFrameTest = ViewerAppTest;

TEST_F(MarkupFrameTest, ClosingAsksAboutChangedMarkups)
{
  std::vector<QString> questions;
  setQuestionHook([&](const QString& text) {
    questions.push_back(text);
    return false;
  });
  CMainFrame& main = start(samplePath("example_2000.dwg"));
  ASSERT_TRUE(control().database());
  EXPECT_TRUE(main.runCommand(CMainFrame::kRedLine));
  EXPECT_TRUE(control().drawingRedLine());
  EXPECT_TRUE(main.runCommand(CMainFrame::kRedLineEnd));
  EXPECT_FALSE(main.runCommand(CMainFrame::kRedLineEnd));
  EXPECT_TRUE(control().askSaveMarkups());
  EXPECT_TRUE(questions.empty());
  control().markups().setChanged(true);
  main.close();
  setQuestionHook({});
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0], QString::fromUtf8("保存所作标记到文件中？"));
}

} // namespace
