#include "fonts/QvFontFlags.h"
#include "fonts/QvShxBigFont.h"
#include "fonts/QvShxFont.h"
#include "fonts/ShxFontBytes.h"
#include "graphics/gi/RecordingGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

using Bytes = std::vector<std::uint8_t>;

const TestShape kInformation{0, "test font", {21, 6, 2}};

QvSmartPtr<QvShxFont> loadFont(Bytes& bytes)
{
  const QvSmartPtr<QvStreamBuf> stream = ShxFontBytes::stream(bytes);
  return loadShxFont(stream.get());
}

// A shape font of the font information and the given shapes.
QvSmartPtr<QvShxFont> fontOf(std::vector<TestShape> shapes)
{
  shapes.insert(shapes.begin(), kInformation);
  static std::vector<Bytes> kept;
  kept.push_back(ShxFontBytes::shapeFont(shapes));
  return loadFont(kept.back());
}

struct Drawn
{
  int result = 0;
  QvGePoint2d advance;
  RecordingGeometry geometry;
};

std::unique_ptr<Drawn> draw(QvShxFont& font, std::uint16_t code, std::uint8_t flags = 0, double tracking = 1.0)
{
  auto drawn = std::make_unique<Drawn>();
  QvCharacterDrawParams params;
  params.flags = flags;
  params.tracking = tracking;
  drawn->result = font.drawCharacter(code, drawn->advance, drawn->geometry, params);
  return drawn;
}

QvSmartPtr<QvShxBigFont> bigFontOf(Bytes& bytes)
{
  const QvSmartPtr<QvShxBigFont> font = QvRxObjectImpl<QvShxBigFont>::createObject();
  const QvSmartPtr<QvStreamBuf> stream = ShxFontBytes::stream(bytes);
  EXPECT_EQ(font->initialize(stream.get()), eOk);
  return font;
}

void expectPoint(const QvGePoint3d& actual, double x, double y)
{
  EXPECT_NEAR(actual.x, x, 1e-9);
  EXPECT_NEAR(actual.y, y, 1e-9);
}

} // namespace

TEST(QvShxFont, HeaderKinds)
{
  const struct
  {
    std::string header;
    int flags;
  } cases[] = {
      {"TestFont86 shapes 1.0\r\n\x1A", kFontShapes10},
      {"TestFont86 shapes 1.1\r\n\x1A", kFontShapes11 | kFontShapesFile11},
      {"TestFont86 unifont 1.0\r\n\x1A", kFontUnifont},
      {"TestFont86 bigfont 1.0\r\n\x1A", kFontBigFont},
      {"version 1.1 of nothing\r\n\x1A", kFontShapes11},
      {"a drawing, not a font..\r\n\x1A", 0},
  };
  for (const auto& c : cases) {
    Bytes bytes(c.header.begin(), c.header.end());
    bytes.resize(64, 0);
    const QvSmartPtr<QvStreamBuf> stream = ShxFontBytes::stream(bytes);
    EXPECT_EQ(detectShxKind(stream.get()), c.flags) << c.header;
  }
  // A header without 0x1A ends after 41 bytes, where the index begins; the 41st byte
  // takes no part in the test.
  Bytes noMark = ShxFontBytes::shapeFont({kInformation, {65, "A", {0x10}}}, std::string(40, 'y') + "1");
  const QvSmartPtr<QvStreamBuf> stream = ShxFontBytes::stream(noMark);
  EXPECT_EQ(detectShxKind(stream.get()), 0);
  Bytes marked = ShxFontBytes::shapeFont({kInformation, {65, "A", {0x10}}}, std::string(37, 'y') + "1.0z");
  const QvSmartPtr<QvShxFont> font = loadFont(marked);
  ASSERT_TRUE(font);
  EXPECT_TRUE(font->hasCharacter(65));
  EXPECT_EQ(font->above(), 21.0);
  EXPECT_EQ(font->below(), 6.0);
  EXPECT_TRUE(font->supportsVerticalMode());
}

