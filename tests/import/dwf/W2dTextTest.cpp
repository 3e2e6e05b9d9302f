#include "database/tables/QvDbSymbolTable.h"
#include "database/tables/QvDbTextStyleTable.h"
#include "DwfTestSupport.h"
#include "entities/text/QvDbMText.h"
#include "entities/text/QvDbText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

// Fonts and text opcodes: the text styles made per font, single-line and multiline text
// with their codes, text fitted to its bounds. The units transform halves every length.

namespace {

std::string fixed(double value)
{
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", std::abs(value) < 5e-5 ? 0.0 : value);
  return text;
}

std::string styleName(const QvDbObjectId& id)
{
  const QvSmartPtr<QvDbSymbolTableRecord> record(id.openObjectOrThrow(kForRead));
  return record->getName().toUtf8();
}

// A text as its kind, string, style, rotation, oblique angle and width factor; a
// multiline text as its contents and style.
std::string describeText(const QvDbEntity& entity)
{
  if (const auto* text = dynamic_cast<const QvDbText*>(&entity))
    return "text " + text->textString().toUtf8() + " " + styleName(text->textStyle()) + " rot " +
           fixed(text->rotation()) + " obl " + fixed(text->obliqueAngle()) + " wf " + fixed(text->widthFactor());
  if (const auto* mtext = dynamic_cast<const QvDbMText*>(&entity))
    return "mtext " + mtext->contents().toUtf8() + " " + styleName(const_cast<QvDbMText*>(mtext)->textStyle());
  return "other";
}

class W2dTextTest : public DwfImportTest
{
protected:
  // The texts of a stream of the opcodes after the units.
  std::vector<std::string> imported(const std::vector<std::string>& opcodes)
  {
    startAgain();
    W2dStream stream(true);
    stream.extended(kUnits);
    for (const std::string& opcode : opcodes)
      stream.extended(opcode);
    EXPECT_EQ(importStream(stream), 0);
    std::vector<std::string> described;
    for (const auto& entity : modelEntities())
      described.push_back(describeText(*entity));
    return described;
  }

  std::vector<std::string> styleNames() const
  {
    const QvSmartPtr<QvDbSymbolTable> table(m_database->textStyleTableId().openObjectOrThrow(kForRead));
    std::vector<std::string> names;
    for (QvSmartPtr<QvDbSymbolTableIterator> it = table->makeIterator(); !it->done(); it->step())
      names.push_back(styleName(it->getRecordId()));
    return names;
  }

  double heightOf(std::size_t index) const
  {
    const auto entities = modelEntities();
    return dynamic_cast<const QvDbText&>(*entities.at(index)).height();
  }
};

TEST_F(W2dTextTest, FontsBecomeStylesAndTextTakesTheirCodes)
{
  const std::string quarter = fixed(std::numbers::pi / 2);
  const struct
  {
    const char* what;
    std::string font;
    std::string expected;
  } cases[] = {
      {"normal spacing", "(Spacing 1024)", "text A style0 rot 0.0000 obl 0.0000 wf 1.0000"},
      {"double spacing", "(Spacing 2048)", "mtext \\T2;A style0"},
      {"widest tracking", "(Spacing 5120)", "mtext \\T4;A style0"},
      {"narrowest tracking", "(Spacing 512)", "mtext \\T0.75;A style0"},
      {"width before tracking", "(Spacing 2048) (WidthScale 819)", "mtext \\W0.8;\\T2;A style0"},
      {"obliquing between", "(Spacing 2048) (Oblique 2048)", "mtext \\Q11;\\T2;A style0"},
      {"multiline overline before underline", "(Spacing 2048) (Style underline) (Flags 16)",
       "mtext \\T2;\\O\\LA style0"},
      {"single-line overline before underline", "(Style underline) (Flags 16)",
       "text %%O%%UA style0 rot 0.0000 obl 0.0000 wf 1.0000"},
      {"underline flag", "(Flags 8)", "text %%UA style0 rot 0.0000 obl 0.0000 wf 1.0000"},
      {"fitted without bounds", "(Flags 8192) (Spacing 2048) (Rotation 16384) (WidthScale 512)",
       "text A style0 rot " + quarter + " obl 0.0000 wf 0.5000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(imported({"Font (Name \"Arial\") (Height 100) " + c.font, "Text 0,0 \"A\""}),
              std::vector<std::string>{c.expected});
  }
}

