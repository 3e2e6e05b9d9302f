#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/graphics/QvGiContextForDbDatabase.h"
#include "entities/EntityTestSupport.h"
#include "entities/hatch/QvDbHatch.h"
#include "geometry/QvGeLineSeg2d.h"
#include "geometry/QvGeMatrix4x4.h"
#include "graphics/gi/QvGiBaseVectorizer.h"
#include "graphics/gi/RecordingGeometry.h"

#include "FinishesInTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <set>

// Hatches drawn: when the cache of strokes or fill shell is built again, FILLMODE, the
// extents and explode passes, pattern strokes dashed and limited, gradient shells and
// the duplicate loops of older solid hatches.

namespace {

// A world draw whose view asks for a given deviation and regeneration kind.
class HatchVectorizer : public QvStaticRxObject<QvGiBaseVectorizer>
{
public:
  int regenKind() const override { return regen; }
  double deviationAt(std::int32_t, const QvGePoint3d&) const override { return deviation; }
  int regen = kGiStandardDisplay;
  double deviation = 0.01;
};

using Edges = std::vector<std::unique_ptr<QvGeCurve2d>>;

Edges polygonEdges(const std::vector<QvGePoint2d>& points)
{
  Edges edges;
  for (std::size_t i = 0; i < points.size(); ++i)
    edges.push_back(std::make_unique<QvGeLineSeg2d>(points[i], points[(i + 1) % points.size()]));
  return edges;
}

Edges squareEdges(double x0, double y0, double x1, double y1)
{
  return polygonEdges({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

// A vertical definition line: its family's lines stand at x = k * step, and its dashes
// start at y = 0.
QvHatchPatternLine verticalLine(double step, QvGeDoubleArray dashes = {})
{
  QvHatchPatternLine line;
  line.angle = kGeHalfPi;
  line.offset = QvGeVector2d(step, 0.0);
  line.dashes = dashes;
  return line;
}

class HatchDrawingTest : public EntityDrawingTestOf<QvStaticRxObject<QvGiContextForDbDatabase>, HatchVectorizer>
{
protected:
  QvSmartPtr<QvDbHatch> added(const char16_t* pattern)
  {
    QvSmartPtr<QvDbHatch> hatch = QvDbHatch::makeObject();
    addToModelSpace(hatch.get());
    hatch->putPatternByName(kHatchPredefined, pattern);
    return hatch;
  }
  // A hatch of its own pattern lines over one square.
  QvSmartPtr<QvDbHatch> patterned(std::initializer_list<QvHatchPatternLine> lines, double x0, double y0, double x1,
                                  double y1)
  {
    QvSmartPtr<QvDbHatch> hatch = added(u"ANSI31");
    hatch->appendEdgeLoop(1, squareEdges(x0, y0, x1, y1));
    hatch->impl()->patternDefinition = QvHatchPattern(lines);
    return hatch;
  }
  // A solid hatch over a square of 10 with a gradient from blue to yellow.
  QvSmartPtr<QvDbHatch> gradient(const char16_t* name, int colors = 2)
  {
    QvSmartPtr<QvDbHatch> hatch = added(u"SOLID");
    hatch->appendEdgeLoop(1, squareEdges(0, 0, 10, 10));
    QvDbHatchImpl* d = hatch->impl();
    d->gradient = true;
    d->gradientName = name;
    for (int i = 0; i < colors; ++i) {
      QvCmColor color(kColorByColor);
      i == 0 ? color.setRGB(0, 0, 255) : color.setRGB(255, 255, 0);
      d->gradientColors.append(color);
    }
    return hatch;
  }
};

TEST_F(HatchDrawingTest, TheCacheIsKeptUntilAFinerDeviationIsNeeded)
{
  for (const char16_t* pattern : {u"ANSI31", u"SOLID"}) {
    SCOPED_TRACE(QvString(pattern).toUtf8());
    QvSmartPtr<QvDbHatch> hatch = added(pattern);
    hatch->appendEdgeLoop(1, squareEdges(0, 0, 10, 10));
    const QvDbHatchImpl* d = hatch->impl();
    EXPECT_EQ(d->cacheDeviation, 1e10);
    const auto cached = [&] { return d->solidFill ? (const void*)d->fillCache.get() : d->strokeStarts.begin(); };

    vectorizer.deviation = 0.1;
    draw(hatch.get());
    EXPECT_EQ(d->cacheDeviation, 0.1);
    const void* first = cached();
    ASSERT_TRUE(first);
    EXPECT_EQ(sink.count(pattern == std::u16string(u"SOLID") ? RecordedPrimitive::Shell : RecordedPrimitive::Polyline),
              pattern == std::u16string(u"SOLID") ? 1u : d->strokeStarts.length());
    draw(hatch.get());
    EXPECT_EQ(cached(), first);
    // Zooming out keeps the finer cache; zooming in builds it again.
    vectorizer.deviation = 1.0;
    draw(hatch.get());
    EXPECT_EQ(cached(), first);
    EXPECT_EQ(d->cacheDeviation, 0.1);
    vectorizer.deviation = 0.01;
    draw(hatch.get());
    EXPECT_EQ(d->cacheDeviation, 0.01);
    EXPECT_TRUE(cached());
  }
}

TEST_F(HatchDrawingTest, FillModeExtentsAndExplodeDrawWhatTheySay)
{
  QvSmartPtr<QvDbHatch> pattern = added(u"ANSI31");
  pattern->appendEdgeLoop(1, squareEdges(0, 0, 10, 10));
  pattern->appendEdgeLoop(kHatchLoopTextbox, squareEdges(2, 2, 4, 3));
  QvSmartPtr<QvDbHatch> solid = gradient(u"LINEAR");

  // The extents pass draws one polygon per loop and builds nothing.
  vectorizer.regen = kGiForExtents;
  draw(pattern.get());
  EXPECT_EQ(sink.kinds(), "polygon,polygon");
  EXPECT_TRUE(pattern->impl()->strokeStarts.isEmpty());

  // FILLMODE off: nothing at all.
  m_database->databaseImpl()->header().FILLMODE = false;
  vectorizer.regen = kGiStandardDisplay;
  for (const QvDbHatch* hatch : {pattern.get(), solid.get()}) {
    draw(hatch);
    EXPECT_EQ(sink.size(), 0u);
  }
  m_database->databaseImpl()->header().FILLMODE = true;

  // A gradient exploded is a plain shell; its gradient cache stays as it was.
  draw(solid.get());
  ASSERT_EQ(sink.count(RecordedPrimitive::Shell), 1u);
  EXPECT_TRUE(sink.last().hasVertexData);
  const QvDbHatchImpl* d = solid->impl();
  const HatchShellCache* shell = d->fillCache.get();
  vectorizer.regen = kGiForExplode;
  vectorizer.deviation = 0.001;
  draw(solid.get());
  ASSERT_EQ(sink.count(RecordedPrimitive::Shell), 1u);
  EXPECT_FALSE(sink.last().hasVertexData);
  EXPECT_EQ(d->fillCache.get(), shell);
  EXPECT_EQ(d->cacheDeviation, 0.01);
  EXPECT_TRUE(d->gradient);
}

// A hatch explodes into what its drawing for explode gives: a pattern into its strokes.
TEST_F(HatchDrawingTest, APatternExplodesIntoItsStrokes)
{
  QvSmartPtr<QvDbHatch> pattern = added(u"ANSI31");
  pattern->appendEdgeLoop(1, squareEdges(0, 0, 10, 10));
  QvArray<QvRxObjectPtr> pieces;
  ASSERT_EQ(pattern->explode(pieces), eOk);
  ASSERT_GT(pieces.length(), 1u);
  for (std::uint32_t i = 0; i < pieces.length(); ++i)
    EXPECT_EQ(pieces[i]->classOf()->className().toUtf8(), "AcDbLine") << i;
}

TEST_F(HatchDrawingTest, DashesAreLaidAlongEachPiece)
{
  // The dash list (0.5, -0.25, 0, -0.25) from y = 0 on the line at x = 0.
  const struct
  {
    double y0, y1;
    std::vector<std::pair<double, double>> strokes;
  } cases[] = {
      {0.3, 2.0, {{0.3, 0.5}, {0.75, 0.75}, {1.0, 1.5}, {1.75, 1.75}}},
      {0.8, 1.6, {{1.0, 1.5}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.y0);
    QvSmartPtr<QvDbHatch> hatch = patterned({verticalLine(10.0, {0.5, -0.25, 0.0, -0.25})}, -1, c.y0, 1, c.y1);
    QvDbHatchImpl* d = hatch->impl();
    EXPECT_EQ(d->generateHatchGeometry(1000000, QvGePoint2d()), eOk);
    ASSERT_EQ(d->strokeStarts.length(), c.strokes.size());
    for (std::size_t i = 0; i < c.strokes.size(); ++i) {
      EXPECT_NEAR(d->strokeStarts[std::uint32_t(i)].x, 0.0, 1e-12);
      EXPECT_NEAR(d->strokeStarts[std::uint32_t(i)].y, c.strokes[i].first, 1e-12);
      EXPECT_NEAR(d->strokeEnds[std::uint32_t(i)].y, c.strokes[i].second, 1e-12);
    }
  }
  // Gaps alone draw nothing; no dashes draw one stroke per piece; a line at angle 0 is
  // drawn horizontally.
  QvSmartPtr<QvDbHatch> gaps = patterned({verticalLine(1.0, {-0.5})}, 0.5, 0, 3.5, 1);
  EXPECT_EQ(gaps->impl()->generateHatchGeometry(1000000, QvGePoint2d()), eOk);
  EXPECT_TRUE(gaps->impl()->strokeStarts.isEmpty());
  QvHatchPatternLine horizontal = verticalLine(1.0);
  horizontal.angle = 0.0;
  horizontal.offset = QvGeVector2d(0.0, 1.0);
  QvSmartPtr<QvDbHatch> lines = patterned({verticalLine(1.0), horizontal}, 0.5, 0.5, 3.5, 2.5);
  EXPECT_EQ(lines->impl()->generateHatchGeometry(1000000, QvGePoint2d()), eOk);
  ASSERT_EQ(lines->impl()->strokeStarts.length(), 5u);
  EXPECT_NEAR(lines->impl()->strokeStarts[3].y, lines->impl()->strokeEnds[3].y, 1e-12);
  EXPECT_NEAR(std::fabs(lines->impl()->strokeEnds[3].x - lines->impl()->strokeStarts[3].x), 3.0, 1e-9);
}

TEST_F(HatchDrawingTest, DashesThatVanishAgainstTheirPlaceEndTheirWalk)
{
  // Far from the origin dashes of 1e-5 do not move t: the walk must still end.
  QvSmartPtr<QvDbHatch> hatch = patterned({verticalLine(10.0, {1e-5, -1e-5})}, -1, 1e17, 1, 1e17 + 64);
  finishesInTime([&] { EXPECT_EQ(hatch->impl()->generateHatchGeometry(4000000, QvGePoint2d()), eOk); },
                 "a dash walk far from the origin");
}

TEST_F(HatchDrawingTest, TooDenseLinesAreSkippedAndTooManyStrokesDropped)
{
  const double side = 1000.0;
  const struct
  {
    const char* what;
    double side;
    QvHatchPatternLine dense;
    std::uint32_t limit;
    int result;
    std::uint32_t strokes;
  } cases[] = {
      {"offset across the lines 0", side, verticalLine(0.0), 1000000, eHatchTooDense, 10},
      {"at the limit", side, verticalLine(side / 999989.5), 1000000, eOk, 1000000},
      {"an estimate of 1000001", side, verticalLine(side / 1000000.5), 1000000, eHatchTooDense, 10},
      {"a line count past 32 bits", 4294967.3, verticalLine(0.001), 1000000, eHatchTooDense, 10},
      {"the strokes together past the limit", side, verticalLine(side / 995.0), 1000, eHatchTooDense, 0},
      {"a dashed estimate past the limit", side, verticalLine(side / 10.0, {1e-6, -1e-6}), 1000000, eHatchTooDense, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A sparse line of about ten strokes first, then the dense one.
    QvSmartPtr<QvDbHatch> hatch = patterned({verticalLine(c.side / 9.5), c.dense}, 0, 0, c.side, 1);
    QvDbHatchImpl* d = hatch->impl();
    finishesInTime([&] { EXPECT_EQ(d->generateHatchGeometry(c.limit, QvGePoint2d()), c.result); }, c.what);
    EXPECT_EQ(d->strokeStarts.length(), c.strokes);
    EXPECT_EQ(d->strokeEnds.length(), c.strokes);
  }
}

TEST_F(HatchDrawingTest, GradientShellsAreColouredAndRefinedWithinBounds)
{
  const struct
  {
    const char* what;
    const char16_t* name;
    double deviation;
    double shift;
    bool refined;
  } cases[] = {
      {"linear: left as swept", u"LINEAR", 0.01, 0.0, false},
      {"spherical: refined", u"SPHERICAL", 0.01, 0.0, true},
      {"spherical at a deviation beyond its size", u"SPHERICAL", 100.0, 0.0, false},
      // Splits of two edges at a sharp corner need the deviation bound too.
      {"hemispherical at a deviation beyond its size", u"HEMISPHERICAL", 100.0, 0.0, false},
      {"cylinder at a deviation beyond its size", u"CYLINDER", 100.0, 0.0, false},
      {"spherical without a deviation", u"SPHERICAL", 0.0, 0.0, true},
      {"a shifted cylinder without a deviation", u"CYLINDER", 0.0, 0.5, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QvSmartPtr<QvDbHatch> hatch = gradient(c.name);
    QvDbHatchImpl* d = hatch->impl();
    d->cacheDeviation = c.deviation;
    d->gradientShift = c.shift;
    finishesInTime([&] { EXPECT_EQ(d->generateHatchGeometry(1000000, QvGePoint2d()), eOk); }, c.what);
    const HatchShellCache& shell = *d->fillCache;
    const std::uint32_t triangles = shell.faceList.length() / 4;
    EXPECT_EQ(triangles > 2, c.refined) << triangles;
    EXPECT_LE(triangles, 65536u);
    EXPECT_EQ(shell.edgeVisibility.length(), triangles * 3);
    ASSERT_EQ(shell.vertexColors.length(), shell.vertices.length());
    for (std::uint32_t i = 0; i < shell.vertices.length(); ++i) {
      const std::uint32_t color = shell.vertexColors[i];
      EXPECT_EQ(color >> 24, 0xC2u);
      EXPECT_EQ((color >> 16) & 0xFF, (color >> 8) & 0xFF);
      EXPECT_NEAR(double(((color >> 16) & 0xFF) + (color & 0xFF)), 255.0, 1.0);
    }
  }
}

// Two marked edges at an obtuse corner split as three do: the triangle is split when any
// of its edges, the unmarked one too, is longer than the deviation.
TEST_F(HatchDrawingTest, AnObtuseCornerIsSplitWhenItsLongestEdgePassesTheDeviation)
{
  QvSmartPtr<QvDbHatch> hatch = gradient(u"SPHERICAL");
  QvDbHatchImpl* d = hatch->impl();
  // The corner at the first vertex is obtuse; the colours of the edges from it are
  // marked (1.34 and 2.47 long), the far edge's (3.74 long) is not.
  const double deviations[] = {3.0, 4.0};
  for (const double deviation : deviations) {
    SCOPED_TRACE(deviation);
    d->cacheDeviation = deviation;
    HatchShellCache shell;
    // The two last vertices only span the gradient's box, (0, 0) to (10, 10).
    for (const QvGePoint3d& p : {QvGePoint3d(8.02, 8.2, 0), QvGePoint3d(8.06, 9.54, 0), QvGePoint3d(7.0, 5.95, 0),
                                 QvGePoint3d(0, 0, 0), QvGePoint3d(10, 10, 0)})
      shell.vertices.append(p);
    for (const std::int32_t index : {3, 0, 1, 2})
      shell.faceList.append(index);
    for (int i = 0; i < 3; ++i)
      shell.edgeVisibility.append(1);
    d->colorGradientShell(shell);
    EXPECT_EQ(shell.faceList.length() > 4, deviation < 3.74) << shell.faceList.length() / 4;
  }
}

TEST_F(HatchDrawingTest, AGradientTurnsWithItsHatch)
{
  // A linear gradient runs along x; turned a quarter about the origin it runs along y.
  QvSmartPtr<QvDbHatch> hatch = gradient(u"LINEAR");
  ASSERT_EQ(hatch->transformInPlace(QvGeMatrix4x4::rotationOf(kGeHalfPi, QvGeVector3d(0, 0, 1), QvGePoint3d())),
            eOk);
  EXPECT_NEAR(hatch->patternAngle(), kGeHalfPi, 1e-12);
  QvDbHatchImpl* d = hatch->impl();
  d->cacheDeviation = 0.01;
  ASSERT_EQ(d->generateHatchGeometry(1000000, QvGePoint2d()), eOk);
  const HatchShellCache& shell = *d->fillCache;
  ASSERT_EQ(shell.vertexColors.length(), shell.vertices.length());
  std::map<long, std::set<std::uint32_t>> colorsAtHeight;
  for (std::uint32_t i = 0; i < shell.vertices.length(); ++i)
    colorsAtHeight[std::lround(shell.vertices[i].y * 1000)].insert(shell.vertexColors[i]);
  ASSERT_GE(colorsAtHeight.size(), 2u);
  for (const auto& [height, colors] : colorsAtHeight)
    EXPECT_EQ(colors.size(), 1u) << height / 1000.0;
  EXPECT_NE(*colorsAtHeight.begin()->second.begin(), *colorsAtHeight.rbegin()->second.begin());
}

TEST_F(HatchDrawingTest, GradientsWithoutTheirColoursDrawPlain)
{
  // One colour, or a gradient name of no kind: the shell stays whole, without colours.
  for (const auto& [name, colors] : {std::pair{u"LINEAR", 1}, std::pair{u"NOTAKIND", 2}}) {
    SCOPED_TRACE(colors);
    QvSmartPtr<QvDbHatch> hatch = gradient(name, colors);
    draw(hatch.get());
    ASSERT_EQ(sink.count(RecordedPrimitive::Shell), 1u);
    EXPECT_FALSE(sink.last().hasVertexData);
    EXPECT_EQ(sink.last().faceList.size(), 8u);
    EXPECT_TRUE(hatch->impl()->fillCache->vertexColors.isEmpty());
  }
}

TEST_F(HatchDrawingTest, LoopsOfTextAndIslandsAreTakenAsTheirFlagsSay)
{
  // Text-island loops alone: nothing, and no error.
  QvSmartPtr<QvDbHatch> text = added(u"ANSI31");
  text->appendEdgeLoop(kHatchLoopTextbox | kHatchLoopTextIsland, squareEdges(0, 0, 10, 10));
  EXPECT_EQ(text->impl()->generateHatchGeometry(1000000, QvGePoint2d()), eOk);
  EXPECT_TRUE(text->impl()->strokeStarts.isEmpty());

  // A solid fill leaves out loops flagged 0x20: a square with such an island is full.
  QvSmartPtr<QvDbHatch> solid = added(u"SOLID");
  solid->appendEdgeLoop(1, squareEdges(0, 0, 10, 10));
  solid->appendEdgeLoop(kHatchLoopNotFilled, squareEdges(2, 2, 4, 4));
  EXPECT_EQ(solid->impl()->generateHatchGeometry(1000000, QvGePoint2d()), eOk);
  EXPECT_EQ(solid->impl()->fillCache->faceList.length(), 8u);
}

TEST_F(HatchDrawingTest, DuplicateLoopsOfOlderSolidHatchesAreFlagged)
{
  using Points = std::vector<QvGePoint2d>;
  const Points square{{0, 0}, {4, 0}, {4, 4}, {0, 4}};
  const struct
  {
    const char* what;
    std::vector<Points> loops;
    std::vector<bool> flagged;
  } cases[] = {
      {"the same loop twice", {square, square}, {false, true}},
      {"the other way round", {square, Points{{0, 0}, {0, 4}, {4, 4}, {4, 0}}}, {false, true}},
      {"from another corner", {square, Points{{4, 4}, {0, 4}, {0, 0}, {4, 0}}}, {false, true}},
      {"three times", {square, square, square}, {false, true, true}},
      {"fewer segments", {square, Points{{0, 0}, {4, 0}, {4, 4}}}, {false, false}},
      {"another square", {square, Points{{0, 0}, {5, 0}, {5, 5}, {0, 5}}}, {false, false}},
      {"within 1e-10 but not exactly at the start",
       {square, Points{{1e-11, 0}, {4, 0}, {4, 4}, {0, 4}}},
       {false, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QvSmartPtr<QvDbHatch> hatch = added(u"SOLID");
    for (const Points& loop : c.loops)
      hatch->appendEdgeLoop(0, polygonEdges(loop));
    hatch->impl()->readRoundTripData(hatch.get(), 0, kDwgR2000);
    for (std::size_t i = 0; i < c.flagged.size(); ++i)
      EXPECT_EQ((hatch->loopAt(std::uint32_t(i)).flags & kHatchLoopDuplicate) != 0, c.flagged[i]) << i;
  }

  // Loops of one segment: the one whose segment ends at the other's start.
  QvSmartPtr<QvDbHatch> single = added(u"SOLID");
  for (const auto& [a, b] :
       {std::pair{QvGePoint2d(0, 0), QvGePoint2d(4, 0)}, std::pair{QvGePoint2d(7, 7), QvGePoint2d(0, 0)}}) {
    QvDbHatchImpl::Loop loop;
    loop.edges.push_back(std::make_unique<QvGeLineSeg2d>(a, b));
    single->impl()->loops.push_back(std::move(loop));
  }
  single->impl()->flagDuplicateLoops();
  EXPECT_FALSE(single->loopAt(0).flags & kHatchLoopDuplicate);
  EXPECT_TRUE(single->loopAt(1).flags & kHatchLoopDuplicate);

  // Newer files and pattern hatches keep their loops; the fill leaves a flagged loop out.
  QvSmartPtr<QvDbHatch> newer = added(u"SOLID");
  QvSmartPtr<QvDbHatch> pattern = added(u"ANSI31");
  for (QvDbHatch* hatch : {newer.get(), pattern.get()}) {
    hatch->appendEdgeLoop(1, polygonEdges(square));
    hatch->appendEdgeLoop(1, polygonEdges(square));
  }
  newer->impl()->readRoundTripData(newer.get(), 0, kDwgR2004);
  pattern->impl()->readRoundTripData(pattern.get(), 0, kDwgR2000);
  EXPECT_FALSE(newer->loopAt(1).flags & kHatchLoopDuplicate);
  EXPECT_FALSE(pattern->loopAt(1).flags & kHatchLoopDuplicate);
  EXPECT_EQ(newer->impl()->generateHatchGeometry(1000000, QvGePoint2d()), eOk);
  EXPECT_TRUE(newer->impl()->fillCache->faceList.isEmpty());
  newer->impl()->readRoundTripData(newer.get(), 0, kDwgR2000);
  EXPECT_EQ(newer->impl()->generateHatchGeometry(1000000, QvGePoint2d()), eOk);
  EXPECT_EQ(newer->impl()->fillCache->faceList.length(), 8u);
}

} // namespace
