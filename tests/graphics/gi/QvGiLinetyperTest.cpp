#include "graphics/gi/QvGiLinetyper.h"

#include "geometry/QvGeAngle.h"
#include "geometry/QvGeEllipArc3d.h"
#include "graphics/gi/LinetypeProbe.h"
#include "graphics/gi/QvGiGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

const QvGeVector3d kNormalZ(0, 0, 1);

double pointDistance(const QvGePoint3d& a, const QvGePoint3d& b)
{
  return a.distance(b);
}

void expectPoint(const QvGePoint3d& actual, const QvGePoint3d& expected, const char* what = "")
{
  EXPECT_NEAR(actual.x, expected.x, 1e-9) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-9) << what;
  EXPECT_NEAR(actual.z, expected.z, 1e-9) << what;
}

void expectVector(const QvGeVector3d& actual, const QvGeVector3d& expected, const char* what = "")
{
  EXPECT_NEAR(actual.x, expected.x, 1e-9) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-9) << what;
  EXPECT_NEAR(actual.z, expected.z, 1e-9) << what;
}

void line(QvGiConveyorGeometry& in, const QvGePoint3d& from, const QvGePoint3d& to, const QvGeVector3d* normal = &kNormalZ)
{
  const QvGePoint3d points[] = {from, to};
  in.emitPolyline(2, points, normal, nullptr, 7);
}

TEST(QvGiLinetyperTest, LinetypeFlagsDecideWhetherTheStageStepsAside)
{
  LinetyperChain chain;
  const struct
  {
    const char* name;
    std::uint32_t kind;
    QvArray<LinetypeDashRecord> elements;
    double scale;
    std::uint32_t flags;
  } cases[] = {
      {"continuous", kGiLinetypeContinuous, {}, 1.0, 0x1800},
      {"by layer", kGiLinetypeByLayer, {}, 1.0, 0x400 | 0x1000},
      {"by block", kGiLinetypeByBlock, {}, 1.0, 0x200 | 0x1000},
      {"no elements", 0, {}, 1.0, 0x1800},
      {"too fine", 0, pattern({0.5, -0.5}), 0.001, 0x1000},
      {"fine enough", 0, pattern({0.5, -0.5}), 0.01, 0},
      {"negative scale", 0, pattern({0.5, -0.5}), -1.0, 0x1000},
  };
  for (const auto& c : cases) {
    const std::uint32_t flags = chain.stage.setLinetype(chain.addLinetype(c.elements, c.kind), c.scale, 0.01);
    EXPECT_EQ(flags, c.flags) << c.name;
    // Bypassed, the entry sends straight to the sink.
    EXPECT_EQ(chain.entry.target() == &chain.sink, flags != 0) << c.name;
  }
  EXPECT_EQ(chain.stage.setLinetype(chain.unknownId(), 1.0, 0.0), 0x1800u);

  // Disabling nests.
  chain.use(pattern({0.5, -0.25}));
  EXPECT_EQ(chain.entry.target(), &chain.stage);
  chain.stage.disable();
  chain.stage.disable();
  chain.stage.enable();
  EXPECT_FALSE(chain.stage.isEnabled());
  EXPECT_EQ(chain.entry.target(), &chain.sink);
  chain.stage.enable();
  EXPECT_EQ(chain.entry.target(), &chain.stage);
}

TEST(QvGiLinetyperTest, ContinuousLinetypesPassPrimitivesThroughUnchanged)
{
  LinetyperChain chain;
  chain.stage.setLinetype(chain.addLinetype({}, kGiLinetypeContinuous), 1.0, 0.0);
  line(chain.in(), {0, 0, 0}, {10, 0, 0});
  chain.in().emitCircle({0, 0, 0}, 2.0, kNormalZ, nullptr);
  ASSERT_EQ(chain.sink.kinds(), "polyline,circle");
  EXPECT_EQ(chain.sink[0].marker, 7);
  // Even a dashed stage passes what it does not dash, and single points.
  chain.use(pattern({0.5, -0.25}));
  chain.sink.clear();
  const QvGePoint3d one(1, 2, 3);
  chain.in().emitPolyline(1, &one, nullptr, nullptr, 3);
  chain.in().emitXline({0, 0, 0}, {1, 0, 0});
  ASSERT_EQ(chain.sink.kinds(), "polyline,xline");
  EXPECT_EQ(chain.sink[0].marker, 3);
}

