#include "platform/win32/GdiCanvas.h"
#include "viewer/DwgCtrlTestSupport.h"
#include "viewer/SettingsFile.h"
#include "viewer/markups/CPQMarkerCirRect.h"
#include "viewer/markups/CPQMarkerCloud.h"
#include "viewer/markups/CPQMarkerEllipse.h"
#include "viewer/markups/CPQMarkerRect.h"
#include "viewer/markups/CPQMarkerText.h"
#include "viewer/markups/MarkerIcons.h"
#include "viewer/markups/MarkupList.h"
#include "viewer/markups/MarkupMapping.h"
#include "viewer/markups/XmlNode.h"

#include <QDateTime>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The boxed notes: callout sides, text wrapping, grips, picking, the pixels each kind
// draws and their file elements.

namespace {

constexpr COLORREF kLine = RGB(0, 0, 255);
constexpr COLORREF kFill = RGB(0, 255, 0);
constexpr COLORREF kGrey = 0xA0A0A0;

class BoxedMarkupTest : public DwgCtrlTest
{
protected:
  void SetUp() override
  {
    place(m_control);
    ASSERT_EQ(m_control.OpenDwg(samplePath("2000/Line.dwg")), 1);
    ASSERT_EQ(CPQDwgCtrl::getActiveDwgCtrl(), &m_control);
  }

  static CPQGePoint at(int x, int y) { return markupWindowToWorld(x, y); }
  static POINT window(const CPQGePoint& point) { return markupWorldToWindow(point); }

  // A note of the kind over the window box, its mark point at the pixel, red lines and
  // a green fill.
  template <class Kind> static std::unique_ptr<Kind> note(int left, int top, int right, int bottom, POINT mark)
  {
    auto made = std::make_unique<Kind>();
    made->initFromWindowRect(left, top, right, bottom);
    made->markPoint = at(mark.x, mark.y);
    made->lineColor = kLine;
    made->fillColor = kFill;
    made->setLayoutName(QStringLiteral("Model"));
    return made;
  }

  // Expects the same pixels on both canvases.
  static void expectSamePixels(const GdiCanvas& shown, const GdiCanvas& expected, int width = 64, int height = 64)
  {
    int differences = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (shown.at(x, y) != expected.at(x, y) && ++differences < 5)
          ADD_FAILURE() << "pixel " << x << "," << y << ": " << shown.at(x, y) << " instead of " << expected.at(x, y);
    EXPECT_EQ(differences, 0);
  }

