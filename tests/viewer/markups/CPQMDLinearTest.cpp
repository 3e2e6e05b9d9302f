#include "viewer/DwgCtrlTestSupport.h"
#include "viewer/SettingsFile.h"
#include "viewer/markups/CPQMDLinear.h"
#include "viewer/markups/MarkupList.h"
#include "viewer/markups/MarkupMapping.h"
#include "viewer/markups/XmlNode.h"

#include <cmath>
#include <string>

// The linear measure mark on the sample line: placing, label angles, arrowheads, grips,
// feedback, hit test and file element.

namespace {

class LinearTest : public DwgCtrlTest
{
protected:
  void SetUp() override
  {
    place(m_control);
    ASSERT_EQ(m_control.OpenDwg(samplePath("2000/Line.dwg")), 1);
    m_drawing = surfacePicture(m_control);
    // The line's ends (its NAME.txt).
    m_linear.leadFirPoint = CPQGePoint(21.6078, 2.81192, 0);
    m_linear.leadSecPoint = CPQGePoint(11.0307, 16.6375, 0);
    m_linear.posFirPoint = m_linear.leadFirPoint;
    m_linear.posSecPoint = m_linear.leadSecPoint;
    m_linear.textContent = "17.408";
    m_linear.sizes.arrowLen = pixelsToDrawingUnits(8) * 1.001;
    m_linear.sizes.extendLen = pixelsToDrawingUnits(6) * 1.001;
    m_linear.sizes.textHeight = pixelsToDrawingUnits(14) * 1.001;
    m_linear.setLayoutName(QStringLiteral("Model"));
  }

  // Puts the dimension line between two window points.
  void placeOnWindow(int x1, int y1, int x2, int y2)
  {
    m_linear.placeDimensionLine(markupWindowToWorld(x1, y1), markupWindowToWorld(x2, y2));
  }

  Picture drawn(CPQMDLinear& linear)
  {
    const HDC dc = GetDC(m_control.surfaceWindow());
    EXPECT_EQ(linear.draw(dc), 1);
    ReleaseDC(m_control.surfaceWindow(), dc);
    return surfacePicture(m_control);
  }

