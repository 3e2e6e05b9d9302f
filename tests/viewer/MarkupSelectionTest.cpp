#include "DwgCtrlTestSupport.h"
#include "viewer/markups/CPQMDLinear.h"
#include "viewer/markups/CPQMarkerRect.h"
#include "viewer/markups/CPQRedLine.h"
#include "viewer/markups/MarkupMapping.h"
#include "viewer/markups/PickPointTool.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

// Selecting markups on the drawing control, their hover state, and Escape ending the
// running command and the selection.

namespace {

// The red line's highlight, COLORREF as the surface holds it.
constexpr std::uint32_t kMagenta = 0xFF00FF;

int countColour(const Picture& picture, std::uint32_t colour)
{
  return int(std::count(picture.pixels.begin(), picture.pixels.end(), colour));
}

class MarkupSelectionTest : public DwgCtrlTest
{
protected:
  void SetUp() override
  {
    place(m_control);
    ASSERT_EQ(m_control.OpenDwg(samplePath("2000/Line.dwg")), 1);
    shownPicture(m_control);
  }

  void drag(QPoint from, QPoint to)
  {
    sendMouse(&m_control, QEvent::MouseButtonPress, from);
    sendMouse(&m_control, QEvent::MouseMove, (from + to) / 2);
    sendMouse(&m_control, QEvent::MouseMove, to);
    sendMouse(&m_control, QEvent::MouseButtonRelease, to);
  }

  void escape() { sendKey(&m_control, Qt::Key_Escape); }

  CPQRedLine* drawRedLine()
  {
    m_control.startRedLine();
    drag(QPoint(40, 200), QPoint(120, 210));
    m_control.OnRedLineEnd();
    return m_control.markups().items().empty()
               ? nullptr
               : dynamic_cast<CPQRedLine*>(m_control.markups().items().back().get());
  }