TEST(QvGiLinetyperTest, LinesAndPolylinesAreDashedAtThePatternLengthsThroughTheirVertices)
{
  LinetyperChain chain;
  chain.use(pattern({0.5, -0.25}));
  line(chain.in(), {0, 0, 0}, {10, 0, 0});
  ASSERT_EQ(chain.sink.count(RecordedPrimitive::Polyline), 14u);
  expectPoint(chain.sink[0].points[0], {0, 0, 0});
  expectPoint(chain.sink[0].points[1], {0.375, 0, 0});
  expectPoint(chain.sink[1].points[0], {0.625, 0, 0});
  expectPoint(chain.sink[1].points[1], {1.125, 0, 0});
  expectPoint(chain.sink[13].points[1], {10, 0, 0});
  EXPECT_EQ(chain.sink[0].marker, -1);
  expectVector(*chain.sink[0].normal, kNormalZ);

  // Global × entity scale reaches the stage as one product.
  chain.sink.clear();
  chain.use(pattern({0.25, -0.125}), 2.0);
  line(chain.in(), {0, 0, 0}, {10, 0, 0});
  ASSERT_EQ(chain.sink.size(), 14u);
  expectPoint(chain.sink[1].points[1], {1.125, 0, 0});

  // The pattern runs on through a vertex: the dash over the corner keeps it.
  chain.sink.clear();
  chain.use(pattern({2, -1}));
  const QvGePoint3d corner[] = {{0, 0, 0}, {4, 0, 0}, {4, 6, 0}};
  chain.in().emitPolyline(3, corner, nullptr, nullptr, -1);
  ASSERT_EQ(chain.sink.size(), 4u);
  ASSERT_EQ(chain.sink[1].points.size(), 3u);
  expectPoint(chain.sink[1].points[0], {2.5, 0, 0});
  expectPoint(chain.sink[1].points[1], {4, 0, 0});
  expectPoint(chain.sink[1].points[2], {4, 0.5, 0});

  // Dots alone that do not fit mark the vertices.
  chain.sink.clear();
  chain.use(pattern({0, -50}));
  chain.in().emitPolyline(3, corner, nullptr, nullptr, -1);
  ASSERT_EQ(chain.sink.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    ASSERT_EQ(chain.sink[i].points.size(), 1u);
    expectPoint(chain.sink[i].points[0], corner[i]);
  }
}