TEST(QvShxFont, NotAFontAndFontInformation)
{
  Bytes text = {'h', 'e', 'l', 'l', 'o'};
  EXPECT_FALSE(loadFont(text));
  Bytes notShx(64, 'z');
  EXPECT_FALSE(loadFont(notShx));
  const QvSmartPtr<QvShxFont> plain = QvRxObjectImpl<QvShxFont>::createObject();
  const QvSmartPtr<QvStreamBuf> stream = ShxFontBytes::stream(notShx);
  EXPECT_EQ(plain->initialize(stream.get()), eFileInternalError);

  // Without shape 0 the font is one unit high.
  Bytes bare = ShxFontBytes::shapeFont({{65, "A", {0x10}}});
  const QvSmartPtr<QvShxFont> font = loadFont(bare);
  ASSERT_TRUE(font);
  EXPECT_EQ(font->above(), 1.0);
  EXPECT_EQ(font->below(), 0.0);
  EXPECT_FALSE(font->supportsVerticalMode());
  std::vector<std::uint16_t> codes;
  EXPECT_EQ(font->availableChars(codes), 1);
  EXPECT_EQ(codes, std::vector<std::uint16_t>{65});

  // The base metrics.
  const QvSmartPtr<QvShxFont> metric = fontOf({{65, "A", {0x10}}});
  EXPECT_EQ(metric->height(), 27.0);
  EXPECT_DOUBLE_EQ(metric->underlinePosition(2.5), -0.5);
  EXPECT_DOUBLE_EQ(metric->overlinePosition(2.5), 3.0);
  EXPECT_TRUE(metric->isShxFont());
}

TEST(QvShxFont, VectorsAndDisplacements)
{
  const struct
  {
    std::vector<std::uint8_t> code;
    double x, y;
  } cases[] = {
      {{0x10}, 1, 0},
      {{0x14}, 0, 1},
      {{0x4C}, 0, -4},
      {{0x1B}, -0.5, -1},
      {{0xF8}, -15, 0},
      {{8, 3, 0xFE}, 3, -2},
      {{9, 1, 1, 2, 0, 0, 0}, 3, 1},
      // Code 3 divides, code 4 multiplies; a factor 0 to divide by is ignored.
      {{3, 2, 0x40}, 2, 0},
      {{4, 3, 0x10}, 3, 0},
      {{3, 0, 0x40}, 4, 0},
      // Code 5 pushes and code 6 pops the position; popping an empty stack does nothing.
      {{5, 0x20, 6, 0x14}, 0, 1},
      {{6, 0x20}, 2, 0},
      // Code 12 and 13 with bulge 0 are straight.
      {{12, 2, 3, 0}, 2, 3},
      {{13, 1, 0, 0, 0, 2, 0, 0, 0}, 1, 2},
  };
  for (const auto& c : cases) {
    const QvSmartPtr<QvShxFont> font = fontOf({{65, "A", c.code}});
    const auto drawn = draw(*font, 65);
    EXPECT_EQ(drawn->result, eOk);
    EXPECT_NEAR(drawn->advance.x, c.x, 1e-12) << testing::PrintToString(c.code);
    EXPECT_NEAR(drawn->advance.y, c.y, 1e-12) << testing::PrintToString(c.code);
  }

  // Each vector draws a polyline of its own, also where it goes on from the one before;
  // a pen-up move draws nothing. A code 9 run is one polyline.
  const QvSmartPtr<QvShxFont> font = fontOf({{65, "A", {0x10, 0x14, 2, 0x10, 1, 0x1C}}});
  const auto drawn = draw(*font, 65);
  ASSERT_EQ(drawn->geometry.kinds(), "polyline,polyline,polyline");
  EXPECT_EQ(drawn->geometry[0].points.size(), 2u);
  expectPoint(drawn->geometry[0].points[1], 1, 0);
  expectPoint(drawn->geometry[1].points[0], 1, 0);
  expectPoint(drawn->geometry[1].points[1], 1, 1);
  expectPoint(drawn->geometry[2].points[0], 2, 1);
  expectPoint(drawn->geometry[2].points[1], 2, 0);
  const QvSmartPtr<QvShxFont> run = fontOf({{65, "A", {8, 1, 0, 9, 0, 1, 1, 0, 0, 0, 12, 1, 0, 0}}});
  const auto runDrawn = draw(*run, 65);
  ASSERT_EQ(runDrawn->geometry.kinds(), "polyline,polyline,polyline");
  EXPECT_EQ(runDrawn->geometry[1].points.size(), 3u);
}