  CPQDwgCtrl m_control;
};

TEST_F(MarkupSelectionTest, AClickedRedLineIsDrawnSelectedUntilEscape)
{
  CPQRedLine* line = drawRedLine();
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(countColour(shownPicture(m_control), kMagenta), 0);
  // Near a vertex (within 10 pixels), by the line's own hit test.
  clickAt(&m_control, QPoint(116, 206));
  EXPECT_TRUE(line->isSelected());
  EXPECT_TRUE(line->isHot());
  EXPECT_GT(countColour(shownPicture(m_control), kMagenta), 20);
  // Away from the vertices, in the line's box, nothing is picked.
  clickAt(&m_control, QPoint(60, 202));
  EXPECT_FALSE(line->isSelected());
  EXPECT_EQ(countColour(shownPicture(m_control), kMagenta), 0);

  clickAt(&m_control, QPoint(40, 200));
  ASSERT_TRUE(line->isSelected());
  escape();
  EXPECT_FALSE(line->isSelected());
  EXPECT_EQ(countColour(shownPicture(m_control), kMagenta), 0);
  // Nothing is selected for Delete to act on.
  m_control.deleteSelectedMarkups();
  EXPECT_FALSE(line->isDeleted());
}

TEST_F(MarkupSelectionTest, EscapeCancelsAZoomWindowInTheMiddleOfItsDrag)
{
  const QvGePoint3d corner = m_control.windowToWorld(0, 0);
  const Picture before = surfacePicture(m_control);
  m_control.startZoomWindow();
  sendMouse(&m_control, QEvent::MouseButtonPress, QPoint(60, 50));
  sendMouse(&m_control, QEvent::MouseMove, QPoint(180, 140), Qt::LeftButton);
  escape();
  EXPECT_EQ(m_control.pendingOperation(), -1);
  EXPECT_EQ(m_control.services().commandActive, 0);
  sendMouse(&m_control, QEvent::MouseButtonRelease, QPoint(180, 140));
  // The view is as it was, and no rubber band is left over the drawing.
  EXPECT_LT(m_control.windowToWorld(0, 0).distance(corner), 1e-9);
  EXPECT_EQ(surfacePicture(m_control).differences(before), 0);
  EXPECT_NE(m_control.cursor().shape(), Qt::CrossCursor);
}

TEST_F(MarkupSelectionTest, EscapeEndsEveryCommandInProgress)
{
  // Each started, and given a first click where that does not finish it.
  const struct
  {
    const char* name;
    void (CPQDwgCtrl::*start)();
    bool click;
  } commands[] = {
      {"pan", &CPQDwgCtrl::startPan, true},
      {"distance", &CPQDwgCtrl::startDistanceMeasure, true},
      {"area", &CPQDwgCtrl::startAreaMeasure, true},
      {"aligned dimension", &CPQDwgCtrl::beginAlignedDimension, true},
      {"angular dimension", &CPQDwgCtrl::beginAngularDimension, true},
      {"red line", &CPQDwgCtrl::startRedLine, true},
      {"rectangle", &CPQDwgCtrl::startRectangleMarkup, false},
      {"text box", &CPQDwgCtrl::startTextBoxMarkup, false},
  };
  for (const auto& command : commands) {
    SCOPED_TRACE(command.name);
    (m_control.*command.start)();
    if (command.click)
      clickAt(&m_control, QPoint(100, 100));
    escape();
    EXPECT_EQ(m_control.services().commandActive, 0);
    EXPECT_EQ(m_control.measureState().measuring, 0);
    EXPECT_FALSE(m_control.dimensionPending());
    EXPECT_FALSE(m_control.drawingRedLine());
    EXPECT_EQ(m_control.markupMode(), PickPointTool::kNone);
  }
  // A rectangle dragged half open is dropped with its outline.
  m_control.markups().clear();
  const Picture before = surfacePicture(m_control);
  m_control.startRectangleMarkup();
  sendMouse(&m_control, QEvent::MouseButtonPress, QPoint(50, 50));
  sendMouse(&m_control, QEvent::MouseMove, QPoint(150, 120), Qt::LeftButton);
  escape();
  sendMouse(&m_control, QEvent::MouseButtonRelease, QPoint(150, 120));
  EXPECT_TRUE(m_control.markups().items().empty());
  EXPECT_EQ(surfacePicture(m_control).differences(before), 0);
}

TEST_F(MarkupSelectionTest, EscapeDeselectsTheNotesOfTheLayoutShown)
{
  auto note = std::make_unique<CPQMarkerRect>();
  note->initFromWindowRect(40, 40, 140, 100);
  note->setLayoutName(m_control.layoutName());
  CPQMarkerRect* shown = note.get();
  m_control.markups().append(std::move(note));
  clickAt(&m_control, QPoint(90, 70));
  ASSERT_TRUE(shown->isSelected());
  escape();
  EXPECT_FALSE(shown->isSelected());
}

TEST_F(MarkupSelectionTest, ADimensionGripUnderThePointerShowsItself)
{
  // A horizontal dimension of two clicked points, then picked for grip edit.
  m_control.beginLinearDimension();
  clickAt(&m_control, QPoint(60, 60));
  clickAt(&m_control, QPoint(200, 60));
  clickAt(&m_control, QPoint(130, 30));
  ASSERT_EQ(m_control.markups().items().size(), 1u);
  auto* linear = dynamic_cast<CPQMDLinear*>(m_control.markups().items().front().get());
  ASSERT_NE(linear, nullptr);
  const POINT onLine = markupWorldToWindow(linear->posFirPoint);
  const POINT grip = markupWorldToWindow(linear->posSecPoint);
  clickAt(&m_control, QPoint((onLine.x + grip.x) / 2, (onLine.y + grip.y) / 2));
  ASSERT_EQ(m_control.editedDimension(), linear);
  const Picture before = shownPicture(m_control);

  sendMouse(&m_control, QEvent::MouseMove, QPoint(grip.x + 1, grip.y - 1), Qt::NoButton);
  EXPECT_EQ(m_control.hoveredGrip(), CPQDwgCtrl::kDimensionGrip);
  EXPECT_EQ(m_control.cursor().shape(), Qt::SizeAllCursor);
  EXPECT_GT(linear->hotGrip, 0);
  // The hot grip is drawn in red (COLORREF 0x0000FF) where the grip was blue.
  const Picture hovered = shownPicture(m_control);
  EXPECT_GT(hovered.differences(before), 10);

  sendMouse(&m_control, QEvent::MouseMove, QPoint(grip.x + 40, grip.y + 40), Qt::NoButton);
  EXPECT_EQ(m_control.hoveredGrip(), -1);
  EXPECT_NE(m_control.cursor().shape(), Qt::SizeAllCursor);
  EXPECT_EQ(linear->hotGrip, -1);
  EXPECT_EQ(shownPicture(m_control).differences(before), 0);
}

TEST_F(MarkupSelectionTest, TheTextOfATransparentNoteStandsOutFromTheBackground)
{
  m_control.setBackgroundColor(0x000000);
  const Picture drawing = shownPicture(m_control);
  // Black text goes white on the black screen; red stands out as it is.
  for (const auto& [text, shown] : {std::pair{COLORREF(0x000000), std::uint32_t(0xFFFFFF)},
                                    std::pair{COLORREF(0x0000FF), std::uint32_t(0xFF0000)}}) {
    SCOPED_TRACE(text);
    m_control.markups().clear();
    auto note = std::make_unique<CPQMarkerRect>();
    note->initFromWindowRect(40, 40, 200, 120);
    note->markPoint = markupWindowToWorld(120, 80);
    note->setLayoutName(m_control.layoutName());
    note->content = "MMMMMMMM";
    note->textHeight = pixelsToDrawingUnits(20);
    note->textColor = text;
    note->lineColor = 0x00FF00;
    note->transparent = 1;
    m_control.markups().append(std::move(note));
    m_control.update();
    const Picture picture = shownPicture(m_control);
    int letters = 0;
    for (int y = 45; y < 115; ++y)
      for (int x = 45; x < 195; ++x)
        letters += picture.at(x, y) == shown && drawing.at(x, y) != shown ? 1 : 0;
    EXPECT_GT(letters, 40);
  }
}

} // namespace
