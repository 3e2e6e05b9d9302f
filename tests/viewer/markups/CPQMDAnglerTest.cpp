#include "viewer/DwgCtrlTestSupport.h"
#include "viewer/SettingsFile.h"
#include "viewer/markups/CPQMDAngler.h"
#include "viewer/markups/MarkupMapping.h"
#include "viewer/markups/XmlNode.h"

#include <cmath>
#include <memory>
#include <string>

// The angular measure mark: its angle between two lines, the arc placed by the cursor,
// its pixels, grips and file element.

namespace {

class AnglerTest : public DwgCtrlTest
{
protected:
  void SetUp() override
  {
    place(m_control);
    ASSERT_EQ(m_control.OpenDwg(samplePath("2000/Line.dwg")), 1);
    ASSERT_EQ(CPQDwgCtrl::getActiveDwgCtrl(), &m_control);
  }

  CPQGePoint at(int x, int y) const { return markupWindowToWorld(x, y); }

  // Lines from the vertex pixel (160, 150): the first toward the first pixel, the second
  // toward the second, each picked near its far end.
  std::unique_ptr<CPQMDAngler> mark(POINT first, POINT second) const
  {
    auto angler = std::make_unique<CPQMDAngler>();
    angler->firEdgeStart = at(160, 150);
    angler->firEdgeEnd = at(first.x, first.y);
    angler->secEdgeStart = at(160, 150);
    angler->secEdgeEnd = at(second.x, second.y);
    angler->setLayoutName(QStringLiteral("Model"));
    return angler;
  }

