#include "geometry/QvGeCircArc3d.h"
#include "geometry/QvGeEllipArc3d.h"
#include "geometry/QvGeKnotSequence.h"
#include "geometry/QvGeNurbCurve3d.h"
#include "graphics/gi/QvGiRasterImage.h"
#include "graphics/gi/QvGiTextStyle.h"
#include "graphics/gi/SimplifierProbe.h"
#include "QvTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace {

using Kind = RecordedPrimitive::Kind;

const QvGeVector3d kZ = QvGeVector3d::zAxisVector;

double distance(const QvGePoint3d& a, const QvGePoint3d& b)
{
  return (a - b).norm();
}

// The largest distance of a chord's midpoint from the circle about the centre.
double largestChordDeviation(const std::vector<QvGePoint3d>& points, const QvGePoint3d& centre, double radius)
{
  double largest = 0.0;
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const QvGePoint3d middle = points[i] + (points[i + 1] - points[i]) * 0.5;
    largest = std::max(largest, radius - distance(middle, centre));
  }
  return largest;
}

TEST(GeometrySimplifierTest, CirclesAndArcsAreSampledByTheDeviationOfTheirKind)
{
  const struct
  {
    double deviation;
    double radius;
    std::size_t points;
  } cases[] = {
      // No deviation: steps of π/16.
      {0.0, 1.0, 33},
      {0.0, 1000.0, 33},
      // Finer than 5e-6 of the radius: the finest steps there are, 2π/1000.
      {1e-7, 1.0, 1001},
      {1e-12, 50.0, 1001},
  };
  for (const auto& c : cases) {
    SimplifierProbe probe;
    probe.setDeviationTable(QvArray<double>{c.deviation, 0.0, 0.0, 0.0, 0.0});
    const QvGePoint3d centre(1, 2, 3);
    probe.emitCircle(centre, c.radius, kZ, nullptr);
    ASSERT_EQ(probe.sink.kinds(), "polyline");
    const std::vector<QvGePoint3d>& points = probe.sink[0].points;
    EXPECT_EQ(points.size(), c.points) << c.deviation << " " << c.radius;
    // The chain closes exactly.
    EXPECT_EQ(points.front().x, points.back().x);
    EXPECT_EQ(points.front().y, points.back().y);
    for (const QvGePoint3d& p : points)
      EXPECT_NEAR(distance(p, centre), c.radius, 1e-9 * c.radius);
  }

  // A coarser deviation keeps every chord within it.
  SimplifierProbe probe;
  probe.setDeviationTable(QvArray<double>{0.01, 0.0, 0.0, 0.0, 0.0});
  probe.emitCircle({0, 0, 0}, 10.0, kZ, nullptr);
  const std::vector<QvGePoint3d>& points = probe.sink[0].points;
  EXPECT_GT(points.size(), 33u);
  EXPECT_LT(points.size(), 1001u);
  EXPECT_LE(largestChordDeviation(points, {0, 0, 0}, 10.0), 0.01);
}

