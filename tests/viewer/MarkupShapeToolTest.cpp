#include "DwgCtrlTestSupport.h"
#include "viewer/markups/CPQMarker.h"
#include "viewer/markups/MarkupMapping.h"
#include "viewer/markups/PickPointTool.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

// The outlines that follow the pointer while a note's shape is dragged open.

namespace {

constexpr int kShapeModes[] = {PickPointTool::kRectangle, PickPointTool::kRoundRectangle, PickPointTool::kEllipse,
                               PickPointTool::kTextBox};

bool samePoints(const std::vector<std::vector<POINT>>& a, const std::vector<std::vector<POINT>>& b)
{
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].size() != b[i].size())
      return false;
    for (std::size_t j = 0; j < a[i].size(); ++j)
      if (a[i][j].x != b[i][j].x || a[i][j].y != b[i][j].y)
        return false;
  }
  return true;
}

TEST(PickPointToolTest, RectangleOutlineRunsFromItsPointerRoundTheBox)
{
  // A 100 x 40 drag: the tip 10 right of the left edge and 10 below the bottom.
  const auto outline = shapeOutline(PickPointTool::kRectangle, POINT{50, 60}, POINT{150, 100});
  ASSERT_EQ(outline.size(), 1u);
  const std::vector<std::vector<POINT>> expected{
      {{60, 110}, {90, 100}, {150, 100}, {150, 60}, {50, 60}, {50, 100}, {70, 100}, {60, 110}}};
  EXPECT_TRUE(samePoints(outline, expected));
}

TEST(PickPointToolTest, EveryDirectionOfTheDragGivesTheSameOutline)
{
  const POINT topLeft{40, 30};
  const POINT bottomRight{181, 97};
  const POINT others[][2] = {{bottomRight, topLeft}, {{40, 97}, {181, 30}}, {{181, 30}, {40, 97}}};
  for (int mode : kShapeModes) {
    const auto reference = shapeOutline(mode, topLeft, bottomRight);
    ASSERT_FALSE(reference.empty()) << mode;
    for (const auto& drag : others)
      EXPECT_TRUE(samePoints(shapeOutline(mode, drag[0], drag[1]), reference)) << mode;
  }
}

TEST(PickPointToolTest, RoundedShapesStayInTheirBoxAndCloseAtTheirPointer)
{
  const POINT a{20, 10};
  const POINT b{140, 70};
  for (int mode : {int(PickPointTool::kRoundRectangle), int(PickPointTool::kEllipse)}) {
    const auto outline = shapeOutline(mode, a, b);
    ASSERT_EQ(outline.size(), 1u);
    const std::vector<POINT>& line = outline.front();
    const POINT tip = calloutTip(normalizeBox(a, b));
    EXPECT_EQ(line.front().x, tip.x);
    EXPECT_EQ(line.front().y, tip.y);
    EXPECT_EQ(line.back().x, tip.x);
    EXPECT_EQ(line.back().y, tip.y);
    for (std::size_t i = 1; i + 1 < line.size(); ++i) {
      EXPECT_GE(line[i].x, a.x) << mode;
      EXPECT_LE(line[i].x, b.x) << mode;
      EXPECT_GE(line[i].y, a.y) << mode;
      EXPECT_LE(line[i].y, b.y) << mode;
    }
  }
  // The ellipse opens by pi / 16 on either side of the direction from its centre to the
  // tip, and both ends of the gap run to the tip.
  const auto ellipse = shapeOutline(PickPointTool::kEllipse, a, b).front();
  const double cx = (a.x + b.x) / 2.0;
  const double cy = (a.y + b.y) / 2.0;
  const POINT tip = calloutTip(normalizeBox(a, b));
  const double towardsTip = std::atan2(tip.y - cy, tip.x - cx);
  double nearest = 10.0;
  for (std::size_t i = 1; i + 1 < ellipse.size(); ++i) {
    const double turn = std::remainder(std::atan2(ellipse[i].y - cy, ellipse[i].x - cx) - towardsTip, 2.0 * M_PI);
    nearest = std::min(nearest, std::abs(turn));
  }
  EXPECT_NEAR(nearest, M_PI / 16.0, 0.03);
}

// Drags on a drawing shown by the control.
class ShapeDragTest : public DwgCtrlTest
{
protected:
  void SetUp() override
  {
    place(m_control);
    ASSERT_EQ(m_control.OpenDwg(samplePath("example_2000.dwg")), 1);
    shownPicture(m_control);
  }

  CPQDwgCtrl m_control;
};

TEST_F(ShapeDragTest, OutlinesFollowThePointerAndTheDragMakesItsNote)
{
  const struct
  {
    void (CPQDwgCtrl::*start)();
    int mode;
  } commands[] = {{&CPQDwgCtrl::startRectangleMarkup, PickPointTool::kRectangle},
                  {&CPQDwgCtrl::startRoundRectMarkup, PickPointTool::kRoundRectangle},
                  {&CPQDwgCtrl::startEllipseMarkup, PickPointTool::kEllipse},
                  {&CPQDwgCtrl::startCloudMarkup, PickPointTool::kCloud},
                  {&CPQDwgCtrl::startTextBoxMarkup, PickPointTool::kTextBox}};
  for (const auto& command : commands) {
    (m_control.*command.start)();
    ASSERT_EQ(m_control.markupMode(), command.mode);
    m_control.finishInplaceEdit();
    const Picture before = surfacePicture(m_control);
    sendMouse(&m_control, QEvent::MouseButtonPress, QPoint(200, 150));
    EXPECT_EQ(surfacePicture(m_control).differences(before), 0) << command.mode;
    // The first move draws one outline and erases none.
    sendMouse(&m_control, QEvent::MouseMove, QPoint(100, 90), Qt::LeftButton);
    const Picture first = surfacePicture(m_control);
    EXPECT_GT(first.differences(before), 100) << command.mode;
    // Each further move takes the last outline off and draws the new one.
    sendMouse(&m_control, QEvent::MouseMove, QPoint(60, 40), Qt::LeftButton);
    EXPECT_GT(surfacePicture(m_control).differences(first), 100) << command.mode;
    sendMouse(&m_control, QEvent::MouseMove, QPoint(100, 90), Qt::LeftButton);
    EXPECT_EQ(surfacePicture(m_control).differences(first), 0) << command.mode;
    const std::size_t count = m_control.markups().items().size();
    sendMouse(&m_control, QEvent::MouseButtonRelease, QPoint(100, 90));
    EXPECT_EQ(m_control.markups().items().size(), count + 1) << command.mode;
  }
}