  CPQDwgCtrl m_control;
};

TEST_F(AnglerTest, ANewMarkHasTheDefaults)
{
  const CPQMDAngler angler;
  EXPECT_EQ(angler.sizes.arrowLen, 0.5);
  EXPECT_EQ(angler.sizes.extendLen, 0.25);
  EXPECT_EQ(angler.sizes.textHeight, 1.5);
  EXPECT_EQ(angler.textAngle, 0.0);
  EXPECT_EQ(angler.fontName, "Arial");
  EXPECT_EQ(angler.hotGrip, -1);
  EXPECT_TRUE(angler.textContent.empty());
}

TEST_F(AnglerTest, TheAngleRunsCounterClockwiseFromTheFirstArm)
{
  // +x then +y on the screen's upward axis.
  auto angler = mark({260, 150}, {160, 50});
  ASSERT_TRUE(angler->computeAngle());
  EXPECT_EQ(angler->textContent, "90.000");
  EXPECT_NEAR(angler->interPt.distanceTo(at(160, 150)), 0.0, 1e-9);
  angler = mark({160, 50}, {260, 150});
  ASSERT_TRUE(angler->computeAngle());
  EXPECT_EQ(angler->textContent, "270.000");

  // Parallel lines and a second line of one point measure nothing.
  angler = mark({260, 150}, {60, 150});
  angler->secEdgeStart = at(160, 100);
  angler->secEdgeEnd = at(260, 100);
  EXPECT_FALSE(angler->computeAngle());
  angler = mark({260, 150}, {160, 150});
  EXPECT_FALSE(angler->computeAngle());
}

TEST_F(AnglerTest, LiesInsideSegmentNearTheEnds)
{
  const CPQGePoint a(0, 0, 0), b(10, 0, 0);
  const struct
  {
    CPQGePoint p;
    bool inside;
  } cases[] = {
      {{5, 0, 0}, true},      {{0.0005, 0, 0}, false}, {{0.002, 0, 0}, true},
      {{9.995, 0, 0}, false}, {{9.98, 0, 0}, true},    {{10.5, 0, 0}, false},
      {{-1, 0, 0}, false},    {{5, 0.1, 0}, false},    {{5, 0.0001, 0}, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CPQMDAngler::liesInsideSegment(a, b, c.p), c.inside) << c.p.toText();
}

TEST_F(AnglerTest, TheCursorChoosesTheAngleOrItsOpposite)
{
  auto angler = mark({260, 150}, {160, 50});
  ASSERT_TRUE(angler->computeAngle());
  // In the measured angle (up and right) the arc ends lie on the arms.
  angler->placeArc(200, 110);
  const double r = std::hypot(40.0, 40.0);
  POINT first = markupWorldToWindow(angler->firstPos), second = markupWorldToWindow(angler->sectPos);
  EXPECT_NEAR(first.x, 160 + r, 1);
  EXPECT_NEAR(first.y, 150, 1);
  EXPECT_NEAR(second.x, 160, 1);
  EXPECT_NEAR(second.y, 150 - r, 1);
  // A label up and to the right of the vertex turns to 315 degrees.
  EXPECT_NEAR(angler->textAngle, 315, 0.5);
  // Down and left: the opposite angle, with the same label.
  angler->placeArc(120, 190);
  first = markupWorldToWindow(angler->firstPos);
  second = markupWorldToWindow(angler->sectPos);
  EXPECT_NEAR(first.x, 160 - r, 1);
  EXPECT_NEAR(second.y, 150 + r, 1);
  EXPECT_EQ(angler->textContent, "90.000");
}

TEST_F(AnglerTest, DrawsInRedAndItsFeedbackDrawnTwiceLeavesThePixels)
{
  auto angler = mark({260, 150}, {160, 50});
  angler->sizes.arrowLen = pixelsToDrawingUnits(10) * 1.001;
  angler->sizes.textHeight = pixelsToDrawingUnits(14) * 1.001;
  angler->sizes.extendLen = pixelsToDrawingUnits(5) * 1.001;
  ASSERT_TRUE(angler->computeAngle());
  angler->placeArc(200, 110);
  const Picture before = surfacePicture(m_control);
  const HDC dc = GetDC(m_control.surfaceWindow());
  angler->drawInteractive(dc);
  const Picture feedback = surfacePicture(m_control);
  EXPECT_GT(feedback.differences(before), 50);
  angler->drawInteractive(dc);
  EXPECT_EQ(surfacePicture(m_control).differences(before), 0);

  ASSERT_EQ(angler->draw(dc), 1);
  const Picture drawn = surfacePicture(m_control);
  ReleaseDC(m_control.surfaceWindow(), dc);
  // The arc's middle, up and right of the vertex at the arrowheads' radius, and the label.
  int red = 0;
  for (int y = 90; y < 150; ++y)
    for (int x = 160; x < 220; ++x)
      red += drawn.at(x, y) == kRedPixel ? 1 : 0;
  EXPECT_GT(red, 60);
  const POINT label = markupWorldToWindow(angler->textPos);
  int labelRed = 0;
  for (int y = label.y - 12; y < label.y + 12; ++y)
    for (int x = label.x - 30; x < label.x + 30; ++x)
      labelRed += drawn.at(x, y) == kRedPixel ? 1 : 0;
  EXPECT_GT(labelRed, 30);
  EXPECT_TRUE(angler->hitTest(at(160 + 40, 150 - 40), pixelsToDrawingUnits(5)) ||
              angler->hitTest(markupWindowToWorld(label.x, label.y - 3), pixelsToDrawingUnits(5)));

  // A hidden mark draws nothing.
  angler->setShowStyle(0);
  const HDC again = GetDC(m_control.surfaceWindow());
  EXPECT_EQ(angler->draw(again), 0);
  ReleaseDC(m_control.surfaceWindow(), again);
}

TEST_F(AnglerTest, GripMovesOfEachKind)
{
  auto angler = mark({260, 150}, {160, 50});
  ASSERT_TRUE(angler->computeAngle());
  angler->placeArc(200, 110);
  const std::string label = angler->textContent;
  const POINT first = markupWorldToWindow(angler->firstPos);

  // Grip 1 dragged across its arm only changes the radius; both ends keep equal distances.
  ASSERT_TRUE(angler->hitGrip(first.x + 1, first.y));
  EXPECT_EQ(angler->hotGrip, 1);
  angler->endGripDrag(at(first.x + 20, first.y + 30));
  EXPECT_EQ(angler->hotGrip, -1);
  EXPECT_NEAR(angler->interPt.distanceTo(angler->firstPos), angler->interPt.distanceTo(angler->sectPos), 1e-9);
  EXPECT_NEAR(markupWorldToWindow(angler->firstPos).y, 150, 1);
  EXPECT_NEAR(markupWorldToWindow(angler->sectPos).x, 160, 1);
  EXPECT_EQ(angler->textContent, label);

  // Grip 3 moves the label only.
  const POINT text = markupWorldToWindow(angler->textPos);
  const double angle = angler->textAngle;
  ASSERT_TRUE(angler->hitGrip(text.x, text.y));
  EXPECT_EQ(angler->hotGrip, 3);
  angler->endGripDrag(at(30, 30));
  EXPECT_EQ(markupWorldToWindow(angler->textPos).x, 30);
  EXPECT_EQ(angler->textAngle, angle);

  // A grip dragged onto the vertex, or an arm of one point, leaves the mark as it was.
  const std::string before = angler->writeElement();
  const POINT second = markupWorldToWindow(angler->sectPos);
  ASSERT_TRUE(angler->hitGrip(second.x, second.y));
  angler->endGripDrag(angler->interPt);
  EXPECT_EQ(angler->writeElement(), before);
  angler->firEdgeStart = angler->firEdgeEnd;
  ASSERT_TRUE(angler->hitGrip(second.x, second.y));
  angler->endGripDrag(at(second.x, second.y - 20));
  angler->firEdgeStart = at(160, 150);
  EXPECT_EQ(angler->writeElement(), before);
  EXPECT_FALSE(angler->hitGrip(5, 235));
}

TEST_F(AnglerTest, TheElementReadsBackEqualAndRefusesBadSizes)
{
  auto angler = mark({260, 150}, {160, 50});
  angler->sizes.arrowLen = 2.25;
  angler->sizes.extendLen = 0.125;
  angler->sizes.textHeight = 3.5;
  angler->fontName = "Courier";
  ASSERT_TRUE(angler->computeAngle());
  angler->placeArc(200, 110);
  const std::string element = angler->writeElement();
  EXPECT_EQ(element.rfind("<PQMDAnguar><FirEdgeStart>", 0), 0u);

  XmlParseOptions options;
  XmlNode node;
  ASSERT_TRUE(node.parse(element.c_str(), options));
  CPQMDAngler read;
  read.readElement(node);
  EXPECT_EQ(read.writeElement(), element);
  EXPECT_EQ(read.fontName, "Courier");
  EXPECT_EQ(read.layoutName(), QStringLiteral("Model"));
  EXPECT_NEAR(read.firstPos.distanceTo(angler->firstPos), 0, 1e-6);

  for (const char* bad : {"-1", "nan", "1e300"}) {
    const std::string text = std::string("<PQMDAnguar><ArrowLen>") + bad + "</ArrowLen><ExtendLen>" + bad +
                             "</ExtendLen><TextHeight>" + bad + "</TextHeight></PQMDAnguar>";
    XmlNode badNode;
    ASSERT_TRUE(badNode.parse(text.c_str(), options));
    CPQMDAngler kept;
    kept.readElement(badNode);
    EXPECT_EQ(kept.sizes.arrowLen, 0.5) << bad;
    EXPECT_EQ(kept.sizes.extendLen, 0.25) << bad;
    EXPECT_EQ(kept.sizes.textHeight, 1.5) << bad;
  }
}

} // namespace