TEST(QvGiLinetyperTest, CirclesAndArcsAreDashedAsChordsOrAsArcs)
{
  LinetyperChain chain;
  chain.use(pattern({0.5, -0.25}));
  // Chords: a closed polyline with a whole number of patterns.
  chain.in().emitCircle({1, 1, 0}, 1.0, kNormalZ, nullptr);
  ASSERT_EQ(chain.sink.count(RecordedPrimitive::Polyline), 8u);
  EXPECT_EQ(chain.sink.size(), 8u);
  for (const RecordedPrimitive& dash : chain.sink.primitives())
    for (const QvGePoint3d& p : dash.points)
      EXPECT_NEAR(pointDistance(p, {1, 1, 0}), 1.0, 1e-3);
  expectPoint(chain.sink[0].points[0], {2, 1, 0});

  // Arcs: every dash an arc of the stretched pattern's dash.
  chain.sink.clear();
  chain.stage.setAnalyticCircArcs(true);
  chain.in().emitCircle({1, 1, 0}, 1.0, kNormalZ, nullptr);
  ASSERT_EQ(chain.sink.kinds(), "arc,arc,arc,arc,arc,arc,arc,arc");
  for (const RecordedPrimitive& dash : chain.sink.primitives()) {
    EXPECT_NEAR(dash.sweep, 2 * kGePi / 8 * 2 / 3, 1e-9);
    EXPECT_NEAR(dash.radius, 1.0, 1e-12);
  }
  expectVector(chain.sink[1].startVector, QvGeVector3d(std::cos(kGePi / 4), std::sin(kGePi / 4), 0));

  // An open arc of radius 2 over a half turn: ends of (1 + rest) / 2.
  chain.sink.clear();
  chain.use(pattern({1, -0.5}));
  const QvGeVector3d thick(0, 0, 3);
  chain.in().emitArc({0, 0, 0}, 2.0, kNormalZ, {1, 0, 0}, kGePi, kGiArcSector, &thick);
  ASSERT_EQ(chain.sink.count(RecordedPrimitive::Arc), 5u);
  const double end = (2 * kGePi - 5) / 2;
  EXPECT_NEAR(chain.sink[0].sweep * 2, end, 1e-9);
  EXPECT_NEAR(chain.sink[1].sweep * 2, 1.0, 1e-9);
  EXPECT_EQ(chain.sink[0].arcKind, kGiArcSimple);
  expectVector(*chain.sink[0].extrusion, thick);

  // A pattern longer than the circle is one dash: the whole circle.
  chain.sink.clear();
  chain.use(pattern({10, -1}));
  chain.in().emitCircle({0, 0, 0}, 1.0, kNormalZ, nullptr);
  ASSERT_EQ(chain.sink.kinds(), "circle");

  // Three collinear points given as a circle are the closed polyline through them.
  chain.sink.clear();
  chain.use(pattern({0.5, -0.25}));
  chain.in().emitCircle3Points({0, 0, 0}, {1, 0, 0}, {3, 0, 0}, nullptr);
  ASSERT_EQ(chain.sink.count(RecordedPrimitive::Polyline), 8u);
  expectPoint(chain.sink[0].points[0], {0, 0, 0});
}