TEST(PickPointToolTest, EveryOutlineDrawnTwiceLeavesTheSurfaceUnchanged)
{
  const HWND window = CreateSurfaceWindow(200, 150);
  const HDC dc = GetDC(window);
  // A picture under the outlines, so that inverting shows on every pixel.
  for (int y = 0; y < 150; y += 7)
    for (int x = 0; x < 200; x += 5)
      SetPixel(dc, x, y, RGB(x, y, 90));
  const auto pixels = [&] {
    std::vector<COLORREF> all;
    for (int y = 0; y < 150; ++y)
      for (int x = 0; x < 200; ++x)
        all.push_back(GetPixel(dc, x, y));
    return all;
  };
  const std::vector<COLORREF> before = pixels();
  for (int mode : {1, 2, 3, 4, 5}) {
    PickPointTool tool;
    tool.setMode(mode);
    tool.buttonDown(POINT{170, 120});
    tool.drawShapeOutline(dc, POINT{30, 20});
    EXPECT_NE(pixels(), before) << mode;
    tool.drawShapeOutline(dc, POINT{50, 35});
    tool.eraseShapeOutline(dc);
    EXPECT_EQ(pixels(), before) << mode;
    EXPECT_FALSE(tool.outlineShown());
  }
  ReleaseDC(window, dc);
  DestroyWindow(window);
}

TEST_F(ShapeDragTest, AGripDragShowsTheReshapedNoteAsItsOutline)
{
  // A note of each kind, selected so that it shows its grips, then dragged by one.
  const struct
  {
    void (CPQDwgCtrl::*start)();
    int grip;
  } notes[] = {{&CPQDwgCtrl::startRectangleMarkup, 2},
               {&CPQDwgCtrl::startRoundRectMarkup, 0},
               {&CPQDwgCtrl::startEllipseMarkup, 4},
               {&CPQDwgCtrl::startCloudMarkup, 5},
               {&CPQDwgCtrl::startTextBoxMarkup, 1}};
  for (const auto& note : notes) {
    m_control.markups().clear();
    (m_control.*note.start)();
    sendMouse(&m_control, QEvent::MouseButtonPress, QPoint(90, 60));
    sendMouse(&m_control, QEvent::MouseMove, QPoint(210, 140), Qt::LeftButton);
    sendMouse(&m_control, QEvent::MouseButtonRelease, QPoint(210, 140));
    m_control.finishInplaceEdit();
    auto* made = dynamic_cast<CPQMarker*>(m_control.markups().items().back().get());
    ASSERT_NE(made, nullptr);
    POINT low{};
    POINT high{};
    made->getScreenBox(low, high);
    const QPoint inside((low.x + high.x) / 2, (low.y + high.y) / 2);
    clickAt(&m_control, inside);
    shownPicture(m_control);
    ASSERT_GT(made->grips.size(), std::size_t(note.grip));
    const POINT grip = markupWorldToWindow(made->grips[std::size_t(note.grip)].position());
    const QPoint from = note.grip == 4 ? inside : QPoint(grip.x, grip.y);
    sendMouse(&m_control, QEvent::MouseButtonPress, from);
    ASSERT_EQ(m_control.markupMode(), PickPointTool::kGripDrag) << note.grip;
    const Picture before = surfacePicture(m_control);
    sendMouse(&m_control, QEvent::MouseMove, from + QPoint(25, 15), Qt::LeftButton);
    const Picture first = surfacePicture(m_control);
    EXPECT_GT(first.differences(before), 50) << note.grip;
    sendMouse(&m_control, QEvent::MouseMove, from + QPoint(-20, 30), Qt::LeftButton);
    sendMouse(&m_control, QEvent::MouseMove, from + QPoint(25, 15), Qt::LeftButton);
    EXPECT_EQ(surfacePicture(m_control).differences(first), 0) << note.grip;
    sendMouse(&m_control, QEvent::MouseButtonRelease, from + QPoint(25, 15));
    EXPECT_EQ(m_control.markupMode(), PickPointTool::kNone);
  }
}

TEST_F(ShapeDragTest, AViewCommandEndsTheShapeMode)
{
  m_control.startEllipseMarkup();
  ASSERT_EQ(m_control.markupMode(), PickPointTool::kEllipse);
  m_control.startPan();
  EXPECT_EQ(m_control.markupMode(), PickPointTool::kNone);
  m_control.startCloudMarkup();
  EXPECT_EQ(m_control.markupMode(), PickPointTool::kCloud);
  m_control.startDistanceMeasure();
  EXPECT_EQ(m_control.markupMode(), PickPointTool::kNone);
}

} // namespace
