#include "DragSupport.h"
#include "DwgCtrlTestSupport.h"
#include "viewer/markups/CPQMDAngler.h"
#include "viewer/markups/CPQMDLinear.h"
#include "viewer/markups/MarkupMapping.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

// Linear dimensions placed by clicks on the drawing control.

namespace {

// The sample line's ends (its NAME.txt).
const QvGePoint3d kLineStart(21.6078, 2.81192, 0);
const QvGePoint3d kLineEnd(11.0307, 16.6375, 0);

void moveAndClick(QWidget& widget, POINT at, Qt::MouseButton button = Qt::LeftButton)
{
  sendMouse(&widget, QEvent::MouseMove, QPoint(at.x, at.y), Qt::NoButton);
  clickAt(&widget, QPoint(at.x, at.y), button);
}

POINT offBy(POINT at, int dx, int dy)
{
  return POINT{at.x + dx, at.y + dy};
}

class DimInputControlTest : public DwgCtrlTest
{
protected:
  void SetUp() override
  {
    place(m_control);
    ASSERT_EQ(m_control.OpenDwg(samplePath("2000/Line.dwg")), 1);
    m_control.zoomExtents();
    shownPicture(m_control);
    m_start = m_control.worldToWindow(kLineStart);
    m_end = m_control.worldToWindow(kLineEnd);
  }

  // Clicks near both ends of the line.
  void clickTheLinesEnds()
  {
    moveAndClick(m_control, offBy(m_start, 1, 1));
    moveAndClick(m_control, offBy(m_end, -1, 1));
  }

  const CPQMDLinear* onlyLinear() const
  {
    if (m_control.markups().items().size() != 1)
      return nullptr;
    return dynamic_cast<const CPQMDLinear*>(m_control.markups().items().front().get());
  }