TEST(GeometrySimplifierTest, ArcKindsCloseTheSamplesAsPolylineSectorOrChord)
{
  const QvGePoint3d centre(5, 0, 0);
  const double quarter = kGePi / 2;
  {
    SimplifierProbe probe;
    probe.emitArc(centre, 2.0, kZ, {1, 0, 0}, quarter, 0, nullptr);
    ASSERT_EQ(probe.sink.kinds(), "polyline");
    // A quarter turn in steps of π/16.
    ASSERT_EQ(probe.sink[0].points.size(), 9u);
    EXPECT_NEAR(distance(probe.sink[0].points.front(), {7, 0, 0}), 0.0, 1e-12);
    EXPECT_NEAR(distance(probe.sink[0].points.back(), {5, 2, 0}), 0.0, 1e-12);
  }
  {
    SimplifierProbe probe;
    probe.recordEmits({RecordedPrimitive::Polygon});
    probe.emitArc(centre, 2.0, kZ, {1, 0, 0}, quarter, 1, nullptr);
    probe.emitArc(centre, 2.0, kZ, {1, 0, 0}, quarter, 2, nullptr);
    probe.emitArc(centre, 2.0, kZ, {1, 0, 0}, quarter, 3, nullptr);
    ASSERT_EQ(probe.sink.kinds(), "polygon,polygon");
    EXPECT_EQ(probe.sink[0].points.size(), 10u);
    EXPECT_EQ(distance(probe.sink[0].points.back(), centre), 0.0);
    EXPECT_EQ(probe.sink[1].points.size(), 9u);
  }
  {
    // A radius within the deviation is a point at the centre.
    SimplifierProbe probe;
    probe.setDeviationTable(QvArray<double>{0.5, 0.0, 0.0, 0.0, 0.0});
    probe.emitArc(centre, 0.0, kZ, {1, 0, 0}, quarter, 0, nullptr);
    probe.emitArc(centre, 0.4, kZ, {1, 0, 0}, quarter, 0, nullptr);
    ASSERT_EQ(probe.sink.kinds(), "polyline,polyline");
    EXPECT_EQ(probe.sink[1].points, std::vector<QvGePoint3d>{centre});
    EXPECT_EQ(errorCodeOf([&] { probe.emitArc(centre, 1.0, kZ, {0, 0, 0}, quarter, 0, nullptr); }), eInvalidInput);
  }
  {
    // Three-point forms: the given ends are kept exactly; collinear points fall back.
    SimplifierProbe probe;
    const QvGePoint3d start(1, 0, 0);
    const QvGePoint3d end(-1, 0, 0);
    probe.emitArc3Points(start, {0, 1, 0}, end, 0, nullptr);
    probe.emitArc3Points(start, {2, 0, 0}, {3, 0, 0}, 0, nullptr);
    probe.emitCircle3Points(start, start, end, nullptr);
    probe.emitCircle3Points(start, {0, 1, 0}, end, nullptr);
    ASSERT_EQ(probe.sink.kinds(), "polyline,polyline,polyline,polyline");
    EXPECT_EQ(probe.sink[0].points.size(), 17u);
    EXPECT_EQ(probe.sink[0].points.front(), start);
    EXPECT_EQ(probe.sink[0].points.back(), end);
    EXPECT_EQ(probe.sink[1].points, std::vector<QvGePoint3d>{start});
    EXPECT_EQ(probe.sink[2].points, (std::vector<QvGePoint3d>{start, start, end}));
    EXPECT_EQ(probe.sink[3].points.size(), 33u);
  }
}

