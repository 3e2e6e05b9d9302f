#include "viewer/DwgCtrlTestSupport.h"
#include "viewer/markups/CPQMDRadius.h"
#include "viewer/markups/MarkupMapping.h"
#include "viewer/markups/XmlNode.h"

#include <algorithm>
#include <cmath>
#include <string>

// The radius measure mark on the sample circle: its label, the arrow's tip on the curve,
// the landing, grips, feedback and file element.

namespace {

class RadiusTest : public DwgCtrlTest
{
protected:
  void SetUp() override
  {
    place(m_control);
    ASSERT_EQ(m_control.OpenDwg(samplePath("2000/circle.dwg")), 1);
    m_drawing = surfacePicture(m_control);
    // The circle of the sample (its NAME.txt).
    m_radius.centerPt = CPQGePoint(23.4493, -1.09239, 0);
    m_radius.radius = 13.5304;
    m_radius.endAngle = 6.2831852;
    m_radius.sizes.arrowLen = pixelsToDrawingUnits(10) * 1.001;
    m_radius.sizes.textHeight = pixelsToDrawingUnits(14) * 1.001;
    m_radius.setLayoutName(QStringLiteral("Model"));
  }

  CPQDwgCtrl m_control;
  Picture m_drawing;
  CPQMDRadius m_radius;
};

TEST_F(RadiusTest, TheLabelFollowsTheMeasureSettings)
{
  const struct
  {
    int decimals;
    const char* unit;
    const char* text;
  } cases[] = {
      {3, "", "R13.530"},  {3, " mm ", "R13.530 mm"}, {0, "", "R14"},       {1, "  ", "R13.5"},
      {4, "", "R13.5304"}, {5, "", "R13.5304"},       {-1, "", "R13.5304"},
  };
  const POINT centre = markupWorldToWindow(m_radius.centerPt);
  for (const auto& c : cases) {
    m_control.setMeasureDecimals(c.decimals);
    m_control.setMeasureUnitText(QString::fromUtf8(c.unit));
    m_radius.placeText(markupWindowToWorld(centre.x + 80, centre.y - 60), true);
    EXPECT_EQ(m_radius.textContent, c.text) << c.decimals;
  }
}

TEST_F(RadiusTest, TheArrowTipLiesOnTheCirclesPixels)
{
  // Outside the circle, up and to the right of it.
  const POINT centre = markupWorldToWindow(m_radius.centerPt);
  const double reach = drawingUnitsToPixels(m_radius.radius) + 20;
  m_radius.placeText(markupWindowToWorld(centre.x + 0.8 * reach, centre.y - 0.6 * reach), true);
  const POINT tip = markupWorldToWindow(m_radius.arrowStart);
  const std::uint32_t background = m_drawing.at(2, 2);
  bool onCircle = false;
  for (int y = tip.y - 1; y <= tip.y + 1; ++y)
    for (int x = tip.x - 1; x <= tip.x + 1; ++x)
      onCircle = onCircle || m_drawing.at(x, y) != background;
  EXPECT_TRUE(onCircle) << tip.x << "," << tip.y;
  // Right of the elbow: a landing of two text heights to the right, the label after it.
  const POINT elbow = markupWorldToWindow(m_radius.postionPt), end = markupWorldToWindow(m_radius.endArrowPt);
  EXPECT_EQ(end.y, elbow.y);
  EXPECT_NEAR(end.x - elbow.x, 2 * 14, 1);
  EXPECT_GT(markupWorldToWindow(m_radius.textPt).x, end.x);

  const HDC dc = GetDC(m_control.surfaceWindow());
  ASSERT_EQ(m_radius.draw(dc), 1);
  ReleaseDC(m_control.surfaceWindow(), dc);
  const Picture drawn = surfacePicture(m_control);
  EXPECT_EQ(drawn.at(tip.x, tip.y), kRedPixel);
  int labelRed = 0;
  const POINT label = markupWorldToWindow(m_radius.textPt);
  for (int y = label.y - 16; y < label.y + 4; ++y)
    for (int x = label.x; x < std::min(label.x + 70, drawn.width); ++x)
      labelRed += drawn.at(x, y) == kRedPixel ? 1 : 0;
  EXPECT_GT(labelRed, 15);
  EXPECT_TRUE(m_radius.hitTest(m_radius.postionPt, pixelsToDrawingUnits(5)));
  EXPECT_FALSE(m_radius.hitTest(markupWindowToWorld(5, 235), pixelsToDrawingUnits(5)));
}

TEST_F(RadiusTest, FeedbackDrawnTwiceLeavesThePixels)
{
  const POINT centre = markupWorldToWindow(m_radius.centerPt);
  m_radius.placeText(markupWindowToWorld(centre.x - 90, centre.y + 50), true);
  const HDC dc = GetDC(m_control.surfaceWindow());
  m_radius.drawInteractive(dc);
  EXPECT_GT(surfacePicture(m_control).differences(m_drawing), 30);
  m_radius.drawInteractive(dc);
  ReleaseDC(m_control.surfaceWindow(), dc);
  EXPECT_EQ(surfacePicture(m_control).differences(m_drawing), 0);
}

TEST_F(RadiusTest, GripMovesOfEachKind)
{
  const POINT centre = markupWorldToWindow(m_radius.centerPt);
  m_radius.placeText(markupWindowToWorld(centre.x + 90, centre.y - 70), true);
  const std::string label = m_radius.textContent;
  // Grip 2 moves the landing's end along its row and the label by as much.
  const POINT end = markupWorldToWindow(m_radius.endArrowPt), text = markupWorldToWindow(m_radius.textPt);
  ASSERT_TRUE(m_radius.hitGrip(end.x, end.y));
  EXPECT_EQ(m_radius.hotGrip, 2);
  m_radius.endGripDrag(markupWindowToWorld(end.x + 15, end.y + 9));
  EXPECT_EQ(markupWorldToWindow(m_radius.endArrowPt).x, end.x + 15);
  EXPECT_EQ(markupWorldToWindow(m_radius.endArrowPt).y, end.y);
  EXPECT_EQ(markupWorldToWindow(m_radius.textPt).x, text.x + 15);
  EXPECT_EQ(m_radius.hotGrip, -1);
  // Grip 3 moves the label only.
  const POINT moved = markupWorldToWindow(m_radius.textPt);
  ASSERT_TRUE(m_radius.hitGrip(moved.x, moved.y));
  m_radius.endGripDrag(markupWindowToWorld(20, 20));
  EXPECT_EQ(markupWorldToWindow(m_radius.textPt).x, 20);
  // Grip 1 takes the elbow to the point; the landing's end keeps its column.
  const POINT elbow = markupWorldToWindow(m_radius.postionPt);
  const LONG endColumn = markupWorldToWindow(m_radius.endArrowPt).x;
  ASSERT_TRUE(m_radius.hitGrip(elbow.x, elbow.y));
  m_radius.endGripDrag(markupWindowToWorld(elbow.x, elbow.y - 20));
  EXPECT_EQ(markupWorldToWindow(m_radius.endArrowPt).x, endColumn);
  EXPECT_EQ(markupWorldToWindow(m_radius.endArrowPt).y, markupWorldToWindow(m_radius.postionPt).y);
  EXPECT_EQ(m_radius.textContent, label);
}

TEST_F(RadiusTest, TheElementReadsBackEqualAndRefusesBadSizes)
{
  const POINT centre = markupWorldToWindow(m_radius.centerPt);
  m_radius.placeText(markupWindowToWorld(centre.x + 90, centre.y - 70), true);
  m_radius.fontName = "Courier";
  const std::string element = m_radius.writeElement();
  XmlParseOptions options;
  XmlNode node;
  ASSERT_TRUE(node.parse(element.c_str(), options));
  CPQMDRadius read;
  read.readElement(node);
  EXPECT_EQ(read.writeElement(), element);
  EXPECT_EQ(read.textContent, "R13.530");
  EXPECT_EQ(read.endAngle, 6.283);
  // A markup read back has no box until a hit test on its leader gives it the leader's.
  const CPQGePoint onLeader((read.arrowStart.x + read.postionPt.x) / 2, (read.arrowStart.y + read.postionPt.y) / 2,
                            read.arrowStart.z);
  EXPECT_TRUE(read.hitTest(onLeader, pixelsToDrawingUnits(5)));
  EXPECT_EQ(read.minPoint().x, std::min({read.arrowStart.x, read.postionPt.x, read.endArrowPt.x}));
  EXPECT_EQ(read.minPoint().y, std::min({read.arrowStart.y, read.postionPt.y, read.endArrowPt.y}));
  EXPECT_EQ(read.maxPoint().x, std::max({read.arrowStart.x, read.postionPt.x, read.endArrowPt.x}));
  EXPECT_EQ(read.maxPoint().y, std::max({read.arrowStart.y, read.postionPt.y, read.endArrowPt.y}));

  // The same pixels from the markup read back.
  const HDC dc = GetDC(m_control.surfaceWindow());
  m_radius.draw(dc);
  const Picture first = surfacePicture(m_control);
  m_control.update();
  read.draw(dc);
  ReleaseDC(m_control.surfaceWindow(), dc);
  EXPECT_EQ(surfacePicture(m_control).differences(first), 0);

  for (const char* bad : {"-1", "nan", "1e300"}) {
    const std::string text = std::string("<PQMDRadius><ArrowLen>") + bad + "</ArrowLen><ExtendLen>" + bad +
                             "</ExtendLen><TextHeight>" + bad + "</TextHeight></PQMDRadius>";
    XmlNode badNode;
    ASSERT_TRUE(badNode.parse(text.c_str(), options));
    CPQMDRadius kept;
    kept.readElement(badNode);
    EXPECT_EQ(kept.sizes.arrowLen, 0.5) << bad;
    EXPECT_EQ(kept.sizes.extendLen, 0.25) << bad;
    EXPECT_EQ(kept.sizes.textHeight, 1.5) << bad;
  }
}

} // namespace