TEST(QvGiLinetyperTest, EllipsesAreMeasuredOnTheirSamplesAndCutExactly)
{
  LinetyperChain chain;
  chain.use(pattern({1, -0.5}));
  chain.stage.setAnalyticCurves(true);
  const QvGeEllipArc3d ellipse({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 3.0, 1.0);
  chain.in().emitEllipticArc(ellipse, nullptr, kGiArcSimple, nullptr);
  ASSERT_GT(chain.sink.size(), 5u);
  EXPECT_EQ(chain.sink.count(RecordedPrimitive::EllipticArc), chain.sink.size());
  // The dashes are stretches of the ellipse, one stretched dash length long each.
  double drawn = 0.0;
  for (const RecordedPrimitive& dash : chain.sink.primitives()) {
    QvGeParamRange range;
    dash.ellipse->getParamRange(range);
    drawn += dash.ellipse->lengthBetween(range.lower, range.upper);
  }
  const double circumference = ellipse.lengthBetween(0, 2 * kGePi);
  EXPECT_EQ(chain.sink.size(), std::size_t(std::floor(circumference / 1.5 + 0.5)));
  EXPECT_NEAR(drawn, circumference * 2 / 3, 1e-2);
}

TEST(QvGiLinetyperTest, PolygonsAreDashedAsClosedOutlinesUnlessFilled)
{
  LinetyperChain chain;
  chain.use(pattern({0.5, -0.5}));
  const QvGePoint3d square[] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
  // A filled face passes.
  chain.context.effective.fillKind = kFillAlways;
  chain.in().emitPolygon(4, square, &kNormalZ, nullptr);
  ASSERT_EQ(chain.sink.kinds(), "polygon");
  chain.sink.clear();
  chain.context.effective.fillKind = kFillNever;
  chain.in().emitPolygon(4, square, &kNormalZ, nullptr);
  EXPECT_EQ(chain.sink.count(RecordedPrimitive::Polyline), 8u);
  expectPoint(chain.sink.last().points.back(), {0, 0.5, 0});
}

TEST(QvGiLinetyperTest, ShapesAndTextArePlacedAlongTheCurveAndRotated)
{
  LinetyperChain chain;
  QvGiTextStyle textStyle;
  textStyle.putTextSize(2.5);
  const QvDbObjectId textId = chain.addTextStyle(textStyle);
  QvGiTextStyle shapeStyle;
  shapeStyle.markShapeFile(true);
  shapeStyle.putTextSize(4.0);
  const QvDbObjectId shapeId = chain.addTextStyle(shapeStyle);
  QvGiTextStyle mirrored = textStyle;
  mirrored.putBackward(true);
  const QvDbObjectId backwardId = chain.addTextStyle(mirrored);

  const struct
  {
    const char* name;
    std::uint16_t flags;
    double rotation;
    QvDbObjectId style;
    QvGeVector3d u;
    QvGeVector3d v;
  } cases[] = {
      {"text along the line", kGiDashText, 0.0, textId, {0, 1.25, 0}, {-1.25, 0, 0}},
      {"text turned a quarter", kGiDashText, kGePi / 2, textId, {-1.25, 0, 0}, {0, -1.25, 0}},
      {"text upright in the world", kGiDashText | kGiDashAbsoluteRotation, 0.0, textId, {1.25, 0, 0}, {0, 1.25, 0}},
      {"shape of a shape file", kGiDashShape, 0.0, shapeId, {0, 0.5, 0}, {-0.5, 0, 0}},
      {"backward text", kGiDashText, 0.0, backwardId, {0, -1.25, 0}, {-1.25, 0, 0}},
  };
  for (const auto& c : cases) {
    QvArray<LinetypeDashRecord> elements = pattern({0.5, -0.25});
    LinetypeDashRecord& gap = elements.writableItem(1);
    gap.flags = c.flags;
    gap.rotation = c.rotation;
    gap.xOffset = 0.1;
    gap.yOffset = 0.2;
    gap.shapeScale = 0.5;
    gap.shapeNumber = 135;
    gap.text = u"AB";
    gap.textStyleId = c.style;
    chain.sink.clear();
    chain.use(elements);
    // Along Y: the side of the line is -X.
    line(chain.in(), {0, 0, 0}, {0, 10, 0});
    const bool text = (c.flags & kGiDashText) != 0;
    const auto kind = text ? RecordedPrimitive::Text : RecordedPrimitive::Shape;
    ASSERT_EQ(chain.sink.count(kind), 13u) << c.name;
    ASSERT_EQ(chain.sink[1].kind, kind) << c.name;
    const RecordedPrimitive& first = chain.sink[1];
    expectPoint(first.points[0], {-0.2, 0.725, 0}, c.name);
    expectVector(first.u, c.u, c.name);
    expectVector(first.v, c.v, c.name);
    EXPECT_FALSE(first.style->isBackward()) << c.name;
    EXPECT_EQ(first.style->textSize, 1.0) << c.name;
    if (text) {
      EXPECT_EQ(first.text, u"AB") << c.name;
      EXPECT_TRUE(first.raw) << c.name;
    } else {
      EXPECT_EQ(first.shapeNumber, 135) << c.name;
    }
  }

  // A style that does not open draws no element, and is not asked again.
  QvArray<LinetypeDashRecord> elements = pattern({0.5, -0.25});
  elements.writableItem(1).flags = kGiDashText;
  elements.writableItem(1).textStyleId = chain.unknownId();
  chain.sink.clear();
  chain.use(elements);
  line(chain.in(), {0, 0, 0}, {0, 10, 0});
  EXPECT_EQ(chain.sink.count(RecordedPrimitive::Text), 0u);
  EXPECT_EQ(chain.sink.count(RecordedPrimitive::Polyline), 14u);
}

TEST(QvGiLinetyperTest, TheLinetypeRecordIsReadOnlyWhenItsIdChanges)
{
  LinetyperChain chain;
  const QvDbObjectId id = chain.addLinetype(pattern({0.5, -0.25}));
  auto& record = static_cast<HandLinetype&>(*chain.records.back());
  chain.stage.setLinetype(id, 1.0, 0.0);
  chain.stage.setLinetype(id, 2.0, 0.0);
  EXPECT_EQ(record.opened, 1);
  EXPECT_DOUBLE_EQ(chain.stage.linetypeTraits().patternLength(), 0.75);
  // The scale still changes without reading the record.
  line(chain.in(), {0, 0, 0}, {10, 0, 0});
  EXPECT_EQ(chain.sink.size(), 7u);
  // Dashes given through the traits make the next request read the record again.
  chain.stage.linetypeTraits().setDashes(pattern({1, -1}));
  chain.stage.setLinetype(id, 1.0, 0.0);
  EXPECT_EQ(record.opened, 2);
  EXPECT_EQ(chain.stage.applier().dashes().length(), 2u);
  EXPECT_EQ(chain.stage.applier().dashes()[0].length, 0.5);
}

// Entities ask for their own linetype and then the one it stands for, in turn; between a
// block reference's, those of the block's entities.
TEST(QvGiLinetyperTest, LinetypesUsedInTurnAreReadOnceEach)
{
  for (int count = 2; count <= 4; ++count) {
    SCOPED_TRACE(count);
    LinetyperChain chain;
    const QvDbObjectId gaps = chain.addLinetype(pattern({-0.5, -0.25}));
    std::vector<QvDbObjectId> dashed;
    for (int i = 1; i < count; ++i)
      dashed.push_back(chain.addLinetype(pattern({0.5 * i, -0.25})));
    for (int entity = 0; entity < 3; ++entity) {
      SCOPED_TRACE(entity);
      for (int i = 1; i < count; ++i) {
        chain.stage.setLinetype(dashed[i - 1], 1.0, 0.0);
        ASSERT_EQ(chain.stage.applier().dashes().length(), 2u);
        EXPECT_EQ(chain.stage.applier().dashes()[0].length, 0.5 * i);
        EXPECT_DOUBLE_EQ(chain.stage.linetypeTraits().patternLength(), 0.5 * i + 0.25);
      }
      chain.stage.setLinetype(gaps, 2.0, 0.0);
      // Gaps only: led by a dash of no length.
      ASSERT_EQ(chain.stage.applier().dashes().length(), 3u);
      EXPECT_EQ(chain.stage.applier().dashes()[1].length, -0.5);
    }
    for (const auto& record : chain.records)
      EXPECT_EQ(static_cast<const HandLinetype&>(*record).opened, 1);
  }
}

} // namespace