TEST(GeometrySimplifierTest, EllipsesAndNurbsCurvesUseTheCurveDeviation)
{
  SimplifierProbe probe;
  // Circles get a coarse deviation, curves a fine one.
  probe.setDeviationTable(QvArray<double>{1.0, 1e-3, 0.0, 0.0, 0.0});
  const QvGeEllipArc3d ellipse({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 4.0, 2.0);
  probe.emitEllipticArc(ellipse, nullptr, 0, nullptr);
  ASSERT_EQ(probe.sink.kinds(), "polyline");
  const std::vector<QvGePoint3d> samples = probe.sink[0].points;
  EXPECT_GT(samples.size(), 33u);
  for (const QvGePoint3d& p : samples)
    EXPECT_NEAR(p.x * p.x / 16 + p.y * p.y / 4, 1.0, 1e-9);

  // End points given replace the ends; a flat ellipse hands on no normal.
  const QvGePoint3d ends[] = {{4.5, 0, 0}, {4.5, 0.1, 0}};
  probe.emitEllipticArc(ellipse, ends, 0, nullptr);
  EXPECT_EQ(probe.sink.last().points.front(), ends[0]);
  EXPECT_EQ(probe.sink.last().points.back(), ends[1]);
  probe.recordEmits({RecordedPrimitive::Polyline});
  probe.emitEllipticArc(ellipse, nullptr, 0, nullptr);
  EXPECT_EQ(probe.sink.last().normal, std::optional<QvGeVector3d>(kZ));
  probe.emitEllipticArc(QvGeEllipArc3d({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 4.0, 0.0), nullptr, 0, nullptr);
  EXPECT_FALSE(probe.sink.last().normal);

  // A rational quarter circle of radius 10: the chords keep to the deviation of curves
  // (the sampler judges a chord by three of its points, so it may pass it slightly).
  const double w = std::sqrt(0.5);
  const QvGePoint3d control[] = {{10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
  const double weights[] = {1, w, 1};
  const QvGeKnotSequence knots(QvArray<double>{0, 0, 0, 1, 1, 1});
  const QvGeNurbCurve3d quarter(2, knots, control, 3, weights, 3);
  std::size_t previousCount = 0;
  for (const double deviation : {1e-1, 1e-2, 1e-3}) {
    probe.setDeviationTable(QvArray<double>{0.0, deviation, 0.0, 0.0, 0.0});
    probe.sink.clear();
    probe.emitNurbs(quarter);
    ASSERT_EQ(probe.sink.kinds(), "polyline");
    const std::vector<QvGePoint3d>& points = probe.sink[0].points;
    EXPECT_GE(points.size(), 3u);
    EXPECT_NEAR(distance(points.front(), control[0]), 0.0, 1e-7);
    EXPECT_NEAR(distance(points.back(), control[2]), 0.0, 1e-7);
    EXPECT_LE(largestChordDeviation(points, {0, 0, 0}, 10.0), 1.1 * deviation) << deviation;
    EXPECT_GT(points.size(), previousCount);
    previousCount = points.size();
    EXPECT_FALSE(probe.sink[0].normal);
  }
  probe.sink.clear();
  probe.emitNurbs(QvGeNurbCurve3d());
  EXPECT_EQ(probe.sink.size(), 0u);
}

class HalfDeviation : public QvGiDeviation
{
public:
  double deviationFor(std::int32_t kind, const QvGePoint3d& point) const override { return kind + point.x; }
};

TEST(GeometrySimplifierTest, DeviationsComeFromTheObjectUntilATableIsInstalled)
{
  SimplifierProbe probe;
  EXPECT_EQ(probe.deviationFor(4, {}), 0.0);
  EXPECT_EQ(errorCodeOf([&] { probe.deviationFor(5, {}); }), eInvalidIndex);
  HalfDeviation object;
  probe.setDeviation(&object);
  EXPECT_EQ(probe.deviationFor(5, {0.5, 0, 0}), 5.5);
  QvArray<double> table{0.5, 0.25};
  probe.setDeviationTable(table);
  EXPECT_EQ(probe.deviationFor(1, {}), 0.25);
  // The table is shared, not copied.
  EXPECT_EQ(probe.deviationTable().begin(), table.begin());
  EXPECT_EQ(errorCodeOf([&] { probe.deviationFor(2, {}); }), eInvalidIndex);
}

TEST(GeometrySimplifierTest, RenderModeAndFillKindDecideFillAndEdges)
{
  const struct
  {
    int renderMode;
    int fillKind;
    bool fill;
    bool edges;
  } cases[] = {
      {0, kFillAlways, true, false}, {0, kFillNever, false, true},  {3, kFillAlways, true, false},
      {4, kFillNever, false, true},  {2, kFillAlways, true, true},  {5, kFillAlways, true, true},
      {6, kFillNever, false, true},  {1, kFillAlways, false, true}, {-1, kFillAlways, false, true},
      {7, kFillAlways, false, true},
  };
  for (const auto& c : cases) {
    SimplifierProbe probe(c.renderMode, c.fillKind);
    bool edges = !c.edges;
    EXPECT_EQ(probe.fillAndEdgeMode(edges), c.fill) << c.renderMode << " " << c.fillKind;
    EXPECT_EQ(edges, c.edges) << c.renderMode << " " << c.fillKind;
    EXPECT_EQ(probe.fillRequired(), c.fill);
  }
  // Without a context nothing fills.
  SimplifierProbe probe(0, kFillAlways);
  probe.attachContext(nullptr);
  EXPECT_FALSE(probe.fillRequired());
}

TEST(GeometrySimplifierTest, ExtrusionsMakeBandsAndPrisms)
{
  const QvGePoint3d points[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  const QvGeVector3d tiny(0, 0, 1e-11);
  const QvGeVector3d up(0, 0, 1);
  SimplifierProbe probe;
  probe.recordEmits({RecordedPrimitive::Mesh, RecordedPrimitive::Shell});
  probe.emitPolyline(3, points, nullptr, &tiny, -1);
  probe.emitPolyline(3, points, nullptr, &up, -1);
  probe.emitPolygon(3, points, nullptr, &up);
  ASSERT_EQ(probe.sink.kinds(), "polyline,mesh,shell");
  const RecordedPrimitive& band = probe.sink[1];
  EXPECT_EQ(band.rows, 3u);
  EXPECT_EQ(band.columns, 2u);
  EXPECT_EQ(band.points[4], points[2]);
  EXPECT_EQ(band.points[5], points[2] + up);
  const RecordedPrimitive& prism = probe.sink[2];
  ASSERT_EQ(prism.points.size(), 6u);
  EXPECT_EQ(prism.points[0], points[0] + up);
  EXPECT_EQ(prism.points[3], points[0]);
  EXPECT_EQ(prism.faceList,
            (std::vector<std::int32_t>{3, 0, 1, 2, 3, 5, 4, 3, 4, 1, 0, 3, 4, 4, 2, 1, 4, 5, 4, 0, 2, 5, 3}));
  EXPECT_EQ(errorCodeOf([&] { probe.emitPolygon(-1, points, nullptr, &up); }), eInvalidInput);
}

TEST(GeometrySimplifierTest, PolygonsBecomeShellsOrOutlines)
{
  const QvGePoint3d square[] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
  {
    // Wireframe: the outline and then its closing edge.
    SimplifierProbe probe(1);
    probe.emitPolygon(4, square, nullptr, nullptr);
    ASSERT_EQ(probe.sink.kinds(), "polyline,polyline");
    EXPECT_EQ(probe.sink[0].points, std::vector<QvGePoint3d>(square, square + 4));
    EXPECT_EQ(probe.sink[1].points, (std::vector<QvGePoint3d>{square[0], square[3]}));
  }
  {
    SimplifierProbe probe(1);
    probe.recordEmits({RecordedPrimitive::Shell});
    probe.sinkPolygon(2, square, nullptr);
    probe.sinkPolygon(3, square, nullptr);
    probe.sinkPolygon(3, square, &kZ);
    ASSERT_EQ(probe.sink.kinds(), "polyline,shell,shell");
    EXPECT_EQ(probe.sink[1].faceList, (std::vector<std::int32_t>{3, 0, 1, 2}));
    EXPECT_FALSE(probe.sink[1].hasFaces);
    EXPECT_EQ(probe.sink[2].faceNormals, std::vector<QvGeVector3d>{kZ});
  }
  {
    // Filled with nothing below that fills: the cycle through shells and triangles
    // ends in the triangles' outlines.
    SimplifierProbe probe(0, kFillAlways);
    probe.recordTriangles = false;
    probe.emitPolygon(4, square, &kZ, nullptr);
    ASSERT_EQ(probe.sink.kinds(), "polyline,polyline");
    double area = 0.0;
    for (const RecordedPrimitive& outline : probe.sink.primitives()) {
      ASSERT_EQ(outline.points.size(), 4u);
      EXPECT_EQ(outline.points.front(), outline.points.back());
      area += std::abs((outline.points[1] - outline.points[0]).cross(outline.points[2] - outline.points[0]).z) / 2;
    }
    EXPECT_DOUBLE_EQ(area, 4.0);
  }
}

// A drawing context that draws each text as one unit square polygon per character,
// records the styles it is given and fails on request.
class GlyphContext : public QvGiContext
{
public:
  void textToGeometry(QvGiConveyorGeometry& target, const QvGePoint3d& position, const QvGeVector3d& u,
                      const QvGeVector3d& v, const char16_t* characters, std::int32_t length, bool raw,
                      const QvGiTextStyle& style, const QvGeVector3d*) override
  {
    texts.emplace_back(characters, characters + length);
    styles.push_back(style);
    rawFlags.push_back(raw);
    if (fail)
      throw QvError(eInvalidInput);
    const QvGePoint3d glyph[] = {position, position + u, position + u + v, position + v};
    target.emitPolygon(4, glyph, nullptr, nullptr);
  }
  bool fillTextSetting() const override { return fillText; }

  bool fillText = true;
  bool fail = false;
  std::vector<std::u16string> texts;
  std::vector<QvGiTextStyle> styles;
  std::vector<bool> rawFlags;
};

TEST(GeometrySimplifierTest, TextInATypefaceFillsByTheHostSettingAndRestoresTheFill)
{
  const struct
  {
    bool shxFont;
    bool fillText;
    int glyphFill;
  } cases[] = {{false, true, kFillAlways}, {false, false, kFillNever}, {true, true, kFillNever}};
  for (const auto& c : cases) {
    QvStaticRxObject<GlyphContext> glyphs;
    glyphs.fillText = c.fillText;
    SimplifierProbe probe(1, kFillNever);
    probe.recordEmits({RecordedPrimitive::Polygon});
    probe.context.draw = &glyphs;
    QvGiTextStyle style;
    style.markShxFont(c.shxFont);
    probe.emitText({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, u"A", 1, false, style, nullptr);
    ASSERT_EQ(probe.sink.kinds(), "polygon");
    EXPECT_EQ(probe.sink[0].traits->fillKind, c.glyphFill) << c.shxFont << c.fillText;
    EXPECT_EQ(probe.context.effective.fillKind, kFillNever);
    EXPECT_FALSE(probe.textInProgress());
  }

  // A glyph that fails passes its error on and leaves the fill as it was.
  QvStaticRxObject<GlyphContext> glyphs;
  glyphs.fail = true;
  SimplifierProbe probe(1, kFillNever);
  probe.context.draw = &glyphs;
  EXPECT_EQ(errorCodeOf([&] {
              probe.emitText({}, {1, 0, 0}, {0, 1, 0}, u"A", 1, false, QvGiTextStyle(), nullptr);
            }),
            eInvalidInput);
  EXPECT_EQ(probe.context.traits.record.fillKind, kFillNever);
  EXPECT_EQ(probe.context.effective.fillKind, kFillNever);
  EXPECT_FALSE(probe.textInProgress());
}

TEST(GeometrySimplifierTest, ShapesAreOneCharacterRawTextsUprightAndForward)
{
  QvStaticRxObject<GlyphContext> glyphs;
  SimplifierProbe probe(1, kFillNever);
  probe.recordEmits({RecordedPrimitive::Polygon});
  probe.context.draw = &glyphs;
  QvGiTextStyle style;
  style.putBackward(true);
  style.putUpsideDown(true);
  probe.emitShape({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 135, style, nullptr);
  ASSERT_EQ(glyphs.texts.size(), 1u);
  EXPECT_EQ(glyphs.texts[0], std::u16string(1, char16_t(135)));
  EXPECT_TRUE(glyphs.rawFlags[0]);
  EXPECT_FALSE(glyphs.styles[0].isBackward());
  EXPECT_FALSE(glyphs.styles[0].isUpsideDown());
  ASSERT_EQ(probe.sink.kinds(), "polygon");
  // The fill is not touched for shapes.
  EXPECT_EQ(probe.sink[0].traits->fillKind, kFillNever);
}

// An image of a size with rows of pixels.
class SizedImage : public QvGiRasterImage
{
public:
  SizedImage(std::uint32_t width, std::uint32_t height, std::uint32_t depth)
      : m_width(width)
      , m_height(height)
      , m_depth(depth)
  {
  }
  std::uint32_t pixelWidth() const override { return m_width; }
  std::uint32_t pixelHeight() const override { return m_height; }
  std::uint32_t colorDepth() const override { return m_depth; }
  std::uint32_t scanLinesAlignment() const override { return 4; }

private:
  std::uint32_t m_width;
  std::uint32_t m_height;
  std::uint32_t m_depth;
};

TEST(GeometrySimplifierTest, ImagesOfferTheirRasterThenDrawAWhiteFrame)
{
  const QvGePoint3d origin(10, 20, 0);
  const QvGeVector3d u(0.5, 0, 0);
  const QvGeVector3d v(0, 0.5, 0);
  // Pixel corner (x, y), y counted down from the top of a 50-pixel image.
  const auto corner = [&](double x, double y) { return origin + u * x + v * (50 - y); };
  const QvGePoint2d pentagon[] = {{0, 0}, {10, 0}, {10, 10}, {5, 15}, {0, 10}};
  const QvGePoint2d pair[] = {{9.5, 19.5}, {29.5, 39.5}};
  const struct
  {
    const QvGePoint2d* boundary;
    std::int32_t count;
    std::vector<QvGePoint3d> frame;
  } cases[] = {
      {nullptr, 0, {corner(0, 0), corner(0, 50), corner(100, 50), corner(100, 0)}},
      {pair, 2, {corner(10, 20), corner(10, 40), corner(30, 40), corner(30, 20)}},
      {pentagon, 5, {corner(0.5, 0.5), corner(10.5, 0.5), corner(10.5, 10.5), corner(5.5, 15.5), corner(0.5, 10.5)}},
      // Too few points to enclose anything: the whole image, not unset points.
      {pentagon, 1, {corner(0, 0), corner(0, 50), corner(100, 50), corner(100, 0)}},
      {pentagon, 0, {corner(0, 0), corner(0, 50), corner(100, 50), corner(100, 0)}},
  };
  QvStaticRxObject<SizedImage> image(100, 50, 8);
  for (const auto& c : cases) {
    SimplifierProbe probe(1, kFillNever);
    probe.recordEmits({RecordedPrimitive::Polygon});
    const std::uint32_t red = std::uint32_t(kColorByACI) << 24 | 1;
    probe.context.traits.record.color = red;
    probe.emitRasterImage(origin, u, v, image, c.boundary, c.count, 7, 50, 60, 10);
    ASSERT_EQ(probe.sink.kinds(), "raster,polygon") << c.count;
    EXPECT_EQ(probe.sink[0].image, &image);
    EXPECT_EQ(probe.sink[0].transparency, 7u);
    EXPECT_EQ(probe.sink[0].fade, 10.0);
    const RecordedPrimitive& frame = probe.sink[1];
    ASSERT_EQ(frame.points.size(), c.frame.size()) << c.count;
    for (std::size_t i = 0; i < c.frame.size(); ++i)
      EXPECT_NEAR(distance(frame.points[i], c.frame[i]), 0.0, 1e-12) << c.count << " " << i;
    EXPECT_EQ(frame.normal, std::optional<QvGeVector3d>(u.cross(v)));
    EXPECT_EQ(frame.traits->color, std::uint32_t(kColorByColor) << 24 | 0xFFFFFF);
    EXPECT_EQ(frame.traits->fillKind, kFillAlways);
    EXPECT_EQ(probe.context.effective.color, red);
    EXPECT_EQ(probe.context.effective.fillKind, kFillNever);
    EXPECT_EQ(probe.imageDoneAt, 2u);
  }

  // No rows, no drawing.
  QvStaticRxObject<SizedImage> empty(0, 50, 8);
  SimplifierProbe probe(1, kFillNever);
  probe.emitRasterImage(origin, u, v, empty, nullptr, 0, 0, 0, 0, 0);
  probe.emitRasterImage(origin, u, v, *QvGiRasterImageDesc::createObject(100, 50, 0, 0, 0), nullptr, 0, 0, 0, 0, 0);
  EXPECT_EQ(probe.sink.size(), 0u);
  EXPECT_EQ(probe.imageDoneAt, 0u);
}

} // namespace