TEST(QvShxFont, OctantFractionalAndBulgeArcs)
{
  constexpr double kRoot = std::numbers::sqrt2 / 2.0;
  // Radius 1, start octant 1, eight octants: a full circle about the point one unit
  // back along 45 degrees.
  const QvSmartPtr<QvShxFont> circle = fontOf({{65, "A", {10, 1, 0x10}}});
  auto drawn = draw(*circle, 65);
  ASSERT_EQ(drawn->geometry.kinds(), "circle");
  expectPoint(drawn->geometry[0].points[0], -kRoot, -kRoot);
  EXPECT_DOUBLE_EQ(drawn->geometry[0].radius, 1.0);

  // Clockwise from 45 to -45 degrees, stored counter-clockwise from 315 to 405.
  const QvSmartPtr<QvShxFont> clockwise = fontOf({{65, "A", {10, 1, 0x92}}});
  drawn = draw(*clockwise, 65);
  ASSERT_EQ(drawn->geometry.kinds(), "arc3");
  const QvGePoint2d centre(-kRoot, -kRoot);
  expectPoint(drawn->geometry[0].points[0], centre.x + kRoot, centre.y - kRoot);
  expectPoint(drawn->geometry[0].points[1], centre.x + 1, centre.y);
  expectPoint(drawn->geometry[0].points[2], 0, 0);
  EXPECT_NEAR(drawn->advance.x, centre.x + kRoot, 1e-12);
  EXPECT_NEAR(drawn->advance.y, centre.y - kRoot, 1e-12);

  // A fractional arc of radius 256 x 0 + 2 from octant 0 + 128/256 to octant 1 + 64/256:
  // the end offset takes one octant off the two asked.
  const QvSmartPtr<QvShxFont> fractional = fontOf({{65, "A", {11, 128, 64, 0, 2, 0x02}}});
  drawn = draw(*fractional, 65);
  ASSERT_EQ(drawn->geometry.kinds(), "arc3");
  const double start = std::numbers::pi / 8.0;
  const double end = 1.25 * std::numbers::pi / 4.0;
  const QvGePoint2d fc(-2 * std::cos(start), -2 * std::sin(start));
  expectPoint(drawn->geometry[0].points[0], 0, 0);
  expectPoint(drawn->geometry[0].points[2], fc.x + 2 * std::cos(end), fc.y + 2 * std::sin(end));

  // Bulge 127 is a half circle on the right of the chord, counter-clockwise; a negative
  // bulge runs clockwise and is stored from its end.
  const QvSmartPtr<QvShxFont> bulges = fontOf({{65, "A", {12, 2, 0, 127, 13, 0xFE, 0, 0x81, 0, 0}}});
  drawn = draw(*bulges, 65);
  ASSERT_EQ(drawn->geometry.kinds(), "arc3,arc3");
  expectPoint(drawn->geometry[0].points[0], 0, 0);
  expectPoint(drawn->geometry[0].points[1], 1, -1);
  expectPoint(drawn->geometry[0].points[2], 2, 0);
  expectPoint(drawn->geometry[1].points[0], 0, 0);
  expectPoint(drawn->geometry[1].points[1], 1, -1);
  expectPoint(drawn->geometry[1].points[2], 2, 0);
  EXPECT_NEAR(drawn->advance.x, 0.0, 1e-12);
}