namespace {

TEST(QvGiLinetyperTest, HostileGeometryAndPatternsEndInBoundedOutput)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  LinetyperChain chain;
  chain.use(pattern({0.5, -0.25}));
  const struct
  {
    const char* name;
    std::vector<QvGePoint3d> points;
  } shapes[] = {
      {"coincident points", {{1, 1, 0}, {1, 1, 0}, {1, 1, 0}}},
      {"not a number", {{0, 0, 0}, {nan, 0, 0}, {10, 0, 0}}},
      {"not a number at the start", {{nan, nan, nan}, {10, 0, 0}}},
      {"infinite", {{0, 0, 0}, {inf, 0, 0}}},
      {"far apart", {{0, 0, 0}, {1e300, 0, 0}}},
  };
  for (const auto& s : shapes) {
    chain.sink.clear();
    chain.in().emitPolyline(std::int32_t(s.points.size()), s.points.data(), nullptr, nullptr, -1);
    EXPECT_LE(chain.sink.size(), 2u) << s.name;
  }
  // Many elements in one pattern: walked while the elements of all repetitions stay
  // within the cap, the curve drawn solid beyond it.
  QvArray<LinetypeDashRecord> dense;
  for (int i = 0; i < 20000; ++i) {
    dense.append(element(1e-3));
    dense.append(element(-1e-3));
  }
  chain.sink.clear();
  chain.use(dense);
  line(chain.in(), {0, 0, 0}, {1000, 0, 0});
  EXPECT_EQ(chain.sink.size(), 1u);
  chain.sink.clear();
  line(chain.in(), {0, 0, 0}, {50, 0, 0});
  EXPECT_EQ(chain.sink.size(), 20001u);
  // A circle of no size and an arc of no sweep.
  chain.use(pattern({0.5, -0.25}));
  chain.stage.setAnalyticCircArcs(true);
  chain.sink.clear();
  chain.in().emitCircle({0, 0, 0}, 0.0, kNormalZ, nullptr);
  chain.in().emitArc({0, 0, 0}, 1.0, kNormalZ, {1, 0, 0}, 0.0, kGiArcSimple, nullptr);
  EXPECT_LE(chain.sink.size(), 2u);
}

} // namespace
