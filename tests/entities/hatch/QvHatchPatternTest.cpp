#include "database/tables/QvDbViewportTable.h"
#include "database/tables/QvDbViewportTableRecord.h"
#include "database/core/QvResBuf.h"
#include "entities/EntityTestSupport.h"
#include "entities/hatch/QvDbHatch.h"
#include "entities/hatch/QvHatchPatternManager.h"
#include "ScopedEnvironment.h"
#include "TempFolder.h"
#include "views/QvDbAbstractViewportData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

// The pattern manager, its file readers and built-in patterns, and the pattern
// definition lines a hatch places in its plane.

namespace {

constexpr double kDegree = kGePi / 180.0;

struct Row
{
  double angle;
  double baseX;
  double baseY;
  double offsetX;
  double offsetY;
  std::vector<double> dashes;
};

void expectRows(const QvHatchPattern& lines, const std::vector<Row>& rows)
{
  ASSERT_EQ(lines.length(), rows.size());
  for (std::uint32_t i = 0; i < lines.length(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(lines[i].angle, rows[i].angle * kDegree, 1e-12);
    EXPECT_NEAR(lines[i].basePoint.x, rows[i].baseX, 1e-12);
    EXPECT_NEAR(lines[i].basePoint.y, rows[i].baseY, 1e-12);
    EXPECT_NEAR(lines[i].offset.x, rows[i].offsetX, 1e-12);
    EXPECT_NEAR(lines[i].offset.y, rows[i].offsetY, 1e-12);
    EXPECT_EQ(std::vector<double>(lines[i].dashes.begin(), lines[i].dashes.end()), rows[i].dashes);
  }
}

const QvHatchPattern* find(const std::vector<QvNamedHatchPattern>& patterns, const char16_t* name)
{
  for (const QvNamedHatchPattern& pattern : patterns)
    if (pattern.name == name)
      return &pattern.lines;
  return nullptr;
}

class QvHatchPatternTest : public EntityTest
{
protected:
  void SetUp() override
  {
    EntityTest::SetUp();
    manager = m_database->hostServices()->hatchPatternManager();
  }
  QvSmartPtr<QvDbHatch> patternHatch(std::int32_t type, const QvString& name)
  {
    QvSmartPtr<QvDbHatch> hatch = QvDbHatch::makeObject();
    addToModelSpace(hatch.get());
    hatch->putPatternByName(type, name);
    return hatch;
  }

  // No pattern file on the search path.
  ScopedEnvironment noSupport{"ACAD", ""};
  QvHatchPatternManager* manager = nullptr;
};

// The two blocks hold the names and counts they are made for, and their telling rows.
TEST_F(QvHatchPatternTest, BuiltInBlocksHoldTheStandardNames)
{
  std::vector<QvNamedHatchPattern> english;
  std::vector<QvNamedHatchPattern> iso;
  ASSERT_EQ(readCompiledPatterns(builtInEnglishPatterns(), u"*", english), eOk);
  ASSERT_EQ(readCompiledPatterns(builtInIsoPatterns(), u"*", iso), eOk);
  auto lineCount = [](const std::vector<QvNamedHatchPattern>& patterns) {
    std::size_t lines = 0;
    for (const QvNamedHatchPattern& pattern : patterns)
      lines += pattern.lines.length();
    return lines;
  };
  EXPECT_EQ(english.size(), 69u);
  EXPECT_EQ(lineCount(english), 257u);
  EXPECT_EQ(iso.size(), 80u);
  EXPECT_EQ(lineCount(iso), 283u);
  for (std::size_t i = 0; i < english.size(); ++i)
    EXPECT_EQ(english[i].name, iso[i].name);
  EXPECT_EQ(english.front().name, u"ACAD_ISO02W100");
  EXPECT_EQ(english.back().name, u"ZIGZAG");
  EXPECT_EQ(iso[69].name, u"JIS_LC_20");
  EXPECT_EQ(iso.back().name, u"JIS_WOOD");
  EXPECT_EQ(find(english, u"GRAVEL")->length(), 41u);
  EXPECT_EQ(find(iso, u"GRAVEL")->length(), 42u);
  struct Telling
  {
    const std::vector<QvNamedHatchPattern>* block;
    const char16_t* name;
    std::vector<Row> rows;
  };
  const Telling telling[] = {
      {&english, u"SOLID", {{45, 0, 0, 0, 0.125, {}}}},
      {&iso, u"SOLID", {{45, 0, 0, 0, 0.125, {}}}},
      {&english, u"ANSI31", {{45, 0, 0, 0, 0.125, {}}}},
      {&iso, u"ANSI31", {{45, 0, 0, 0, 3.175, {}}}},
      {&english, u"ANSI37", {{45, 0, 0, 0, 0.125, {}}, {135, 0, 0, 0, 0.125, {}}}},
      {&english, u"DASH", {{0, 0, 0, 0.125, 0.125, {0.125, -0.125}}}},
      {&english, u"DOTS", {{0, 0, 0, 0.03125, 0.0625, {0, -0.0625}}}},
      {&english, u"AR-B816", {{0, 0, 0, 0, 8, {}}, {90, 0, 0, 8, 8, {8, -8}}}},
      {&english, u"ACAD_ISO02W100", {{0, 0, 0, 0, 5, {12, -3}}}},
      {&iso, u"ACAD_ISO02W100", {{0, 0, 0, 0, 5, {12, -3}}}},
      {&iso, u"JIS_LC_20", {{45, 0, 0, 0, 20, {}}, {45, 0.4, 0, 0, 20, {}}}},
  };
  for (const Telling& t : telling) {
    SCOPED_TRACE(QvString(t.name).toUtf8());
    const QvHatchPattern* lines = find(*t.block, t.name);
    ASSERT_TRUE(lines);
    expectRows(*lines, t.rows);
  }
}

// Without a pattern file the built-in blocks answer, by measurement; a file on the
// search path wins over them.
TEST_F(QvHatchPatternTest, PredefinedPatternsComeFromTheFileElseTheBlocks)
{
  for (const std::int32_t measurement : {0, 1}) {
    QvHatchPattern lines;
    ASSERT_EQ(manager->loadPattern(kHatchPredefined, u"ansi31", measurement, lines), eOk);
    expectRows(lines, {{45, 0, 0, 0, measurement ? 3.175 : 0.125, {}}});
  }
  // A hatch of the drawing places them: turned by 45 degrees, at the scale.
  const QvSmartPtr<QvDbHatch> hatch = patternHatch(kHatchPredefined, u"ANSI31");
  const double across = 0.125 * std::sqrt(0.5);
  expectRows(hatch->patternLines(), {{45, 0, 0, -across, across, {}}});

  TempFolder support;
  support.write("acad.pat", "*ANSI31, from the file\n30, 1, 2, 0, .5, .25, -.25\n");
  const ScopedEnvironment acad("ACAD", support.path());
  QvSmartPtr<QvDbHostAppServices> fresh = QvRxObjectImpl<QvDbHostAppServices>::createObject();
  QvHatchPattern lines;
  ASSERT_EQ(fresh->hatchPatternManager()->loadPattern(kHatchPredefined, u"ANSI31", 0, lines), eOk);
  expectRows(lines, {{30, 1, 2, 0, 0.5, {0.25, -0.25}}});
}

// A custom pattern comes from NAME.pat, matched by the upper-cased names of the file; a
// name that could leave the pattern folders is refused.
TEST_F(QvHatchPatternTest, CustomPatternsComeFromTheirFiles)
{
  TempFolder support;
  support.write("MYPAT.pat", "*mypat\n0,0,0,0,1\n*MYPAT\n90,0,0,0,2\n");
  support.write("sub/OTHER.pat", "*OTHER\n0,0,0,0,1\n");
  const ScopedEnvironment acad("ACAD", support.path());
  QvHatchPattern lines;
  ASSERT_EQ(manager->loadPattern(kHatchCustomDefined, u"MYPAT", 0, lines), eOk);
  expectRows(lines, {{0, 0, 0, 0, 1, {}}});
  EXPECT_EQ(manager->loadPattern(kHatchCustomDefined, u"NONE", 0, lines), eFileNotFound);
  EXPECT_EQ(manager->loadPattern(kHatchUserDefined, u"MYPAT", 0, lines), eInvalidInput);
  for (const char16_t* name : {u"sub/OTHER", u"sub\\OTHER", u"../hatches/OTHER", u"C:OTHER"})
    EXPECT_EQ(manager->loadPattern(kHatchCustomDefined, name, 0, lines), eBadHatchPattern) << QvString(name).toUtf8();
  // A hatch naming no pattern the manager knows gets none.
  QvSmartPtr<QvDbHatch> hatch = QvDbHatch::makeObject();
  addToModelSpace(hatch.get());
  EXPECT_EQ(errorCodeOf([&] { hatch->putPatternByName(kHatchCustomDefined, u"../MYPAT"); }), eBadHatchPattern);
}

// The text reader: comments, lines that are neither headers nor numbers, short lines,
// blanks before "*", trailing commas, items without a number, and its caps.
TEST_F(QvHatchPatternTest, PatternTextReadsAsItsRulesSay)
{
  struct Case
  {
    const char* text;
    std::vector<std::pair<const char16_t*, std::size_t>> patterns;
  };
  const Case cases[] = {
      {";; only comments\n; *NOT, a header\n", {}},
      {"0,0,0,0,1\n*LATE\n0,0,0,0,1\n", {}},
      {"*A, the description ; more\r\n45, 0,0, 0,.125, .25,-.125 ; note\r\ntext without marks\r\n*B\n\n*C,x\n0,0,0,0,1\n",
       {{u"A", 1}, {u"B", 0}, {u"C", 1}}},
      {"*A\n0,0,0,0,1\n0,0,0,1\n0,0,0,0,1\n*B\n0,0,0,0,1\n", {{u"A", 1}}},
      {"*A\n0,0,0,x,1\n*B\n0,0,0,0,1\n", {{u"A", 0}, {u"B", 1}}},
      {"*A\n 0,0,0,0,1,\n  *B\n0,0,0,0,1\n", {{u"A", 1}}},
      {"*A\r\n0,0,0,0,1\n\r0,0,0,0,2\r\n*B\n", {{u"A", 2}, {u"B", 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<QvNamedHatchPattern> patterns;
    EXPECT_EQ(readPatternText(c.text, u"*", patterns), c.patterns.empty() ? eBadHatchPattern : eOk);
    ASSERT_EQ(patterns.size(), c.patterns.size());
    for (std::size_t i = 0; i < patterns.size(); ++i) {
      EXPECT_EQ(patterns[i].name, c.patterns[i].first);
      EXPECT_EQ(patterns[i].lines.length(), c.patterns[i].second);
    }
  }
  std::vector<QvNamedHatchPattern> patterns;
  ASSERT_EQ(readPatternText("*A\n45, 0, 0, 0, .125, .25, -.125\n0,0,0,0,1,\n", u"*", patterns), eOk);
  expectRows(patterns[0].lines, {{45, 0, 0, 0, 0.125, {0.25, -0.125}}, {0, 0, 0, 0, 1, {}}});

  // A line of more dashes than the cap ends its pattern; a pattern keeps no more lines
  // than its cap, a file no more patterns than its.
  std::string many = "*A\n0,0,0,0,1";
  for (int i = 0; i < 65; ++i)
    many += ",1";
  patterns.clear();
  EXPECT_EQ(readPatternText(many + "\n", u"*", patterns), eOk);
  EXPECT_EQ(patterns[0].lines.length(), 0u);
  std::string longPattern = "*LONG\n";
  for (int i = 0; i < 1100; ++i)
    longPattern += "0,0,0,0,1\n";
  patterns.clear();
  EXPECT_EQ(readPatternText(longPattern, u"*", patterns), eOk);
  EXPECT_EQ(patterns[0].lines.length(), 1024u);
  std::string manyPatterns;
  for (int i = 0; i < 4200; ++i)
    manyPatterns += "*P" + std::to_string(i) + "\n";
  patterns.clear();
  EXPECT_EQ(readPatternText(manyPatterns, u"*", patterns), eOk);
  EXPECT_EQ(patterns.size(), 4096u);
}

// Of two patterns of one name, the cache keeps the first; the name list matches
// upper-cased names by wildcards.
TEST_F(QvHatchPatternTest, TheFirstPatternOfANameStays)
{
  TempFolder support;
  support.write("TWICE.pat", "*TWICE\n0,0,0,0,1\n*TWICE\n0,0,0,0,2\n");
  const ScopedEnvironment acad("ACAD", support.path());
  QvHatchPattern lines;
  ASSERT_EQ(manager->loadPattern(kHatchCustomDefined, u"TWICE", 0, lines), eOk);
  expectRows(lines, {{0, 0, 0, 0, 1, {}}});
  std::vector<QvNamedHatchPattern> patterns;
  EXPECT_EQ(readPatternText("*ab\n*AC\n*BC\n", u"A?,X*", patterns), eOk);
  ASSERT_EQ(patterns.size(), 2u);
  EXPECT_EQ(patterns[1].name, u"AC");
}

// Values of a compiled block that are not normal numbers read as 0.
TEST_F(QvHatchPatternTest, CompiledBlocksTakeOnlyNormalNumbers)
{
  std::string body;
  auto int32 = [&](std::int32_t value) { body.append(reinterpret_cast<const char*>(&value), 4); };
  auto real = [&](double value) { body.append(reinterpret_cast<const char*>(&value), 8); };
  int32(1);
  body += char(1);
  body += 'X';
  int32(1);
  for (const double value : {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::denorm_min(), 2.0, -0.0})
    real(value);
  int32(1);
  real(-std::numeric_limits<double>::infinity());
  std::string block;
  const std::int32_t size = std::int32_t(body.size());
  block.append(reinterpret_cast<const char*>(&size), 4);
  block += body;
  std::vector<QvNamedHatchPattern> patterns;
  ASSERT_EQ(readCompiledPatterns(block, u"*", patterns), eOk);
  expectRows(patterns[0].lines, {{0, 0, 0, 2, 0, {0}}});
  // A block cut short fails, whatever it promised.
  EXPECT_EQ(errorCodeOf([&] { readCompiledPatterns(block.substr(0, block.size() - 3), u"*", patterns); }),
            eInvalidInput);
}

// Names with suffixes and solid names; user-defined lines are the spacing apart, the
// double pattern crossed.
TEST_F(QvHatchPatternTest, PatternNamesAndUserDefinedLines)
{
  struct Case
  {
    const char16_t* given;
    const char16_t* name;
    std::int32_t style;
    bool solid;
  };
  const Case cases[] = {
      {u"ANSI31,_I", u"ANSI31", kHatchStyleIgnore, false}, {u"ANSI31,_O", u"ANSI31", kHatchStyleOuter, false},
      {u"ANSI31,_i", u"ANSI31,_i", -1, false},           {u"solid", u"solid", -1, true},
      {u"_Solid,_O", u"_Solid", kHatchStyleOuter, true},  {u"SOLIDS", u"SOLIDS", -1, false},
  };
  for (const Case& c : cases) {
    const QvHatchPatternName parsed = parseHatchPatternName(c.given);
    EXPECT_EQ(parsed.name, c.name);
    EXPECT_EQ(parsed.style, c.style);
    EXPECT_EQ(parsed.solid, c.solid);
  }
  const QvSmartPtr<QvDbHatch> ignoring = patternHatch(kHatchPredefined, u"ANSI31,_I");
  EXPECT_EQ(ignoring->patternName(), u"ANSI31");
  EXPECT_EQ(ignoring->hatchStyle(), kHatchStyleIgnore);
  const QvSmartPtr<QvDbHatch> solid = patternHatch(kHatchPredefined, u"solid");
  EXPECT_TRUE(solid->isSolidFill());
  for (const std::int32_t type : {kHatchUserDefined, kHatchCustomDefined}) {
    QvSmartPtr<QvDbHatch> hatch = QvDbHatch::makeObject();
    addToModelSpace(hatch.get());
    EXPECT_EQ(errorCodeOf([&] { hatch->putPatternByName(type, u"SOLID"); }), eInvalidInput);
    EXPECT_EQ(hatch->patternName(), u"");
  }
  QvSmartPtr<QvDbHatch> user = patternHatch(kHatchUserDefined, u"_USER");
  user->impl()->patternScale = 2.0;
  user->impl()->patternDouble = true;
  user->impl()->patternDefinition.clear();
  expectRows(user->patternLines(), {{0, 0, 0, 0, 2, {}}, {90, 0, 0, -2, 0, {}}});
}

// The lines run along the x axis of the active view's UCS, from the pattern origin the
// extended data of "ACAD" gives.
TEST_F(QvHatchPatternTest, PatternLinesFollowTheViewAndTheOrigin)
{
  const double turn = 30.0 * kDegree;
  {
    const QvSmartPtr<QvDbViewportTable> table(m_database->viewportTableId().openObjectOrThrow(kForRead));
    const QvSmartPtr<QvDbViewportTableRecord> active(table->findActiveRecordId().openObjectOrThrow(kForWrite));
    viewHostAs<QvDbAbstractViewportData>(active.get())
        ->setUcsByAxes(active.get(), QvGePoint3d::originPoint, QvGeVector3d(std::cos(turn), std::sin(turn), 0),
                       QvGeVector3d(-std::sin(turn), std::cos(turn), 0));
  }
  QvSmartPtr<QvDbHatch> hatch = QvDbHatch::makeObject();
  addToModelSpace(hatch.get());
  QvSmartPtr<QvResBuf> origin = QvResBuf::newResBuf(1010);
  origin->setPoint(QvGePoint3d(5, 7, 0));
  hatch->setXData(buildResBufChain({newResBufString(1001, u"ACAD"), origin}).get());
  hatch->putPatternByName(kHatchPredefined, u"DASH");
  EXPECT_TRUE(hatch->patternOrigin().coincides(QvGePoint2d(5, 7)));
  QvGeVector2d offset(0.125, 0.125);
  offset.rotate(turn);
  const QvGePoint2d base = QvGePoint2d() + QvGeVector2d(5, 7).rotate(turn);
  const QvHatchPattern lines = hatch->patternLines();
  ASSERT_EQ(lines.length(), 1u);
  EXPECT_NEAR(std::cos(lines[0].angle), std::cos(turn), 1e-12);
  EXPECT_NEAR(std::sin(lines[0].angle), std::sin(turn), 1e-12);
  EXPECT_TRUE(lines[0].basePoint.coincides(base, QvGeTolerance(1e-12, 1e-12)));
  EXPECT_TRUE(lines[0].offset.isEqualWithin(offset, QvGeTolerance(1e-12, 1e-12)));
}

// Without an active viewport record, or in a layout without viewports, the pattern lies
// in the world's frame.
TEST_F(QvHatchPatternTest, DrawingsWithoutAViewPlaceInTheWorldFrame)
{
  {
    const QvSmartPtr<QvDbViewportTable> table(m_database->viewportTableId().openObjectOrThrow(kForRead));
    const QvSmartPtr<QvDbViewportTableRecord> active(table->findActiveRecordId().openObjectOrThrow(kForWrite));
    active->setName(u"Renamed");
  }
  const QvSmartPtr<QvDbHatch> modelHatch = patternHatch(kHatchPredefined, u"DASH");
  expectRows(modelHatch->patternLines(), {{0, 0, 0, 0.125, 0.125, {0.125, -0.125}}});
  m_database->updateTILEMODE(false);
  const QvSmartPtr<QvDbHatch> paperHatch = patternHatch(kHatchPredefined, u"DASH");
  expectRows(paperHatch->patternLines(), {{0, 0, 0, 0.125, 0.125, {0.125, -0.125}}});
}

}