TEST(QvShxFont, SubshapesPenAndVerticalCommands)
{
  // A subshape continues with the caller's state and leaves its pen up behind.
  const QvSmartPtr<QvShxFont> font = fontOf({
      {65, "A", {7, 66, 0x10}},
      {66, "B", {0x14, 2}},
      // Code 14 runs the next command for vertical text only; skipped, it takes its
      // operands along (code 8, then code 9 up to its 0 pair).
      {67, "C", {14, 8, 5, 5, 14, 9, 1, 1, 0, 0, 0x10}},
      // A skipped code 14 takes the command after it along, and a subshape never runs
      // vertical-only commands.
      {68, "D", {14, 14, 0x10, 0x14}},
      {69, "E", {7, 67}},
  });
  auto drawn = draw(*font, 65);
  EXPECT_EQ(drawn->geometry.kinds(), "polyline");
  EXPECT_NEAR(drawn->advance.x, 1.0, 1e-12);
  EXPECT_NEAR(drawn->advance.y, 1.0, 1e-12);

  EXPECT_NEAR(draw(*font, 67)->advance.x, 1.0, 1e-12);
  drawn = draw(*font, 67, kCharVertical);
  EXPECT_NEAR(drawn->advance.x, 7.0, 1e-12);
  EXPECT_NEAR(drawn->advance.y, 6.0, 1e-12);
  drawn = draw(*font, 68);
  EXPECT_NEAR(drawn->advance.x, 0.0, 1e-12);
  EXPECT_NEAR(drawn->advance.y, 1.0, 1e-12);
  drawn = draw(*font, 69, kCharVertical);
  EXPECT_NEAR(drawn->advance.x, 1.0, 1e-12);
  EXPECT_NEAR(drawn->advance.y, 0.0, 1e-12);
}

TEST(QvShxFont, MissingCharactersNamesAndScoreLines)
{
  const QvSmartPtr<QvShxFont> font = fontOf({{63, "QUEST", {0x30}}, {65, "DUP", {0x10}}, {66, "DUP", {0x20}}});
  auto drawn = draw(*font, 90);
  EXPECT_EQ(drawn->result, eOk);
  EXPECT_NEAR(drawn->advance.x, 3.0, 1e-12);
  EXPECT_FALSE(font->hasCharacter(90));
  const QvSmartPtr<QvShxFont> noQuestion = fontOf({{65, "A", {0x10}}});
  EXPECT_EQ(draw(*noQuestion, 90)->result, eCharacterNotFound);
  EXPECT_EQ(draw(*noQuestion, 90)->geometry.size(), 0u);

  EXPECT_EQ(font->shapeNumber(QvString(u"DUP")), 65);
  EXPECT_EQ(font->shapeNumber(QvString(u"NONE")), 0);
  EXPECT_EQ(font->shapeName(63), QvString(u"QUEST"));
  EXPECT_TRUE(font->shapeName(64).isEmpty());

  // Underline and overline span the advance below and above the text; tracking widens
  // the advance after them.
  drawn = draw(*font, 66, kCharUnderline | kCharOverline, 1.5);
  ASSERT_EQ(drawn->geometry.kinds(), "polyline,polyline,polyline");
  expectPoint(drawn->geometry[1].points[0], 0, -0.2 * 21);
  expectPoint(drawn->geometry[1].points[1], 2, -0.2 * 21);
  expectPoint(drawn->geometry[2].points[1], 2, 1.2 * 21);
  EXPECT_NEAR(drawn->advance.x, 3.0, 1e-12);
  QvGePoint2d advance;
  QvGePoint3d under[2];
  QvCharacterDrawParams params;
  params.flags = kCharUnderline;
  font->scoreLines(66, advance, nullptr, under, params);
  EXPECT_NEAR(advance.x, 2.0, 1e-12);
  expectPoint(under[1], 2, -0.2 * 21);
  font->scoreLines(66, advance, nullptr, nullptr, params);
  EXPECT_NEAR(advance.x, 2.0, 1e-12);
  // A shape font keeps no table bytes.
  EXPECT_EQ(font->fontData(0, 0, nullptr, 0), -1);
}

TEST(QvShxFont, ExtentsModeKeepsNoGeometry)
{
  // Pen-up moves count for the extents in extents mode only.
  const QvSmartPtr<QvShxFont> font = fontOf({{65, "A", {0x10, 2, 0x24}}});
  auto drawn = draw(*font, 65, kCharExtentsOnly);
  EXPECT_EQ(drawn->geometry.size(), 0u);
  EXPECT_NEAR(drawn->advance.y, 2.0, 1e-12);
  drawn = draw(*font, 65);
  EXPECT_EQ(drawn->geometry.kinds(), "polyline");
}