TEST_F(W2dTextTest, FontsOfOneNameAndFlagsShareAStyle)
{
  const std::vector<std::string> texts = imported(
      {"Font (Name \"Arial\") (Height 100)", "Text 0,0 \"A\"", "Font (Height 200) (Rotation 16384)", "Text 0,0 \"B\"",
       "Font (Style bold)", "Text 0,0 \"C\"", "Font (Style) (Height 100) (Rotation 0)", "Text 0,0 \"D\""});
  const std::string quarter = fixed(std::numbers::pi / 2);
  EXPECT_EQ(texts, (std::vector<std::string>{"text A style0 rot 0.0000 obl 0.0000 wf 1.0000",
                                             "text B style0 rot " + quarter + " obl 0.0000 wf 1.0000",
                                             "text C style1 rot " + quarter + " obl 0.0000 wf 1.0000",
                                             "text D style0 rot 0.0000 obl 0.0000 wf 1.0000"}));
  // The second font's height counts through the shared style's ratio.
  EXPECT_GT(heightOf(0), 0.0);
  EXPECT_NEAR(heightOf(1), 2 * heightOf(0), 1e-9);
  EXPECT_NEAR(heightOf(3), heightOf(0), 1e-9);
  const std::vector<std::string> names = styleNames();
  EXPECT_EQ(std::count(names.begin(), names.end(), "style0"), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), "style1"), 1);
  EXPECT_EQ(std::count(names.begin(), names.end(), "style2"), 0);
  EXPECT_EQ(styleName(m_database->currentTEXTSTYLE()), "style0");
}

TEST_F(W2dTextTest, FittedTextTakesItsBoundsAndTurnsWhenItLeansBack)
{
  // A baseline of 100 along x; the left side upright, then leaning back beyond a quarter
  // turn, which turns the text by pi and folds the lean back below a quarter turn.
  const double folded = -std::numbers::pi / 2 - std::atan2(-10.0, -100.0);
  const struct
  {
    const char* what;
    const char* bounds;
    std::string rotationAndOblique;
  } cases[] = {
      {"upright", "0,0 100,0 100,20 0,20", "rot 0.0000 obl 0.0000"},
      {"leaning back", "0,0 100,0 0,-10 -100,-10", "rot " + fixed(std::numbers::pi) + " obl " + fixed(folded)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::string> texts = imported({"Font (Name \"Arial\") (Height 100) (Flags 8192)",
                                                     std::string("Text 0,0 \"Wide\" (Bounds ") + c.bounds + ")"});
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].substr(0, texts[0].find(" wf")), "text Wide style0 " + c.rotationAndOblique);
    // Stretched to the baseline's length: 50 drawing units.
    const auto entities = modelEntities();
    const auto& text = dynamic_cast<const QvDbText&>(*entities[0]);
    QvGePoint3dArray corners;
    text.getBoundingPoints(corners);
    ASSERT_EQ(corners.length(), 4);
    EXPECT_NEAR(corners[0].distance(corners[1]), 50.0, 0.5);
  }
}

TEST_F(W2dTextTest, FontsBeyondTheirRangesStillGiveText)
{
  // An oblique of 89 degrees either way leans at 85; a font without height takes the
  // drawing's text size; the text after each still reads.
  const double limit = 85.0 * std::numbers::pi / 180.0;
  const auto lean = [](int degrees) { return std::to_string((degrees * 65536 / 360 + 65536) % 65536); };
  const std::vector<std::string> texts =
      imported({"Font (Name \"Arial\") (Height 100) (Oblique " + lean(89) + ")", "Text 0,0 \"A\"",
                "Font (Oblique " + lean(-89) + ")", "Text 0,0 \"B\"", "Font (Oblique 0) (Height 0)", "Text 0,0 \"C\"",
                "Text 0,0 \"D\""});
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0], "text A style0 rot 0.0000 obl " + fixed(limit) + " wf 1.0000");
  EXPECT_EQ(texts[1], "text B style0 rot 0.0000 obl " + fixed(-limit) + " wf 1.0000");
  EXPECT_NEAR(heightOf(2), m_database->currentTEXTSIZE(), 1e-9);
}

} // namespace