  CPQDwgCtrl m_control;
};

constexpr int kCanvasWidth = 400;
constexpr int kCanvasHeight = 300;

struct Canvas : GdiCanvas
{
  Canvas()
      : GdiCanvas(kCanvasWidth, kCanvasHeight)
  {
  }
};

void withPen(HDC dc, COLORREF colour, const std::function<void()>& draw)
{
  const HPEN pen = CreatePen(PS_SOLID, 0, colour);
  const HGDIOBJ previous = SelectObject(dc, pen);
  draw();
  SelectObject(dc, previous);
  DeleteObject(pen);
}

void fillPolygon(HDC dc, const std::vector<POINT>& points, COLORREF colour)
{
  const HRGN region = CreatePolygonRgn(points.data(), int(points.size()), ALTERNATE);
  const HBRUSH brush = CreateSolidBrush(colour);
  FillRgn(dc, region, brush);
  DeleteObject(brush);
  DeleteObject(region);
}

TEST(CalloutSideTest, TheSideFacingTheMarkAndItsBasePoints)
{
  const POINT corners[4] = {{0, 0}, {120, 0}, {120, 60}, {0, 60}};
  const struct
  {
    POINT mark;
    int side;
    POINT first, second;
  } cases[] = {
      {{12, -15}, kTopSide, {24, 0}, {48, 0}},       {{60, -1}, kTopSide, {72, 0}, {96, 0}},
      {{60, 90}, kBottomSide, {96, 60}, {72, 60}},   {{59, 90}, kBottomSide, {48, 60}, {24, 60}},
      {{-20, 30}, kLeftSide, {0, 12}, {0, 24}},      {{-20, 31}, kLeftSide, {0, 36}, {0, 48}},
      {{0, 30}, kLeftSide, {0, 12}, {0, 24}},        {{140, 30}, kRightSide, {120, 48}, {120, 36}},
      {{140, 29}, kRightSide, {120, 24}, {120, 12}}, {{120, 60}, kBottomSide, {96, 60}, {72, 60}},
      {{60, 30}, kNoSide, {-1, -1}, {-1, -1}},       {{1, 1}, kNoSide, {-1, -1}, {-1, -1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mark.x << "," << c.mark.y);
    POINT base[2] = {{-1, -1}, {-1, -1}};
    EXPECT_EQ(CPQMarker::calloutSide(corners, c.mark, base), c.side);
    EXPECT_EQ(base[0].x, c.first.x);
    EXPECT_EQ(base[0].y, c.first.y);
    EXPECT_EQ(base[1].x, c.second.x);
    EXPECT_EQ(base[1].y, c.second.y);
  }
  // A frame without width has no pointer; far-off corners do not overflow.
  const POINT flat[4] = {{5, 0}, {5, 0}, {5, 60}, {5, 60}};
  POINT base[2];
  EXPECT_EQ(CPQMarker::calloutSide(flat, POINT{0, 90}, base), kNoSide);
  const POINT wide[4] = {{-16000000, -16000000}, {16000000, -16000000}, {16000000, 16000000}, {-16000000, 16000000}};
  EXPECT_EQ(CPQMarker::calloutSide(wide, POINT{16000000, 16500000}, base), kBottomSide);
  EXPECT_EQ(base[0].x, 9600000);
}

TEST_F(BoxedMarkupTest, TheRectangleExampleAndItsFill)
{
  // The frame 0,0-120,60 with the mark at (12,-15), moved by (100,100) onto the canvas.
  auto rect = note<CPQMarkerRect>(100, 100, 220, 160, POINT{112, 85});
  Canvas shown, expected;
  ASSERT_EQ(rect->draw(shown.dc), 1);
  const std::vector<POINT> outline = {{112, 85},  {148, 100}, {220, 100}, {220, 160},
                                      {100, 160}, {100, 100}, {124, 100}, {112, 85}};
  fillPolygon(expected.dc, {outline.begin(), outline.end() - 1}, kFill);
  withPen(expected.dc, kLine, [&] { Polyline(expected.dc, outline.data(), int(outline.size())); });
  expectSamePixels(shown, expected, kCanvasWidth, kCanvasHeight);
  EXPECT_EQ(shown.at(136, 100), kFill);
  EXPECT_EQ(shown.at(220, 159), kLine);
  EXPECT_EQ(shown.at(219, 159), kFill);
  EXPECT_EQ(shown.at(160, 130), kFill);

  // Inside the frame the mark gives a plain rectangle; disabled fills grey; transparent
  // fills nothing.
  rect->markPoint = at(160, 130);
  Canvas plain;
  rect->draw(plain.dc);
  EXPECT_EQ(plain.at(136, 100), kLine);
  EXPECT_EQ(plain.at(100, 130), kLine);
  EXPECT_EQ(plain.at(219, 130), kLine);
  EXPECT_EQ(plain.at(220, 130), kWhite);
  EXPECT_EQ(plain.at(160, 160), kWhite);
  EXPECT_EQ(plain.count(kFill) + plain.count(kLine), 120 * 60);
  rect->enabled = 0;
  Canvas grey;
  rect->draw(grey.dc);
  EXPECT_EQ(grey.count(kFill), 0);
  EXPECT_EQ(grey.count(kGrey), plain.count(kFill));
  rect->enabled = 1;
  rect->transparent = 1;
  Canvas hollow;
  rect->draw(hollow.dc);
  EXPECT_EQ(hollow.count(kFill), 0);
  EXPECT_EQ(hollow.count(kLine), plain.count(kLine));
  // A monochrome print draws the lines and the text in black.
  rect->content = "Text";
  rect->setPrintMode(true);
  Canvas black;
  rect->draw(black.dc);
  EXPECT_EQ(black.count(kLine), 0);
  EXPECT_GT(black.count(RGB(0, 0, 0)), plain.count(kLine));
  EXPECT_EQ(rect->lineColor, kLine);
}

TEST_F(BoxedMarkupTest, HiddenNotesDrawNothingAndCollapsedOnesTheirIcon)
{
  const std::vector<std::function<std::unique_ptr<CPQMarker>()>> kinds = {
      [] {
        return note<CPQMarkerRect>(100, 100, 220, 160, POINT{112, 85});
      },
      [] {
        return note<CPQMarkerCirRect>(100, 100, 220, 160, POINT{112, 85});
      },
      [] {
        return note<CPQMarkerCloud>(100, 100, 220, 160, POINT{112, 85});
      },
      [] {
        return note<CPQMarkerEllipse>(100, 100, 220, 160, POINT{112, 85});
      },
      [] {
        return note<CPQMarkerText>(100, 100, 220, 160, POINT{160, 130});
      },
  };
  const QImage icon = markerIconBitmap(CPQMarker::kDefaultIcon);
  ASSERT_EQ(icon.size(), QSize(32, 32));
  for (const auto& make : kinds) {
    const std::unique_ptr<CPQMarker> marker = make();
    SCOPED_TRACE(marker->writeElement().substr(0, 20));
    marker->hideType = 1;
    Canvas hidden;
    EXPECT_EQ(marker->draw(hidden.dc), 0);
    EXPECT_EQ(hidden.count(kWhite), kCanvasWidth * kCanvasHeight);
    // redraw does not look at hideType.
    marker->redraw(hidden.dc);
    EXPECT_GT(hidden.count(kLine), 100);

    marker->hideType = 0;
    marker->collapsed = 1;
    marker->markPoint = at(200, 150);
    Canvas collapsed;
    EXPECT_EQ(marker->draw(collapsed.dc), 1);
    EXPECT_EQ(collapsed.count(kLine), 0);
    // The icon centred on the mark point, its white pixels leaving the canvas.
    int differences = 0, inked = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        const QRgb rgb = icon.pixel(x, y) & 0xFFFFFF;
        const COLORREF pixel = collapsed.at(184 + x, 134 + y);
        differences += pixel != RGB(qRed(rgb), qGreen(rgb), qBlue(rgb)) ? 1 : 0;
        inked += rgb != 0xFFFFFF ? 1 : 0;
      }
    EXPECT_EQ(differences, 0);
    EXPECT_EQ(collapsed.count(kWhite), kCanvasWidth * kCanvasHeight - inked);
  }
}

TEST_F(BoxedMarkupTest, TheRoundedExamplePathAndItsStrip)
{
  // The frame 0,0-120,60 (corners 20 by 10) with the mark at (12,-15), moved by (100,100).
  auto rounded = note<CPQMarkerCirRect>(100, 100, 220, 160, POINT{112, 85});
  rounded->transparent = 1;
  Canvas shown, expected;
  rounded->draw(shown.dc);
  withPen(expected.dc, kLine, [&] {
    const HDC dc = expected.dc;
    const POINT wedge[] = {{148, 100}, {112, 85}, {124, 100}, {110, 100}};
    Polyline(dc, wedge, 4);
    Arc(dc, 100, 100, 120, 110, 110, 100, 100, 105);
    MoveToEx(dc, 100, 105, nullptr);
    LineTo(dc, 100, 155);
    Arc(dc, 100, 150, 120, 160, 100, 155, 110, 160);
    MoveToEx(dc, 110, 160, nullptr);
    LineTo(dc, 210, 160);
    Arc(dc, 200, 150, 220, 160, 210, 160, 220, 155);
    MoveToEx(dc, 220, 155, nullptr);
    LineTo(dc, 220, 105);
    Arc(dc, 200, 100, 220, 110, 220, 105, 210, 100);
    MoveToEx(dc, 210, 100, nullptr);
    LineTo(dc, 148, 100);
  });
  expectSamePixels(shown, expected, kCanvasWidth, kCanvasHeight);

  // Filled: the rows above and on the top side between the base points are filled, the
  // corners outside the arcs are not.
  rounded->transparent = 0;
  Canvas filled;
  rounded->draw(filled.dc);
  EXPECT_EQ(filled.at(130, 99), kFill);
  EXPECT_EQ(filled.at(130, 100), kFill);
  EXPECT_EQ(filled.at(160, 130), kFill);
  EXPECT_EQ(filled.at(100, 100), kWhite);
  EXPECT_EQ(filled.at(150, 99), kWhite);
}

TEST_F(BoxedMarkupTest, CloudBubblesHalveFromATenthOfTheWidth)
{
  // The mark at the centre: all three bubbles about the centre, 2k, k and k/2 wide with
  // k = W / 10 = 20.
  auto cloud = note<CPQMarkerCloud>(100, 50, 300, 150, POINT{200, 100});
  cloud->transparent = 1;
  Canvas shown;
  cloud->draw(shown.dc);
  std::string row;
  for (int x = 176; x <= 224; ++x)
    row += shown.at(x, 100) == kLine ? 'x' : '.';
  EXPECT_EQ(row, "....x.........x....x.........x....x.........x....");

  // The text box is the inner rectangle of the cloud.
  EXPECT_EQ(window(cloud->textMinPoint).x, 137);
  EXPECT_EQ(window(cloud->textMinPoint).y, 132);
  EXPECT_EQ(window(cloud->textMaxPoint).x, 249);
  EXPECT_EQ(window(cloud->textMaxPoint).y, 70);
  // The top of the first bump touches the frame's top.
  EXPECT_EQ(shown.at(200, 50), kLine);

  // The rubber band drawn twice leaves the canvas as it was.
  Canvas band, untouched;
  cloud->drawRubberBand(band.dc, 300, 150, 100, 50);
  EXPECT_GT(band.count(kWhite), 0);
  EXPECT_LT(band.count(kWhite), kCanvasWidth * kCanvasHeight);
  cloud->drawRubberBand(band.dc, 300, 150, 100, 50);
  expectSamePixels(band, untouched, kCanvasWidth, kCanvasHeight);
}

TEST_F(BoxedMarkupTest, EllipseTailAndInscribedTextBoxes)
{
  // The box 0,0-100,60 with the mark at (120,30), moved by (100,100): the gap between
  // (199,124) and (199,135) faces the mark and two lines close it there.
  auto ellipse = note<CPQMarkerEllipse>(100, 100, 200, 160, POINT{220, 130});
  ellipse->transparent = 1;
  Canvas shown, expected;
  ellipse->draw(shown.dc);
  withPen(expected.dc, kLine, [&] {
    Arc(expected.dc, 100, 100, 200, 160, 199, 124, 199, 135);
    MoveToEx(expected.dc, 199, 124, nullptr);
    LineTo(expected.dc, 220, 130);
    LineTo(expected.dc, 199, 135);
  });
  expectSamePixels(shown, expected, kCanvasWidth, kCanvasHeight);
  EXPECT_EQ(shown.at(200, 130), kWhite);
  // Filled, the tail is filled up to the mark; a mark inside gives the whole ellipse.
  ellipse->transparent = 0;
  Canvas filled;
  ellipse->draw(filled.dc);
  EXPECT_EQ(filled.at(210, 130), kFill);
  EXPECT_EQ(filled.at(199, 130), kFill);
  EXPECT_EQ(filled.at(150, 130), kFill);
  EXPECT_EQ(filled.at(101, 101), kWhite);
  ellipse->markPoint = at(150, 130);
  Canvas whole;
  ellipse->draw(whole.dc);
  EXPECT_EQ(whole.at(200, 130), kLine);
  EXPECT_EQ(whole.at(210, 130), kWhite);

  const struct
  {
    POINT a, c;
    POINT lowerLeft, upperRight;
  } cases[] = {
      {{0, 100}, {200, 0}, {14, 75}, {186, 24}},
      {{0, 100}, {100, 0}, {15, 85}, {85, 14}},
      {{0, 200}, {100, 0}, {25, 186}, {75, 14}},
      {{0, 60}, {100, 0}, {10, 48}, {90, 12}},
      // Boxes under 2 by 2 pixels: an empty text box at the centre.
      {{7, 9}, {7, 9}, {7, 9}, {7, 9}},
      {{7, 9}, {8, 8}, {7, 8}, {7, 8}},
      {{0, 1}, {30, 0}, {0, 0}, {30, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.c.x << "," << c.a.y);
    POINT lowerLeft, upperRight;
    CPQMarkerEllipse::inscribedTextBox(c.a, c.c, lowerLeft, upperRight);
    EXPECT_EQ(lowerLeft.x, c.lowerLeft.x);
    EXPECT_EQ(lowerLeft.y, c.lowerLeft.y);
    EXPECT_EQ(upperRight.x, c.upperRight.x);
    EXPECT_EQ(upperRight.y, c.upperRight.y);
  }
  // A click without a drag makes a note with an empty text box.
  CPQMarkerEllipse click;
  click.initFromWindowRect(150, 120, 150, 120);
  EXPECT_EQ(window(click.textMinPoint).x, 150);
  EXPECT_EQ(window(click.textMaxPoint).y, 120);
  Canvas clicked;
  EXPECT_EQ(click.draw(clicked.dc), 1);
}

TEST_F(BoxedMarkupTest, ANewTextBoxAtAClick)
{
  CPQMarkerText text;
  text.initFromWindowRect(100, 50, 100 + CPQMarkerText::kNewWidth, 50 + CPQMarkerText::kNewHeight);
  EXPECT_EQ(window(text.boxMin).x, 100);
  EXPECT_EQ(window(text.boxMin).y, 110);
  EXPECT_EQ(window(text.boxMax).x, 320);
  EXPECT_EQ(window(text.boxMax).y, 50);
  EXPECT_EQ(window(text.markPoint).x, 210);
  EXPECT_EQ(window(text.markPoint).y, 80);
  EXPECT_EQ(drawingUnitsToPixels(text.bordSpace), 4);
  EXPECT_EQ(window(text.textMinPoint).x, 104);
  EXPECT_EQ(window(text.textMinPoint).y, 106);
  EXPECT_EQ(window(text.textMaxPoint).x, 316);
  EXPECT_EQ(window(text.textMaxPoint).y, 54);
  // The frame's plain rectangle and its fill, with no pointer wherever the mark lies.
  text.markPoint = at(10, 10);
  text.lineColor = kLine;
  text.fillColor = kFill;
  Canvas shown;
  text.draw(shown.dc);
  EXPECT_EQ(shown.at(320, 80), kLine);
  EXPECT_EQ(shown.at(100, 110), kLine);
  EXPECT_EQ(shown.at(200, 80), kFill);
  EXPECT_EQ(shown.count(kLine), 2 * 220 + 2 * 60);
  EXPECT_EQ(shown.count(kFill), 219 * 59);
  // Its edit lies over the text box, 2 pixels lower.
  const RECT edit = text.inplaceEditRect();
  EXPECT_EQ(edit.left, 104);
  EXPECT_EQ(edit.top, 56);
  EXPECT_EQ(edit.right, 316);
  EXPECT_EQ(edit.bottom, 108);
}

TEST_F(BoxedMarkupTest, TextWrapsToTheTextBox)
{
  auto text = note<CPQMarkerText>(0, 0, 200, 100, POINT{100, 50});
  Canvas canvas;
  text->resetFont();
  const HFONT font = CreateFontIndirect(&text->logFont);
  const HGDIOBJ previous = SelectObject(canvas.dc, font);
  SIZE ab{}, w{};
  GetTextExtentPoint32(canvas.dc, "ab", 2, &ab);
  GetTextExtentPoint32(canvas.dc, "W", 1, &w);
  const struct
  {
    int width;
    const char* content;
    std::vector<std::string> rows;
  } cases[] = {
      {ab.cx + 1, "ababab", {"ab", "ab", "ab"}},
      {ab.cx + 1, "a\r\n\r\nb", {"a", "", "b"}},
      // A "\r\n" is taken before an earlier lone "\n", which stays in the row.
      {200, "a\nb\r\nc", {"a\nb", "c"}},
      {200, "a\nb\nc", {"a", "b", "c"}},
      // A first character as wide as the box drops its paragraph only.
      {w.cx, "Wab\ni", {"i"}},
      {200, "", {""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    text->textMinPoint = at(0, 100);
    text->textMaxPoint = at(c.width, 0);
    text->content = c.content;
    text->splitLines(canvas.dc);
    EXPECT_EQ(text->lines(), c.rows);
  }
  SelectObject(canvas.dc, previous);
  DeleteObject(font);

  // Rows whose baseline falls on or below the text box's bottom are neither wrapped nor
  // drawn: with 15 pixel rows and a 1 pixel gap, a box 40 pixels high shows two rows.
  auto shown = note<CPQMarkerText>(100, 100, 300, 148, POINT{200, 120});
  shown->transparent = 1;
  shown->lineColor = kWhite;
  shown->textColor = kRed;
  shown->content = "one\ntwo\nthree\nfour";
  Canvas drawn;
  shown->draw(drawn.dc);
  EXPECT_EQ(shown->lines(), (std::vector<std::string>{"one", "two"}));
  int lowest = -1;
  for (int y = 0; y < kCanvasHeight; ++y)
    for (int x = 0; x < kCanvasWidth; ++x)
      if (drawn.at(x, y) == kRed)
        lowest = y;
  EXPECT_GT(lowest, 120);
  EXPECT_LT(lowest, 144);
}

TEST_F(BoxedMarkupTest, GripsMoveCornersCentreAndMark)
{
  const struct
  {
    int grip;
    POINT to;
    POINT low, high, mark;
  } cases[] = {
      {0, {90, 170}, {90, 170}, {200, 100}, {110, 175}},
      {1, {90, 90}, {90, 160}, {200, 90}, {110, 175}},
      {2, {230, 80}, {100, 160}, {230, 80}, {110, 175}},
      {3, {210, 170}, {100, 170}, {210, 100}, {110, 175}},
      // The centre moves the whole note, mark included.
      {4, {160, 140}, {110, 170}, {210, 110}, {120, 185}},
      {5, {50, 40}, {100, 160}, {200, 100}, {50, 40}},
      // Past the opposite corner: ordered again.
      {0, {250, 50}, {200, 100}, {250, 50}, {110, 175}},
      {2, {60, 200}, {60, 200}, {100, 160}, {110, 175}},
      {6, {0, 0}, {100, 160}, {200, 100}, {110, 175}},
      {-1, {0, 0}, {100, 160}, {200, 100}, {110, 175}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "grip " << c.grip << " to " << c.to.x << "," << c.to.y);
    auto rect = note<CPQMarkerRect>(100, 100, 200, 160, POINT{110, 175});
    rect->computeGrips();
    ASSERT_EQ(rect->grips.size(), 6u);
    rect->moveGrip(at(c.to.x, c.to.y), c.grip);
    EXPECT_EQ(window(rect->boxMin).x, c.low.x);
    EXPECT_EQ(window(rect->boxMin).y, c.low.y);
    EXPECT_EQ(window(rect->boxMax).x, c.high.x);
    EXPECT_EQ(window(rect->boxMax).y, c.high.y);
    EXPECT_EQ(window(rect->markPoint).x, c.mark.x);
    EXPECT_EQ(window(rect->markPoint).y, c.mark.y);
    // The text box follows the frame, 4 pixels in.
    EXPECT_EQ(window(rect->textMinPoint).x, c.low.x + 4);
    EXPECT_EQ(window(rect->textMaxPoint).y, c.high.y + 4);
  }
  // The text box has no mark grip: its mark stays at the centre.
  auto text = note<CPQMarkerText>(100, 100, 200, 160, POINT{150, 130});
  text->computeGrips();
  ASSERT_EQ(text->grips.size(), 5u);
  text->moveGrip(at(240, 60), 2);
  EXPECT_EQ(window(text->markPoint).x, 170);
  EXPECT_EQ(window(text->markPoint).y, 110);
  // The ellipse's text box stays inscribed after a crossing drag.
  auto ellipse = note<CPQMarkerEllipse>(100, 100, 200, 160, POINT{110, 175});
  ellipse->computeGrips();
  ellipse->moveGrip(at(300, 40), 0);
  EXPECT_EQ(window(ellipse->textMinPoint).x, 210);
  EXPECT_EQ(window(ellipse->textMinPoint).y, 88);
}

TEST_F(BoxedMarkupTest, InsideTestsAndSelection)
{
  auto rect = note<CPQMarkerRect>(100, 100, 200, 160, POINT{110, 175});
  const struct
  {
    POINT p;
    bool insideBox;
    bool contained;
  } cases[] = {
      {{102, 130}, false, true},  {{103, 130}, true, true},   {{197, 130}, true, true},  {{198, 130}, false, true},
      {{150, 102}, false, true},  {{150, 103}, true, true},   {{150, 157}, true, true},  {{150, 158}, false, true},
      {{100, 130}, false, false}, {{150, 160}, false, false}, {{99, 130}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.p.x << "," << c.p.y);
    EXPECT_EQ(rect->isInsideMarkupBox(c.p.x, c.p.y), c.insideBox);
    EXPECT_EQ(rect->containsWindowPoint(c.p.x, c.p.y), c.contained);
  }
  rect->setSelected(true);
  EXPECT_TRUE(rect->isSelected());
  rect->enabled = 0;
  rect->setSelected(true);
  EXPECT_FALSE(rect->isSelected());
  CPQEntity& entity = *rect;
  entity.setSelected(true);
  EXPECT_FALSE(rect->isSelected());

  // Near a side is a hit, the centre is not, outside deselects the rectangle.
  rect->enabled = 1;
  const double tolerance = pixelsToDrawingUnits(5);
  EXPECT_EQ(rect->hitTest(at(102, 130), tolerance), 1);
  EXPECT_TRUE(rect->isSelected());
  EXPECT_EQ(rect->hitTest(at(150, 130), tolerance), 0);
  EXPECT_TRUE(rect->isSelected());
  EXPECT_EQ(rect->hitTest(at(90, 130), tolerance), 0);
  EXPECT_FALSE(rect->isSelected());

  // A span strictly enclosing the frame selects it; a short span tests its start.
  rect->setSelected(false);
  EXPECT_EQ(rect->hitTestSpan(at(99, 161), at(201, 99), tolerance), 1);
  EXPECT_TRUE(rect->isSelected());
  rect->setSelected(false);
  EXPECT_EQ(rect->hitTestSpan(at(100, 161), at(201, 99), tolerance), 0);
  EXPECT_EQ(rect->hitTestSpan(at(102, 130), at(102, 130), tolerance), 1);

  // Only the rectangle and the text box are deselected by a point outside.
  const struct
  {
    std::unique_ptr<CPQMarker> marker;
    bool deselects;
  } kinds[] = {
      {note<CPQMarkerRect>(100, 100, 200, 160, POINT{110, 175}), true},
      {note<CPQMarkerText>(100, 100, 200, 160, POINT{110, 175}), true},
      {note<CPQMarkerCirRect>(100, 100, 200, 160, POINT{110, 175}), false},
      {note<CPQMarkerCloud>(100, 100, 200, 160, POINT{110, 175}), false},
      {note<CPQMarkerEllipse>(100, 100, 200, 160, POINT{110, 175}), false},
  };
  for (const auto& kind : kinds) {
    kind.marker->setSelected(true);
    EXPECT_EQ(kind.marker->hitTest(at(90, 130), tolerance), 0);
    EXPECT_EQ(kind.marker->isSelected(), !kind.deselects) << kind.marker->writeElement().substr(0, 20);
  }

  // A collapsed note is under the cursor within 16 pixels of its mark point.
  EXPECT_FALSE(rect->hitsMarkPoint(110, 175));
  rect->collapsed = 1;
  EXPECT_TRUE(rect->hitsMarkPoint(110, 175));
  EXPECT_TRUE(rect->hitsMarkPoint(126, 175));
  EXPECT_FALSE(rect->hitsMarkPoint(127, 175));

  // The tool tip's title, with and without an author; the date stamp.
  rect->title = "Marker 0";
  EXPECT_EQ(rect->tipTitle(), QStringLiteral(" Title :  Marker 0 "));
  rect->author = "Ann";
  EXPECT_EQ(rect->tipTitle(), QStringLiteral(" Title :  Marker 0 (Ann)"));
  rect->stampDate();
  const QDate today = QDateTime::currentDateTimeUtc().date();
  EXPECT_EQ(rect->timeText,
            QStringLiteral("%1/%2/%3/").arg(today.year()).arg(today.month()).arg(today.day()).toStdString());
}

TEST_F(BoxedMarkupTest, EveryKindReloadsFromItsFileWithTheSamePixels)
{
  MarkupList list;
  list.append(note<CPQMarkerRect>(20, 20, 120, 80, POINT{30, 95}));
  list.append(note<CPQMarkerCirRect>(140, 20, 260, 90, POINT{300, 40}));
  list.append(note<CPQMarkerCloud>(20, 120, 140, 200, POINT{160, 230}));
  list.append(note<CPQMarkerEllipse>(180, 120, 300, 190, POINT{320, 230}));
  list.append(note<CPQMarkerText>(250, 200, 390, 280, POINT{320, 240}));
  const std::string content = "back\\slash <tag> & \"more\"\r\nsecond\nthird";
  for (const auto& markup : list.items()) {
    auto& marker = dynamic_cast<CPQMarker&>(*markup);
    marker.content = content;
    marker.title = "title <1>";
    marker.textColor = RGB(200, 0, 0);
  }
  DimensionInputSettings settings;
  const std::string file = list.toText(settings);
  MarkupList read;
  ASSERT_TRUE(read.appendFromText(file, settings));
  ASSERT_EQ(read.items().size(), 5u);
  Canvas before, after;
  list.draw(before.dc, QStringLiteral("Model"), false);
  read.draw(after.dc, QStringLiteral("Model"), false);
  expectSamePixels(after, before, kCanvasWidth, kCanvasHeight);
  EXPECT_GT(before.count(RGB(200, 0, 0)), 50);
  for (std::size_t i = 0; i < 5; ++i) {
    const auto& marker = dynamic_cast<const CPQMarker&>(*read.items()[i]);
    EXPECT_EQ(marker.content, content);
    EXPECT_EQ(marker.title, "title <1>");
    EXPECT_EQ(read.items()[i]->writeElement(), list.items()[i]->writeElement());
  }
  EXPECT_EQ(read.toText(settings), file);

  // Collapsed display: loaded notes follow the list, not the file.
  read.setMarkersCollapsed(true);
  MarkupList again;
  again.setMarkersCollapsed(false);
  ASSERT_TRUE(again.appendFromText(read.toText(settings), settings));
  EXPECT_EQ(dynamic_cast<const CPQMarker&>(*again.items()[0]).collapsed, 0);
}

// Each "\r\n" of a note's text is written as "$&a&$", each lone "\n" as "$&a%$", and
// they read back as the breaks they stand for, wherever they stand.
TEST_F(BoxedMarkupTest, BreaksAreWrittenAsTheirMarksAndReadBack)
{
  const struct
  {
    const char* content;
    const char* written;
  } cases[] = {
      {"a\r\nb", "a$&amp;a&amp;$b"},
      {"a\nb", "a$&amp;a%$b"},
      {"\r\n\r\n", "$&amp;a&amp;$$&amp;a&amp;$"},
      {"\n\r\nx\n", "$&amp;a%$$&amp;a&amp;$x$&amp;a%$"},
      {"a\r\r\nb\r", "a\r$&amp;a&amp;$b\r"},
      {"no breaks", "no breaks"},
  };
  DimensionInputSettings settings;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.content);
    MarkupList list;
    list.append(note<CPQMarkerText>(20, 20, 120, 80, POINT{70, 50}));
    dynamic_cast<CPQMarker&>(*list.items()[0]).content = c.content;
    const std::string file = list.toText(settings);
    EXPECT_NE(file.find(std::string("<MarkContent>") + c.written + "</MarkContent>"), std::string::npos);
    MarkupList read;
    ASSERT_TRUE(read.appendFromText(file, settings));
    ASSERT_EQ(read.items().size(), 1u);
    EXPECT_EQ(dynamic_cast<const CPQMarker&>(*read.items()[0]).content, c.content);
  }
}

TEST_F(BoxedMarkupTest, AbsurdValuesOfAFileDrawNothing)
{
  const struct
  {
    const char* name;
    const char* value;
  } cases[] = {
      {"MaxPoint", "1e14,1e14,0"}, {"MinPoint", "-1e14,-1e14,0"}, {"MarkPoint", "1e13,5,0"},
      {"MaxPoint", "1e300,0,0"},   {"MarkTextHei", "1e300"},      {"MarkTextHei", "-4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + std::string("=") + c.value);
    auto rect = note<CPQMarkerRect>(100, 100, 200, 160, POINT{110, 175});
    const double height = rect->textHeight;
    rect->content = "text";
    std::string element = rect->writeElement();
    const std::string open = std::string("<") + c.name + ">";
    const std::size_t from = element.find(open) + open.size();
    element.replace(from, element.find('<', from) - from, c.value);
    XmlNode root;
    XmlParseOptions options;
    ASSERT_TRUE(root.parse(element.c_str(), options));
    CPQMarkerRect read;
    read.readElement(root);
    Canvas canvas;
    EXPECT_EQ(read.draw(canvas.dc), 1);
    if (std::string(c.name) == "MarkTextHei") {
      EXPECT_EQ(read.textHeight, height);
      EXPECT_GT(canvas.count(kLine), 100);
    } else if (std::string(c.value) == "1e300,0,0") {
      EXPECT_EQ(read.boxMax.x, 0.0);
    } else {
      EXPECT_EQ(canvas.count(kWhite), kCanvasWidth * kCanvasHeight);
    }
    // Grips of such a note do not move it.
    read.computeGrips();
    read.moveGrip(at(10, 10), 0);
  }
}

} // namespace

// The shared element is one line: two tabs between the fields of its first run, none
// between the fill colour and the collapse state that opens the second, six tabs there.
TEST_F(BoxedMarkupTest, TheSharedElementSeparatesItsFieldsAsWritten)
{
  const std::string element = note<CPQMarkerRect>(20, 20, 120, 80, POINT{70, 50})->writeElement();
  const char* neighbours[] = {
      "</MaxPoint>\t\t<MinPoint>",
      "</IsTextMark>\t\t<FillColor>",
      "</FillColor><MarkType>",
      "</MarkType>\t\t\t\t\t\t<MarkDia>",
      "</MarkTitle>\t\t\t\t\t\t<MarkLayoutName>Model</MarkLayoutName></PQMarkerIN>",
  };
  for (const char* pair : neighbours)
    EXPECT_NE(element.find(pair), std::string::npos) << pair;
  EXPECT_EQ(element.find('\n'), std::string::npos);
}