TEST(QvShxFont, HostileShapesEnd)
{
  const struct
  {
    const char* what;
    std::vector<TestShape> shapes;
  } cases[] = {
      {"refers to itself", {{65, "A", {0x10, 7, 65}}}},
      {"two shapes refer to each other", {{65, "A", {0x10, 7, 66}}, {66, "B", {7, 65}}}},
      {"pushes without end", {{65, "A", {5, 0x10, 7, 65}}}},
  };
  for (const auto& c : cases) {
    const QvSmartPtr<QvShxFont> font = fontOf(c.shapes);
    const auto drawn = draw(*font, 65);
    // The run stops with what it drew so far.
    EXPECT_EQ(drawn->result, eOk) << c.what;
    EXPECT_GE(drawn->geometry.size(), 1u) << c.what;
  }
  // Thirty levels of four subshapes each stay within the nesting bound; the glyph's
  // budget of commands ends them.
  std::vector<TestShape> tree;
  for (std::uint8_t level = 0; level < 30; ++level) {
    const std::uint8_t next = std::uint8_t(66 + level);
    tree.push_back({std::uint16_t(65 + level), "T", {0x10, 7, next, 7, next, 7, next, 7, next}});
  }
  tree.push_back({95, "LEAF", {0x10}});
  const auto drawn = draw(*fontOf(tree), 65);
  EXPECT_EQ(drawn->result, eOk);
  EXPECT_GE(drawn->geometry.size(), 1u);
  // The position stack is bounded: past the bound the run ends before its stroke.
  std::vector<std::uint8_t> pushes(60, 5);
  pushes.push_back(0x10);
  std::vector<std::uint8_t> tooMany(100, 5);
  tooMany.push_back(0x10);
  EXPECT_EQ(draw(*fontOf({{65, "A", pushes}}), 65)->geometry.size(), 1u);
  EXPECT_EQ(draw(*fontOf({{65, "A", tooMany}}), 65)->geometry.size(), 0u);
}

TEST(QvShxFont, DamagedFiles)
{
  // An index longer than the file fails before anything is reserved.
  Bytes counted = ShxFontBytes::shapeFont({kInformation, {65, "A", {0x10}}});
  counted[24 + 4] = 0xFF;
  counted[24 + 5] = 0xFF;
  try {
    loadFont(counted);
    FAIL() << "an index past the file loads";
  } catch (const QvError& error) {
    EXPECT_EQ(error.resultCode(), eInvalidIndex);
  }
  // A definition that runs past the file fails when it is drawn.
  Bytes truncated = ShxFontBytes::shapeFont({kInformation, {65, "A", {0x10, 0x10, 0x10}}});
  truncated.resize(truncated.size() - 2);
  const QvSmartPtr<QvShxFont> font = loadFont(truncated);
  ASSERT_TRUE(font);
  try {
    draw(*font, 65);
    FAIL() << "a shape past the file draws";
  } catch (const QvError& error) {
    EXPECT_EQ(error.resultCode(), eInvalidIndex);
  }
  // Lengths that put a definition outside the file leave its character missing.
  Bytes outside = ShxFontBytes::shapeFont({kInformation, {65, "A", {0x10}}, {66, "B", {0x10}}});
  outside[24 + 6 + 6] = 0xF0;
  outside[24 + 6 + 7] = 0xFF;
  const QvSmartPtr<QvShxFont> partial = loadFont(outside);
  ASSERT_TRUE(partial);
  EXPECT_TRUE(partial->hasCharacter(65));
  EXPECT_FALSE(partial->hasCharacter(66));
  // A unifont entry longer than the file fails.
  Bytes unifont = ShxFontBytes::unifont({kInformation, {65, "A", {0x10}}});
  unifont.resize(unifont.size() - 1);
  EXPECT_THROW(loadFont(unifont), QvError);
}

TEST(QvShxFont, UnifontSubshapesHaveTwoBytes)
{
  Bytes bytes = ShxFontBytes::unifont({kInformation, {0x4E00, "ONE", {0x20}}, {65, "A", {7, 0x4E, 0x00, 0x14}}});
  const QvSmartPtr<QvShxFont> font = loadFont(bytes);
  ASSERT_TRUE(font);
  EXPECT_EQ(font->flags(), kFontUnifont);
  EXPECT_EQ(font->above(), 21.0);
  const auto drawn = draw(*font, 65);
  EXPECT_NEAR(drawn->advance.x, 2.0, 1e-12);
  EXPECT_NEAR(drawn->advance.y, 1.0, 1e-12);
}

