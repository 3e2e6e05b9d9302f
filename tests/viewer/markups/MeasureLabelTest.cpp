#include "platform/win32/GdiCanvas.h"
#include "platform/win32/WinGdi.h"
#include "viewer/markups/CPQMeasureMark.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// The labels of the measure marks: a label reaching past the area it is drawn on draws
// only its characters that can show, where the whole label puts them.

namespace {

constexpr int kWidth = 200;
constexpr int kHeight = 100;

HFONT labelFont(int escapement)
{
  LOGFONT font{};
  font.lfHeight = 20;
  font.lfEscapement = escapement;
  std::strcpy(font.lfFaceName, "Arial");
  return CreateFontIndirect(&font);
}

std::string digits(std::size_t count)
{
  std::string text;
  for (std::size_t i = 0; i < count; ++i)
    text += char('0' + i % 10);
  return text;
}

// The red pixels of a canvas: their count and centre.
struct Ink
{
  int pixels = 0;
  double x = 0;
  double y = 0;
};

Ink inkOf(const GdiCanvas& canvas)
{
  Ink ink;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (canvas.at(x, y) == kRed) {
        ++ink.pixels;
        ink.x += x;
        ink.y += y;
      }
  if (ink.pixels > 0) {
    ink.x /= ink.pixels;
    ink.y /= ink.pixels;
  }
  return ink;
}

// Each label drawn whole by TextOut and drawn through its shown part: as many pixels
// about the same centre (the part's start is rounded to a pixel), from a part of a few
// dozen characters when the label reaches past the area.
TEST(MeasureLabelTest, ALabelDrawsOnlyWhatShowsWhereTheWholeLabelPutsIt)
{
  const struct
  {
    const char* name;
    std::size_t characters;
    POINT at;
    UINT align;
    int escapement;
    bool cut;
  } cases[] = {
      {"short, centred", 6, {100, 60}, TA_BASELINE | TA_CENTER, 0, false},
      {"long, centred", 2000, {100, 60}, TA_BASELINE | TA_CENTER, 0, true},
      {"long, turned", 2000, {100, 50}, TA_BASELINE | TA_CENTER, 300, true},
      {"long, upright", 2000, {100, 50}, TA_BASELINE | TA_CENTER, 900, true},
      {"long, right", 2000, {150, 60}, TA_BASELINE | TA_RIGHT, 0, true},
      {"long, from far left", 2000, {-9000, 60}, TA_BASELINE | TA_LEFT, 0, true},
      {"long, off the area", 2000, {100, 400}, TA_BASELINE | TA_CENTER, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = digits(c.characters);
    GdiCanvas whole(kWidth, kHeight), shown(kWidth, kHeight);
    const HFONT font = labelFont(c.escapement);
    LabelWidths widths;
    for (GdiCanvas* canvas : {&whole, &shown}) {
      SelectObject(canvas->dc, font);
      SetTextColor(canvas->dc, kRed);
      SetBkMode(canvas->dc, TRANSPARENT);
    }
    SetTextAlign(whole.dc, c.align);
    TextOut(whole.dc, c.at.x, c.at.y, text.data(), int(text.size()));
    widths.measure(shown.dc, text);
    drawLabelText(shown.dc, c.at, c.align, widths);
    const Ink drawn = inkOf(whole), part = inkOf(shown);
    EXPECT_NEAR(part.pixels, drawn.pixels, drawn.pixels / 50);
    if (drawn.pixels > 0) {
      EXPECT_NEAR(part.x, drawn.x, 1.0);
      EXPECT_NEAR(part.y, drawn.y, 1.0);
    }

    const RECT area{0, 0, kWidth, kHeight};
    const LabelPart shownPart = shownLabelPart(widths, c.at, c.align, c.escapement / 10.0, area);
    if (c.cut) {
      EXPECT_LE(shownPart.end - shownPart.first, 60u);
    } else {
      EXPECT_EQ(shownPart.first, 0u);
      EXPECT_EQ(shownPart.end, text.size());
      EXPECT_EQ(shownPart.align, c.align);
    }
    SelectObject(whole.dc, GetStockObject(SYSTEM_FONT));
    SelectObject(shown.dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
  }
}

// A label of 160,000 characters, turned any way through the middle of the area, shows a
// few dozen characters.
TEST(MeasureLabelTest, ALongLabelShowsAFewCharacters)
{
  GdiCanvas canvas(kWidth, kHeight);
  const std::string text = digits(160000);
  LabelWidths widths;
  const HFONT font = labelFont(0);
  SelectObject(canvas.dc, font);
  widths.measure(canvas.dc, text);
  SelectObject(canvas.dc, GetStockObject(SYSTEM_FONT));
  DeleteObject(font);
  ASSERT_EQ(widths.extents().size(), text.size());
  for (const double angle : {0.0, 45.0, 90.0, 180.0, 333.3}) {
    SCOPED_TRACE(angle);
    const LabelPart part =
        shownLabelPart(widths, POINT{100, 50}, TA_BASELINE | TA_CENTER, angle, RECT{0, 0, kWidth, kHeight});
    EXPECT_GT(part.end, part.first);
    EXPECT_LE(part.end - part.first, 60u);
  }
}

} // namespace