  CPQDwgCtrl m_control;
  POINT m_start = {};
  POINT m_end = {};
};

TEST_F(DimInputControlTest, AnAlignedDimensionOfTheLineReadsItsLength)
{
  for (const char* unit : {"", "mm"}) {
    m_control.markups().clear();
    m_control.setMeasureUnitText(QString::fromLatin1(unit));
    m_control.beginAlignedDimension();
    ASSERT_TRUE(m_control.dimensionPending());
    clickTheLinesEnds();
    const POINT above{(m_start.x + m_end.x) / 2, (m_start.y + m_end.y) / 2 - 40};
    sendMouse(&m_control, QEvent::MouseMove, QPoint(above.x, above.y), Qt::NoButton);
    moveAndClick(m_control, above);
    EXPECT_FALSE(m_control.dimensionPending());
    const CPQMDLinear* linear = onlyLinear();
    ASSERT_NE(linear, nullptr);
    EXPECT_EQ(linear->textContent, std::string("17.408") + (*unit ? " mm" : ""));
    EXPECT_EQ(linear->linerType, 0);
    EXPECT_EQ(linear->layoutName(), m_control.layoutName());
    EXPECT_NEAR(linear->leadFirPoint.x, kLineStart.x, 0.01);
    EXPECT_NEAR(linear->leadSecPoint.y, kLineEnd.y, 0.01);
    // The dimension line lies above the line, parallel to it.
    EXPECT_LT(markupWorldToWindow(linear->posFirPoint).y, m_start.y);
    EXPECT_LT(markupWorldToWindow(linear->posSecPoint).y, m_end.y);
    EXPECT_TRUE(m_control.markups().changed());
  }
}

TEST_F(DimInputControlTest, AStraightDimensionRightOfTheOriginsIsVertical)
{
  m_control.beginLinearDimension();
  clickTheLinesEnds();
  const POINT right{std::max(m_start.x, m_end.x) + 30, (m_start.y + m_end.y) / 2};
  moveAndClick(m_control, right);
  const CPQMDLinear* linear = onlyLinear();
  ASSERT_NE(linear, nullptr);
  EXPECT_EQ(linear->linerType, 1);
  EXPECT_EQ(markupWorldToWindow(linear->posFirPoint).x, right.x);
  EXPECT_EQ(markupWorldToWindow(linear->posSecPoint).x, right.x);
  EXPECT_NEAR(linear->textAngle, 90.0, 0.01);
  EXPECT_EQ(linear->textContent, "17.408");
}

TEST_F(DimInputControlTest, ARightClickTakesThePreviewOffAndAddsNothing)
{
  const Picture before = surfacePicture(m_control);
  m_control.beginAlignedDimension();
  clickTheLinesEnds();
  sendMouse(&m_control, QEvent::MouseMove, QPoint(m_start.x - 30, m_start.y - 30), Qt::NoButton);
  sendMouse(&m_control, QEvent::MouseMove, QPoint(m_start.x - 40, m_start.y - 35), Qt::NoButton);
  EXPECT_GT(surfacePicture(m_control).differences(before), 30);
  clickAt(&m_control, QPoint(m_start.x - 40, m_start.y - 35), Qt::RightButton);
  EXPECT_FALSE(m_control.dimensionPending());
  EXPECT_TRUE(m_control.markups().items().empty());
  EXPECT_EQ(surfacePicture(m_control).differences(before), 0);
}

TEST_F(DimInputControlTest, ADimensionIsPickedNearItsLinesOnly)
{
  m_control.beginLinearDimension();
  clickTheLinesEnds();
  const POINT right{std::max(m_start.x, m_end.x) + 30, (m_start.y + m_end.y) / 2};
  moveAndClick(m_control, right);
  ASSERT_NE(onlyLinear(), nullptr);
  CPQEntity* placed = m_control.markups().items().front().get();
  EXPECT_EQ(m_control.pickDimensionMarkupAt(right.x - 2, right.y + 10), placed);
  EXPECT_EQ(m_control.pickDimensionMarkupAt(right.x + 40, right.y), nullptr);
  m_control.startDistanceMeasure();
  EXPECT_EQ(m_control.pickDimensionMarkupAt(right.x - 2, right.y + 10), nullptr);
  m_control.beginAlignedDimension();
  m_control.cancelDimension();
  m_control.setLayoutName(QStringLiteral("Layout1"));
  EXPECT_EQ(m_control.pickDimensionMarkupAt(right.x - 2, right.y + 10), nullptr);
  m_control.setLayoutName(placed->layoutName());
  placed->setDeleted(true);
  EXPECT_EQ(m_control.pickDimensionMarkupAt(right.x - 2, right.y + 10), nullptr);

  // While the marker last found under the pointer is hidden, no dimension is found.
  placed->setDeleted(false);
  m_control.startRectangleMarkup();
  dragAcross(m_control, QPoint(4, 4), QPoint(40, 30));
  CPQEntity* marker = m_control.markups().items().back().get();
  ASSERT_NE(marker, placed);
  ASSERT_TRUE(m_control.contextMenuAt(POINT{20, 15}));
  ASSERT_EQ(m_control.contextMarkerId(), marker->getEntityId());
  marker->setShowStyle(0);
  EXPECT_EQ(m_control.pickDimensionMarkupAt(right.x - 2, right.y + 10), nullptr);
  marker->setShowStyle(1);
  EXPECT_EQ(m_control.pickDimensionMarkupAt(right.x - 2, right.y + 10), placed);
}

TEST_F(DimInputControlTest, MeasuringRedLinesAndDimensionsEndEachOther)
{
  m_control.beginAlignedDimension();
  m_control.startRedLine();
  EXPECT_FALSE(m_control.dimensionPending());
  EXPECT_TRUE(m_control.drawingRedLine());
  m_control.beginLinearDimension();
  EXPECT_FALSE(m_control.drawingRedLine());
  EXPECT_TRUE(m_control.dimensionPending());
  m_control.startDistanceMeasure();
  EXPECT_FALSE(m_control.dimensionPending());
  m_control.beginAlignedDimension();
  EXPECT_EQ(m_control.measureState().measuring, 0);
  EXPECT_TRUE(m_control.dimensionPending());
}

// Angles between edges of 2000/Polygon.dwg, a regular decagon: three consecutive
// vertices from its NAME.txt, the inner angle at the middle one 144 degrees.
class AngularOnPolygonTest : public DwgCtrlTest
{
protected:
  static inline const QvGePoint3d kA{28.9217, 8.88171, 0};
  static inline const QvGePoint3d kB{30.6459, 5.29844, 0};
  static inline const QvGePoint3d kC{34.1471, 3.41302, 0};