TEST(QvShxBigFont, EscapeRangesAndInformation)
{
  Bytes bytes = ShxFontBytes::bigFont({{0x81, 0x9F}, {0xE0, 0xFC}}, 0, {{0x8140, "K", {0x10}}});
  const QvSmartPtr<QvShxFont> loaded = loadFont(bytes);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->flags() & kFontBigFont, kFontBigFont);
  const QvSmartPtr<QvShxBigFont> font = bigFontOf(bytes);
  for (const std::uint16_t byte : {0x81, 0x9F, 0xE0, 0xFC})
    EXPECT_TRUE(font->isEscapeByte(byte)) << byte;
  for (const std::uint16_t byte : {0x80, 0xA0, 0xFD})
    EXPECT_FALSE(font->isEscapeByte(byte)) << byte;
  EXPECT_EQ(font->above(), 8.0);
  EXPECT_TRUE(font->hasCharacter(0x8140));

  Bytes noRanges = ShxFontBytes::bigFont({}, 12, {});
  const QvSmartPtr<QvShxBigFont> empty = bigFontOf(noRanges);
  EXPECT_FALSE(empty->isEscapeByte(0x81));
  EXPECT_EQ(empty->above(), 12.0);
}

TEST(QvShxBigFont, DamagedCountsAndOffsets)
{
  // Entry counts, negative ones too, are checked against the file.
  for (const std::uint16_t count : {0x8000, 0x7FFF, 0x0100}) {
    Bytes bytes = ShxFontBytes::bigFont({{0x81, 0x9F}}, 8, {{0x8140, "K", {0x10}}});
    bytes[25 + 2] = std::uint8_t(count);
    bytes[25 + 3] = std::uint8_t(count >> 8);
    try {
      loadFont(bytes);
      FAIL() << count;
    } catch (const QvError& error) {
      EXPECT_EQ(error.resultCode(), eEndOfFile) << count;
    }
  }
  // An offset outside the definitions leaves the character missing.
  Bytes bytes = ShxFontBytes::bigFont({{0x81, 0x9F}}, 8, {{0x8140, "K", {0x10}}, {0x8141, "L", {0x10}}});
  const std::size_t secondOffset = 25 + 6 + 4 + 8 + 4;
  bytes[secondOffset + 3] = 0x7F;
  const QvSmartPtr<QvShxFont> font = loadFont(bytes);
  ASSERT_TRUE(font);
  EXPECT_TRUE(font->hasCharacter(0x8140));
  EXPECT_FALSE(font->hasCharacter(0x8141));
}

TEST(QvShxBigFont, SubshapesPlacedAndFromTheMainFont)
{
  Bytes bytes = ShxFontBytes::bigFont({{0x81, 0x9F}}, 8,
                                      {
                                          {0x8140, "K", {0x10}},
                                          // Extended: number 0x8140 at (-2, 3), 16 x 4 units.
                                          {0x8141, "L", {7, 0, 0x81, 0x40, 0xFE, 3, 16, 4, 0x14}},
                                          // Plain: 65 is missing here and drawn from the main font.
                                          {0x8142, "M", {4, 2, 7, 65}},
                                      });
  const QvSmartPtr<QvShxFont> font = loadFont(bytes);
  ASSERT_TRUE(font);
  // The placed subshape draws from (-2, 3) two units wide; position and scale come back.
  auto drawn = draw(*font, 0x8141);
  ASSERT_EQ(drawn->geometry.kinds(), "polyline,polyline");
  expectPoint(drawn->geometry[0].points[0], -2, 3);
  expectPoint(drawn->geometry[0].points[1], 0, 3);
  EXPECT_NEAR(drawn->advance.x, 0.0, 1e-12);
  EXPECT_NEAR(drawn->advance.y, 1.0, 1e-12);

  EXPECT_EQ(draw(*font, 0x8142)->geometry.size(), 0u);
  const QvSmartPtr<QvShxFont> main = fontOf({{65, "A", {0x70}}});
  font->setMainFont(main.get());
  // At 8/21 of the current scale 2.
  drawn = draw(*font, 0x8142);
  ASSERT_EQ(drawn->geometry.kinds(), "polyline");
  EXPECT_NEAR(drawn->advance.x, 7.0 * 2.0 * 8.0 / 21.0, 1e-12);
}