  CPQDwgCtrl m_control;
  Picture m_drawing;
  CPQMDLinear m_linear;
};

TEST(LinearDefaults, ANewMarkHasTheDefaults)
{
  const CPQMDLinear linear;
  EXPECT_EQ(linear.sizes.arrowLen, 0.5);
  EXPECT_EQ(linear.sizes.extendLen, 0.25);
  EXPECT_EQ(linear.sizes.textHeight, 1.5);
  EXPECT_EQ(linear.textAngle, 0.0);
  EXPECT_EQ(linear.linerType, 0);
  EXPECT_EQ(linear.fontName, "Arial");
  EXPECT_EQ(linear.hotGrip, -1);
}

TEST_F(LinearTest, LabelAnglesFollowTheDimensionLine)
{
  const struct
  {
    int x1, y1, x2, y2;
    double angle;
  } cases[] = {
      {100, 200, 300, 200, 0.0},   {300, 200, 100, 200, 0.0}, // horizontal, either way
      {150, 100, 150, 300, 90.0},  {150, 300, 150, 100, 90.0}, // vertical, either end first
      {100, 100, 200, 200, 315.0}, // falling to the right
      {100, 200, 200, 100, 45.0},
  };
  for (const auto& c : cases) {
    placeOnWindow(c.x1, c.y1, c.x2, c.y2);
    EXPECT_NEAR(m_linear.textAngle, c.angle, 0.01) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
  }
  // Horizontal: the baseline centred over the middle, t / 2 + 0.5 = 7 pixels above.
  placeOnWindow(100, 200, 300, 200);
  const POINT text = markupWorldToWindow(m_linear.textPoint);
  EXPECT_NEAR(text.x, 200, 1);
  EXPECT_NEAR(text.y, 193, 1);
}

TEST_F(LinearTest, AlignedPlacingByTheCursorOffset)
{
  const POINT w1 = markupWorldToWindow(m_linear.leadFirPoint), w2 = markupWorldToWindow(m_linear.leadSecPoint);
  // On the measured line the dimension line stays on the measured points.
  const CPQVector none = m_linear.dimensionLineOffset((w1.x + w2.x) / 2, (w1.y + w2.y) / 2);
  EXPECT_LE(std::abs(none.x) + std::abs(none.y), 2.0);
  // Above the line, the dimension line parallel to it.
  const CPQVector offset = m_linear.dimensionLineOffset((w1.x + w2.x) / 2, (w1.y + w2.y) / 2 - 40);
  m_linear.placeByOffset(offset);
  const POINT p1 = markupWorldToWindow(m_linear.posFirPoint), p2 = markupWorldToWindow(m_linear.posSecPoint);
  EXPECT_NEAR(p1.x - w1.x, offset.x, 1);
  EXPECT_NEAR(p2.y - w2.y, offset.y, 1);
  EXPECT_LT(p1.y, w1.y);
  // The offset is across the measured line.
  EXPECT_NEAR(offset.x * (w2.x - w1.x) + offset.y * (w2.y - w1.y), 0, 2 * std::hypot(w2.x - w1.x, w2.y - w1.y));
  // The same measured pixel gives no offset.
  CPQMDLinear point;
  const CPQVector zero = point.dimensionLineOffset(10, 10);
  EXPECT_EQ(zero.x, 0);
  EXPECT_EQ(zero.y, 0);
}

TEST_F(LinearTest, ArrowheadsOfTheirPixelLength)
{
  for (int arrow : {8, 10}) {
    m_control.update();
    m_linear.sizes.arrowLen = pixelsToDrawingUnits(arrow) * 1.001;
    m_linear.leadFirPoint = markupWindowToWorld(100, 240);
    m_linear.leadSecPoint = markupWindowToWorld(300, 240);
    placeOnWindow(100, 200, 300, 200);
    m_linear.textContent.clear();
    const Picture picture = drawn(m_linear);
    // Tip at the end, the filled triangle inward, nothing beyond the tip.
    EXPECT_EQ(picture.at(100, 200), kRedPixel) << arrow;
    EXPECT_EQ(picture.at(297, 200), kRedPixel) << arrow;
    EXPECT_NE(picture.at(97, 200), kRedPixel) << arrow;
    int base = 0;
    for (int y = 190; y <= 210; ++y)
      base += picture.at(100 + arrow - 1, y) == kRedPixel ? 1 : 0;
    EXPECT_GE(base, 2 * (arrow / 4) + 1) << arrow;
    EXPECT_LE(base, 2 * (arrow / 4) + 2) << arrow;
    // The widest part lies near the base, not at the tip.
    int nearTip = 0;
    for (int y = 190; y <= 210; ++y)
      nearTip += picture.at(101, y) == kRedPixel ? 1 : 0;
    EXPECT_LT(nearTip, base) << arrow;
  }
}

TEST_F(LinearTest, FeedbackDrawnTwiceLeavesThePixels)
{
  const POINT w1 = markupWorldToWindow(m_linear.leadFirPoint), w2 = markupWorldToWindow(m_linear.leadSecPoint);
  m_linear.placeByOffset(m_linear.dimensionLineOffset((w1.x + w2.x) / 2 - 30, (w1.y + w2.y) / 2 - 30));
  const HDC dc = GetDC(m_control.surfaceWindow());
  m_linear.drawInteractive(dc);
  EXPECT_GT(surfacePicture(m_control).differences(m_drawing), 30);
  m_linear.drawInteractive(dc);
  ReleaseDC(m_control.surfaceWindow(), dc);
  EXPECT_EQ(surfacePicture(m_control).differences(m_drawing), 0);
}

TEST_F(LinearTest, HitTestOfLinesAndLabel)
{
  m_linear.leadFirPoint = markupWindowToWorld(100, 240);
  m_linear.leadSecPoint = markupWindowToWorld(300, 240);
  placeOnWindow(100, 200, 300, 200);
  const double tolerance = pixelsToDrawingUnits(5);
  EXPECT_TRUE(m_linear.hitTest(markupWindowToWorld(200, 202), tolerance));
  EXPECT_TRUE(m_linear.hitTest(markupWindowToWorld(100, 220), tolerance));
  EXPECT_TRUE(m_linear.hitTest(m_linear.textPoint, tolerance));
  EXPECT_FALSE(m_linear.hitTest(markupWindowToWorld(200, 225), tolerance));
  EXPECT_FALSE(m_linear.hitTest(markupWindowToWorld(400, 200), tolerance));
  m_linear.setShowStyle(0);
  EXPECT_FALSE(m_linear.hitTest(markupWindowToWorld(200, 202), tolerance));
  m_linear.setShowStyle(1);
  m_linear.setDeleted(true);
  EXPECT_FALSE(m_linear.hitTest(markupWindowToWorld(200, 202), tolerance));
  EXPECT_EQ(m_linear.draw(GetDC(m_control.surfaceWindow())), 0);
}

TEST_F(LinearTest, GripMovesOfEachKind)
{
  m_linear.linerType = 1;
  m_linear.leadFirPoint = markupWindowToWorld(100, 240);
  m_linear.leadSecPoint = markupWindowToWorld(300, 260);
  placeOnWindow(100, 200, 300, 200);
  const std::string label = m_linear.textContent;
  const double angle = m_linear.textAngle;
  // Grip 1 of a horizontal line moves the first point along its row only.
  ASSERT_TRUE(m_linear.hitGrip(100, 240));
  EXPECT_EQ(m_linear.hotGrip, 1);
  m_linear.endGripDrag(markupWindowToWorld(120, 250));
  EXPECT_EQ(m_linear.hotGrip, -1);
  EXPECT_EQ(markupWorldToWindow(m_linear.leadFirPoint).x, 120);
  EXPECT_EQ(markupWorldToWindow(m_linear.leadFirPoint).y, 240);
  EXPECT_EQ(markupWorldToWindow(m_linear.posFirPoint).x, 120);
  EXPECT_EQ(markupWorldToWindow(m_linear.posFirPoint).y, 200);
  // Grip 3 moves the dimension line and the label along the first extension line.
  const POINT text = markupWorldToWindow(m_linear.textPoint);
  ASSERT_TRUE(m_linear.hitGrip(120, 200));
  EXPECT_EQ(m_linear.hotGrip, 3);
  m_linear.endGripDrag(markupWindowToWorld(130, 180));
  EXPECT_EQ(markupWorldToWindow(m_linear.posFirPoint).x, 120);
  EXPECT_EQ(markupWorldToWindow(m_linear.posFirPoint).y, 180);
  EXPECT_EQ(markupWorldToWindow(m_linear.posSecPoint).y, 180);
  EXPECT_EQ(markupWorldToWindow(m_linear.textPoint).y, text.y - 20);
  // Grip 4 the same along the second extension line.
  ASSERT_TRUE(m_linear.hitGrip(300, 180));
  EXPECT_EQ(m_linear.hotGrip, 4);
  m_linear.endGripDrag(markupWindowToWorld(290, 170));
  EXPECT_EQ(markupWorldToWindow(m_linear.posSecPoint).x, 300);
  EXPECT_EQ(markupWorldToWindow(m_linear.posFirPoint).y, 170);
  // Grip 5 moves the label freely; the aligned kind projects grip 2 on the measured line.
  const POINT moved = markupWorldToWindow(m_linear.textPoint);
  ASSERT_TRUE(m_linear.hitGrip(moved.x, moved.y));
  EXPECT_EQ(m_linear.hotGrip, 5);
  m_linear.endGripDrag(markupWindowToWorld(50, 60));
  EXPECT_EQ(markupWorldToWindow(m_linear.textPoint).x, 50);
  EXPECT_EQ(markupWorldToWindow(m_linear.textPoint).y, 60);
  m_linear.linerType = 0;
  ASSERT_TRUE(m_linear.hitGrip(300, 260));
  EXPECT_EQ(m_linear.hotGrip, 2);
  m_linear.endGripDrag(markupWindowToWorld(400, 300));
  const POINT second = markupWorldToWindow(m_linear.leadSecPoint);
  EXPECT_GT(second.x, 300);
  EXPECT_GT(second.y, 260);
  EXPECT_EQ(m_linear.textContent, label);
  EXPECT_EQ(m_linear.textAngle, angle);
  EXPECT_FALSE(m_linear.hitGrip(500, 500));
}

TEST_F(LinearTest, TheElementReadsBackEqualAndRefusesBadSizes)
{
  const POINT w1 = markupWorldToWindow(m_linear.leadFirPoint), w2 = markupWorldToWindow(m_linear.leadSecPoint);
  m_linear.placeByOffset(m_linear.dimensionLineOffset((w1.x + w2.x) / 2 + 40, (w1.y + w2.y) / 2 + 20));
  m_linear.fontName = "Courier";
  m_linear.linerType = 1;
  const std::string element = m_linear.writeElement();
  XmlParseOptions options;
  XmlNode node;
  ASSERT_TRUE(node.parse(element.c_str(), options));
  CPQMDLinear read;
  read.readElement(node);
  EXPECT_EQ(read.writeElement(), element);
  EXPECT_EQ(read.textContent, "17.408");
  EXPECT_EQ(read.linerType, 1);
  EXPECT_EQ(read.fontName, "Courier");
  EXPECT_EQ(read.layoutName(), QStringLiteral("Model"));

  // The same pixels from the markup read back.
  const Picture first = drawn(m_linear);
  m_control.update();
  EXPECT_EQ(drawn(read).differences(first), 0);

  // Lower-case names read; missing children keep the defaults.
  XmlNode lower;
  ASSERT_TRUE(lower.parse("<pqmdlinear><textangle>12.5</textangle><linertype>1</linertype></pqmdlinear>", options));
  CPQMDLinear partial;
  partial.readElement(lower);
  EXPECT_EQ(partial.textAngle, 12.5);
  EXPECT_EQ(partial.linerType, 1);
  EXPECT_EQ(partial.sizes.arrowLen, 0.5);
  EXPECT_EQ(partial.fontName, "Arial");

  for (const char* bad : {"-1", "nan", "1e300"}) {
    const std::string text = std::string("<PQMDLinear><ArrowLen>") + bad + "</ArrowLen><ExtendLen>" + bad +
                             "</ExtendLen><TextHeight>" + bad + "</TextHeight></PQMDLinear>";
    XmlNode badNode;
    ASSERT_TRUE(badNode.parse(text.c_str(), options));
    CPQMDLinear kept;
    kept.readElement(badNode);
    EXPECT_EQ(kept.sizes.arrowLen, 0.5) << bad;
    EXPECT_EQ(kept.sizes.extendLen, 0.25) << bad;
    EXPECT_EQ(kept.sizes.textHeight, 1.5) << bad;
  }
}

TEST_F(LinearTest, TheMarkupFileReaderMakesLinearMarks)
{
  MarkupList list;
  DimensionInputSettings dimension;
  const std::string text = "<PQEntitys>" + m_linear.writeElement() + "</PQEntitys>";
  ASSERT_TRUE(list.appendFromText(text, dimension));
  ASSERT_EQ(list.items().size(), 1u);
  const auto* read = dynamic_cast<const CPQMDLinear*>(list.items().front().get());
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->writeElement(), m_linear.writeElement());
}

} // namespace