  void SetUp() override
  {
    place(m_control);
    ASSERT_EQ(m_control.OpenDwg(samplePath("2000/Polygon.dwg")), 1);
    m_control.zoomExtents();
    shownPicture(m_control);
  }

  POINT window(const QvGePoint3d& point) const { return m_control.worldToWindow(point); }
  static QvGePoint3d between(const QvGePoint3d& a, const QvGePoint3d& b) { return a + (b - a) * 0.5; }

  // Picks the two edges at their middles and places the arc at the point; the markup
  // added, or null.
  const CPQMDAngler* measure(const QvGePoint3d& first, const QvGePoint3d& second, const QvGePoint3d& arc)
  {
    m_control.markups().clear();
    m_control.beginAngularDimension();
    moveAndClick(m_control, window(first));
    moveAndClick(m_control, window(second));
    sendMouse(&m_control, QEvent::MouseMove, QPoint(window(arc).x + 3, window(arc).y), Qt::NoButton);
    moveAndClick(m_control, window(arc));
    if (m_control.markups().items().size() != 1)
      return nullptr;
    return dynamic_cast<const CPQMDAngler*>(m_control.markups().items().front().get());
  }

  static bool near(const CPQGePoint& point, const QvGePoint3d& expected)
  {
    return point.toPoint3d().distance(expected) < 2e-4;
  }

  CPQDwgCtrl m_control;
};

TEST_F(AngularOnPolygonTest, TheAngleOnTheClickedSideOfTwoEdgesFromTheirOwnVertices)
{
  const QvGeVector3d towardA = (kA - kB).unitCopy(), towardC = (kC - kB).unitCopy();
  // Inside the polygon toward the chord AC, beyond the vertex, and between one edge and
  // the other's extension.
  const QvGePoint3d inside = kB + (between(kA, kC) - kB) * 2.0;
  const QvGePoint3d opposite = kB - (between(kA, kC) - kB) * 2.0;
  const QvGePoint3d aside = kB + (towardC - towardA).unitCopy() * 2.5;
  const struct
  {
    const char* name;
    QvGePoint3d first;
    QvGePoint3d second;
    QvGePoint3d arc;
    const char* label;
  } cases[] = {
      {"inside, AB first", between(kA, kB), between(kB, kC), inside, "144.000"},
      {"inside, BC first", between(kB, kC), between(kA, kB), inside, "144.000"},
      {"vertically opposite", between(kA, kB), between(kB, kC), opposite, "144.000"},
      {"beside", between(kA, kB), between(kB, kC), aside, "36.000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CPQMDAngler* angler = measure(c.first, c.second, c.arc);
    ASSERT_NE(angler, nullptr);
    EXPECT_EQ(angler->textContent, c.label);
    // The edges as the drawing holds them: the vertex and the edges' far ends.
    EXPECT_TRUE(near(angler->interPt, kB));
    EXPECT_TRUE(near(angler->firEdgeEnd, kA) || near(angler->firEdgeEnd, kC));
    EXPECT_TRUE(near(angler->secEdgeEnd, kA) || near(angler->secEdgeEnd, kC));
    EXPECT_TRUE(near(angler->firEdgeStart, kB) || near(angler->firEdgeStart, kA) || near(angler->firEdgeStart, kC));
    // The arc ends on the rays that bound the clicked angle, counter-clockwise from the
    // first to the second.
    const QvGePoint3d vertex = angler->interPt.toPoint3d();
    const QvGeVector3d first = angler->firstPos.toPoint3d() - vertex, second = angler->sectPos.toPoint3d() - vertex;
    const double firstAlong = std::max(std::abs(first.unitCopy().dot(towardA)), std::abs(first.unitCopy().dot(towardC)));
    EXPECT_NEAR(firstAlong, 1.0, 1e-6);
    EXPECT_GT(first.cross(second).z, 0.0);
    EXPECT_NEAR(first.norm(), second.norm(), 1e-9);
    const QvGeVector3d toArc = c.arc - kB;
    EXPECT_GT((first.unitCopy() + second.unitCopy()).dot(toArc), 0.0);
  }
}

TEST_F(AngularOnPolygonTest, AClickOnTheLabelSelectsTheMarkup)
{
  const CPQMDAngler* angler = measure(between(kA, kB), between(kB, kC), kB + (between(kA, kC) - kB) * 2.0);
  ASSERT_NE(angler, nullptr);
  const POINT label = markupWorldToWindow(angler->textPos);
  // The label lies clear of the arc and the edges.
  EXPECT_EQ(m_control.pickDimensionMarkupAt(label.x, label.y - 2), angler);
  clickAt(&m_control, QPoint(label.x, label.y - 2));
  EXPECT_EQ(m_control.editedDimension(), angler);
  EXPECT_TRUE(angler->isSelected());
}

} // namespace

// The same with a drawing whose redraw is too slow for live panning (or was never timed):
// the pan made on release ends the pan command too.
TEST_F(DimInputControlTest, APanOnReleaseDuringADimensionHandsTheCursorBackToIt)
{
  for (const double extentsTime : {0.0, 0.9}) {
    SCOPED_TRACE(extentsTime);
    m_control.beginAlignedDimension();
    moveAndClick(m_control, offBy(m_control.worldToWindow(kLineStart), 1, 1));
    moveAndClick(m_control, offBy(m_control.worldToWindow(kLineEnd), -1, 1));
    m_control.startPan();
    m_control.setExtentsTime(extentsTime);
    const QvGePoint3d before = m_control.windowToWorld(30, 30);
    sendMouse(&m_control, QEvent::MouseButtonPress, QPoint(30, 30), Qt::MiddleButton);
    sendMouse(&m_control, QEvent::MouseMove, QPoint(42, 38), Qt::MiddleButton);
    EXPECT_NE(m_control.services().commandActive, 0);
    sendMouse(&m_control, QEvent::MouseButtonRelease, QPoint(42, 38), Qt::MiddleButton);
    const QvGePoint3d after = m_control.windowToWorld(42, 38);
    EXPECT_LT(after.distance(before), 1e-6);
    EXPECT_EQ(m_control.services().commandActive, 0);
    EXPECT_EQ(m_control.services().savedMode, ViewerServices::kModePan);
    const POINT start = m_control.worldToWindow(kLineStart);
    const POINT end = m_control.worldToWindow(kLineEnd);
    const POINT above{(start.x + end.x) / 2, (start.y + end.y) / 2 - 40};
    moveAndClick(m_control, above);
    ASSERT_FALSE(m_control.markups().items().empty());
    const auto* linear = dynamic_cast<const CPQMDLinear*>(m_control.markups().items().back().get());
    ASSERT_NE(linear, nullptr);
    EXPECT_LT(markupWorldToWindow(linear->posFirPoint).y, start.y);
    EXPECT_EQ(linear->textContent, "17.408");
    EXPECT_FALSE(m_control.dimensionPending());
  }
}

// Pan chosen while a dimension is placed, then a middle drag: the first live step ends
// the pan command (the mode before it kept), and the dimension takes the cursor again.
TEST_F(DimInputControlTest, APanDuringADimensionHandsTheCursorBackToIt)
{
  m_control.beginAlignedDimension();
  clickTheLinesEnds();
  m_control.startPan();
  m_control.setExtentsTime(0.1);
  sendMouse(&m_control, QEvent::MouseButtonPress, QPoint(30, 30), Qt::MiddleButton);
  sendMouse(&m_control, QEvent::MouseMove, QPoint(42, 38), Qt::MiddleButton);
  EXPECT_EQ(m_control.services().commandActive, 0);
  EXPECT_EQ(m_control.services().mode, ViewerServices::kModeNone);
  EXPECT_EQ(m_control.services().savedMode, ViewerServices::kModePan);
  sendMouse(&m_control, QEvent::MouseButtonRelease, QPoint(42, 38), Qt::MiddleButton);
  const POINT start = m_control.worldToWindow(kLineStart);
  const POINT end = m_control.worldToWindow(kLineEnd);
  const POINT above{(start.x + end.x) / 2, (start.y + end.y) / 2 - 40};
  moveAndClick(m_control, above);
  const CPQMDLinear* linear = onlyLinear();
  ASSERT_NE(linear, nullptr);
  EXPECT_LT(markupWorldToWindow(linear->posFirPoint).y, start.y);
  EXPECT_EQ(linear->textContent, "17.408");
}
