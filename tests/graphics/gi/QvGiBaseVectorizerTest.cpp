#include "database/graphics/QvGiDrawObjectForExplode.h"
#include "database/graphics/QvGrDataSaver.h"
#include "geometry/QvGeAngle.h"
#include "graphics/gi/QvGiBaseVectorizer.h"
#include "graphics/gi/QvGiClipBoundary.h"
#include "graphics/gi/QvGiContext.h"
#include "graphics/gi/QvGiDrawable.h"
#include "graphics/gi/QvGiExtCalc.h"
#include "graphics/gi/QvGiFastExtCalc.h"
#include "graphics/gi/RecordingGeometry.h"
#include "runtime/QvMemoryStream.h"
#include "runtime/QvRuntimeFixture.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

// A drawable outside any database whose drawing is given by the test.
class Probe : public QvStaticRxObject<QvGiDrawable>
{
public:
  std::function<void(QvGiSubEntityTraits&)> attributes = [](QvGiSubEntityTraits&) {};
  std::function<void(QvGiWorldDraw&)> draw = [](QvGiWorldDraw&) {};
  // When set, the world drawing asks for a per-viewport drawing, which this draws.
  std::function<void(QvGiViewportDraw&)> drawPerViewport;

  std::uint32_t setDrawableAttributes(QvGiDrawableTraits* traits) const override
  {
    attributes(*QvSmartPtr<QvGiSubEntityTraits>(traits));
    return 0;
  }
  bool drawInWorld(QvGiWorldDraw* worldDraw) const override
  {
    draw(*worldDraw);
    return !drawPerViewport;
  }
  void drawInViewport(QvGiViewportDraw* viewportDraw) const override
  {
    if (drawPerViewport)
      drawPerViewport(*viewportDraw);
  }
  bool hasDatabaseId() const override { return false; }
};

using VectorizerTest = RuntimeTest;

TEST_F(VectorizerTest, NestedDrawingLeavesTheModelTransformAsItFoundIt)
{
  QvStaticRxObject<QvGiBaseVectorizer> vectorizer;
  vectorizer.setColorIndex(3);
  Probe inner;
  inner.attributes = [](QvGiSubEntityTraits& traits) { traits.setColorIndex(5); };
  std::int16_t seenColor = 0;
  QvGeMatrix4x4 seenTransform;
  inner.draw = [&](QvGiWorldDraw& draw) {
    seenColor = draw.traitsInterface().colorIndex();
    // A push without its pop is dropped with the nested drawing.
    draw.worldGeometry().pushModelMatrix(QvGeMatrix4x4::translationOf(QvGeVector3d(0, 0, 7)));
    seenTransform = draw.worldGeometry().modelToWorldMatrix();
  };
  Probe outer;
  outer.draw = [&](QvGiWorldDraw& draw) {
    draw.worldGeometry().pushModelMatrix(QvGeMatrix4x4::translationOf(QvGeVector3d(1, 0, 0)));
    draw.worldGeometry().drawNested(&inner);
    EXPECT_TRUE(
        draw.worldGeometry().modelToWorldMatrix().equalWithin(QvGeMatrix4x4::translationOf(QvGeVector3d(1, 0, 0))));
    draw.worldGeometry().popModelMatrix();
  };
  vectorizer.drawNested(&outer);
  EXPECT_EQ(seenColor, 5);
  EXPECT_TRUE(seenTransform.equalWithin(QvGeMatrix4x4::translationOf(QvGeVector3d(1, 0, 7))));
  // Without a parent whose children inherit, the traits stay as the drawable set them.
  EXPECT_EQ(vectorizer.traitsInterface().colorIndex(), 5);
  EXPECT_TRUE(vectorizer.modelToWorldMatrix().equalWithin(QvGeMatrix4x4::identityMatrix));
  EXPECT_EQ(errorCodeOf([&] { vectorizer.popModelMatrix(); }), eInvalidInput);
}

TEST_F(VectorizerTest, ADrawableThatHoldsItselfStopsAtTheNestingLimit)
{
  QvStaticRxObject<QvGiBaseVectorizer> vectorizer;
  Probe looping;
  int drawn = 0;
  looping.draw = [&](QvGiWorldDraw& draw) {
    ++drawn;
    draw.worldGeometry().drawNested(&looping);
  };
  vectorizer.drawNested(&looping);
  EXPECT_EQ(drawn, QvGiBaseVectorizer::kMaxNestingDepth);
}

TEST_F(VectorizerTest, ExtentsCoverWhatIsDrawnInWorldCoordinates)
{
  const QvGeVector3d z(0, 0, 1);
  const double r = std::sqrt(0.5);
  const struct
  {
    const char* name;
    std::function<void(QvGiWorldGeometry&)> draw;
    QvGePoint3d minimum;
    QvGePoint3d maximum;
  } cases[] = {
      {"moved circle",
       [&](QvGiWorldGeometry& g) {
         g.pushModelMatrix(QvGeMatrix4x4::translationOf(QvGeVector3d(10, 0, 0)));
         g.drawCircle(QvGePoint3d(1, 1, 0), 2, z);
         g.popModelMatrix();
       },
       {9, -1, 0},
       {13, 3, 0}},
      {"upright circle",
       [&](QvGiWorldGeometry& g) { g.drawCircle(QvGePoint3d(0, 0, 0), 1, QvGeVector3d(1, 0, 0)); },
       {0, -1, -1},
       {0, 1, 1}},
      {"quarter arc",
       [&](QvGiWorldGeometry& g) {
         g.drawArc(QvGePoint3d(0, 0, 0), 1, z, QvGeVector3d(1, 0, 0), kGeHalfPi, kGiArcSimple);
       },
       {0, 0, 0},
       {1, 1, 0}},
      {"clockwise quarter arc",
       [&](QvGiWorldGeometry& g) {
         g.drawArc(QvGePoint3d(0, 0, 0), 1, z, QvGeVector3d(1, 0, 0), -kGeHalfPi, kGiArcSimple);
       },
       {0, -1, 0},
       {1, 0, 0}},
      {"sector takes its centre",
       [&](QvGiWorldGeometry& g) { g.drawArc(QvGePoint3d(0, 0, 0), 1, z, QvGeVector3d(r, r, 0), 0.1, kGiArcSector); },
       {0, 0, 0},
       {r, std::sin(kGePi / 4 + 0.1), 0}},
      {"circle through three points",
       [&](QvGiWorldGeometry& g) {
         g.drawCircle3Points(QvGePoint3d(1, 0, 0), QvGePoint3d(0, 1, 0), QvGePoint3d(-1, 0, 0));
       },
       {-1, -1, 0},
       {1, 1, 0}},
      {"scaled polyline and infinite lines",
       [&](QvGiWorldGeometry& g) {
         const QvGePoint3d points[] = {{1, 2, 3}, {-1, 0, 1}};
         g.pushModelMatrix(QvGeMatrix4x4::scalingUniformOf(2, QvGePoint3d(0, 0, 0)));
         g.drawPolyline(2, points);
         g.drawXline(QvGePoint3d(0, 0, 0), QvGePoint3d(100, 0, 0));
         g.drawRay(QvGePoint3d(0, 0, 0), QvGePoint3d(0, 100, 0));
         g.popModelMatrix();
       },
       {-2, 0, 2},
       {2, 4, 6}},
      {"reported extents stand for the rest",
       [&](QvGiWorldGeometry& g) {
         g.reportExtents(QvGePoint3d(-1, -2, -3), QvGePoint3d(4, 5, 6));
         g.drawCircle(QvGePoint3d(100, 0, 0), 1, z);
       },
       {-1, -2, -3},
       {4, 5, 6}},
      {"thick circle", [&](QvGiWorldGeometry& g) { g.drawCircle(QvGePoint3d(0, 0, 0), 2, z); }, {-2, -2, 0}, {2, 2, 3}},
      {"shell without its unused vertex",
       [&](QvGiWorldGeometry& g) {
         const QvGePoint3d vertices[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {500, 500, 500}};
         const std::int32_t faces[] = {3, 0, 1, 2};
         g.drawShell(4, vertices, 4, faces, nullptr, nullptr, nullptr);
       },
       {0, 0, 0},
       {1, 1, 0}},
      {"square under a quarter turn",
       [&](QvGiWorldGeometry& g) {
         const QvGePoint3d square[] = {{1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}};
         g.pushModelMatrix(QvGeMatrix4x4::rotationOf(kGeHalfPi, z, QvGePoint3d(0, 0, 0)));
         g.drawPolygon(4, square);
         g.popModelMatrix();
       },
       {-1, 1, 0},
       {0, 2, 0}},
  };
  for (const auto& c : cases) {
    Probe probe;
    probe.attributes = [&](QvGiSubEntityTraits& traits) {
      traits.setExtrusionDepth(std::string(c.name) == "thick circle" ? 3.0 : 0.0);
    };
    probe.draw = [&](QvGiWorldDraw& draw) { c.draw(draw.worldGeometry()); };
    QvStaticRxObject<QvGiFastExtCalc> fast;
    fast.drawNested(&probe);
    QvStaticRxObject<QvGiExtCalc> conveyor;
    conveyor.drawNested(&probe);
    QvGeExtents3d extents[2];
    ASSERT_TRUE(fast.resultExtents(extents[0])) << c.name;
    ASSERT_TRUE(conveyor.extentsOut(extents[1])) << c.name;
    for (const QvGeExtents3d& box : extents) {
      EXPECT_TRUE(box.minPoint().coincides(c.minimum)) << c.name << (&box == extents ? " fast" : " conveyor");
      EXPECT_TRUE(box.maxPoint().coincides(c.maximum)) << c.name << (&box == extents ? " fast" : " conveyor");
    }
  }
}

TEST_F(VectorizerTest, InfiniteLinesAloneHaveNoExtents)
{
  QvStaticRxObject<QvGiFastExtCalc> calculator;
  Probe probe;
  probe.draw = [](QvGiWorldDraw& draw) { draw.worldGeometry().drawRay(QvGePoint3d(0, 0, 0), QvGePoint3d(1, 0, 0)); };
  calculator.drawNested(&probe);
  QvGeExtents3d extents(QvGePoint3d(1, 1, 1), QvGePoint3d(2, 2, 2));
  EXPECT_FALSE(calculator.resultExtents(extents));
  EXPECT_EQ(extents.minPoint().x, 1.0);
  EXPECT_EQ(calculator.regenKind(), kGiForExtents);
}

// Measures a text as one cell a character, as wide as the style's size times its width
// factor and as tall as its size, with a descender of a fifth of the size; no text
// measures a point.
class CellMeasuringContext : public QvStaticRxObject<QvGiContext>
{
public:
  bool textExtents(const QvGiTextStyle& style, const char16_t*, std::int32_t length, bool, QvGePoint3d& minimum,
                   QvGePoint3d& maximum) const override
  {
    minimum = maximum = QvGePoint3d::originPoint;
    if (length > 0) {
      minimum = QvGePoint3d(0, -0.2 * style.textSize, 0);
      maximum = QvGePoint3d(length * style.textSize * style.xScale, style.textSize, 0);
    }
    return true;
  }
};

TEST_F(VectorizerTest, TextAddsTheMeasuredBoxPlacedInItsPlane)
{
  QvGiTextStyle style;
  style.textSize = 2;
  style.xScale = 0.5;
  QvGiTextStyle backward = style;
  backward.putBackward(true);
  QvGiTextStyle upsideDown = style;
  upsideDown.putUpsideDown(true);
  const QvGeVector3d z = QvGeVector3d::zAxisVector;
  const QvGeVector3d alongY(0, 3, 0);
  const struct
  {
    const char* name;
    double thickness;
    std::function<void(QvGiWorldGeometry&)> draw;
    QvGePoint3d minimum;
    QvGePoint3d maximum;
  } cases[] = {
      // Three cells of 1 x 2 up the y axis: the text's up is -x.
      {"styled",
       0.0,
       [&](QvGiWorldGeometry& g) {
         g.drawTextStyled({1, 1, 0}, z, alongY, u"abc", 3, false, style);
       },
       {-1, 1, 0},
       {1.4, 4, 0}},
      // Mirrored: backward the cells run down the y axis, upside down their up is +x.
      {"backward",
       0.0,
       [&](QvGiWorldGeometry& g) {
         g.drawTextStyled({1, 1, 0}, z, alongY, u"abc", 3, false, backward);
       },
       {-1, -2, 0},
       {1.4, 1, 0}},
      {"upside down",
       0.0,
       [&](QvGiWorldGeometry& g) {
         g.drawTextStyled({1, 1, 0}, z, alongY, u"abc", 3, false, upsideDown);
       },
       {0.6, 1, 0},
       {3, 4, 0}},
      {"thick, moved",
       4.0,
       [&](QvGiWorldGeometry& g) {
         g.pushModelMatrix(QvGeMatrix4x4::translationOf(QvGeVector3d(0, 0, 10)));
         g.drawTextStyled({1, 1, 0}, z, alongY, u"abc", 3, false, style);
         g.popModelMatrix();
       },
       {-1, 1, 10},
       {1.4, 4, 14}},
      {"scaled",
       0.0,
       [&](QvGiWorldGeometry& g) {
         g.drawTextScaled({0, 0, 0}, z, {1, 0, 0}, 3, 2, 0, QvString(u"ab"));
       },
       {0, -0.6, 0},
       {12, 3, 0}},
      {"nothing measured",
       0.0,
       [&](QvGiWorldGeometry& g) {
         g.drawTextStyled({1, 1, 0}, z, alongY, u"", 0, false, style);
       },
       {1, 1, 1},
       {0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CellMeasuringContext context;
    Probe probe;
    probe.attributes = [&](QvGiSubEntityTraits& traits) { traits.setExtrusionDepth(c.thickness); };
    probe.draw = [&](QvGiWorldDraw& draw) { c.draw(draw.worldGeometry()); };
    // The fast calculation and the full one through the conveyor agree.
    QvStaticRxObject<QvGiFastExtCalc> fast;
    fast.setDrawContext(&context);
    fast.drawNested(&probe);
    QvStaticRxObject<QvGiExtCalc> full;
    full.setDrawContext(&context);
    full.drawNested(&probe);
    QvGeExtents3d boxes[2];
    const bool measured[2] = {fast.resultExtents(boxes[0]), full.extentsOut(boxes[1])};
    for (int k = 0; k < 2; ++k) {
      SCOPED_TRACE(k == 0 ? "fast" : "full");
      ASSERT_EQ(measured[k], c.minimum.x <= c.maximum.x);
      if (!measured[k])
        continue;
      const QvGeExtents3d& box = boxes[k];
      EXPECT_TRUE(box.minPoint().coincides(c.minimum)) << box.minPoint().x << " " << box.minPoint().y;
      EXPECT_TRUE(box.maxPoint().coincides(c.maximum)) << box.maxPoint().x << " " << box.maxPoint().y;
    }
  }
}

// Reads back the little-endian records a saver wrote.
class RecordReader
{
public:
  explicit RecordReader(QvStreamBuf* stream)
  {
    m_bytes.resize(stream->size());
    stream->toStart();
    stream->readBlock(m_bytes.data(), std::uint32_t(m_bytes.size()));
  }
  std::size_t size() const { return m_bytes.size(); }
  bool atEnd() const { return m_at == m_bytes.size(); }
  std::int32_t int32()
  {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
      value |= std::uint32_t(m_bytes.at(m_at++)) << (8 * i);
    return std::int32_t(value);
  }
  double real()
  {
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
      bits |= std::uint64_t(m_bytes.at(m_at++)) << (8 * i);
    double value = 0;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
  }
  std::vector<double> reals(int count)
  {
    std::vector<double> values;
    for (int i = 0; i < count; ++i)
      values.push_back(real());
    return values;
  }

private:
  std::vector<std::uint8_t> m_bytes;
  std::size_t m_at = 0;
};

TEST_F(VectorizerTest, TheGraphicsSaverWritesOneRecordPerCall)
{
  const QvSmartPtr<QvMemoryStream> stream = QvMemoryStream::makeStream(2048);
  QvStaticRxObject<QvGrDataSaver> saver;
  saver.setup(stream.get(), nullptr, 27);
  const QvGePoint3d points[] = {{1, 2, 3}, {4, 5, 6}};
  const QvGeVector3d normal(0, 0, 1);
  saver.drawCircle(QvGePoint3d(1, 2, 3), 4, normal);
  saver.drawPolyline(2, points, &normal, -1);
  saver.drawPolyline(2, points, nullptr, -1);
  saver.traitsInterface().setFillKind(kFillAlways);
  saver.pushModelNormal(QvGeVector3d(1, 0, 0));
  saver.popModelMatrix();
  saver.drawRay(points[0], points[1]);
  EXPECT_EQ(saver.recordCount(), 7);
  EXPECT_EQ(saver.traitsInterface().fillKind(), kFillAlways);
  EXPECT_EQ(saver.regenKind(), kGiSaveWorldDrawForProxy);

  RecordReader reader(stream.get());
  EXPECT_EQ(reader.size(), std::size_t(64 + (36 + 48) + (12 + 48) + 12 + 32 + 8 + 56));
  EXPECT_EQ(reader.int32(), 64);
  EXPECT_EQ(reader.int32(), 2);
  EXPECT_EQ(reader.reals(7), (std::vector<double>{1, 2, 3, 4, 0, 0, 1}));
  EXPECT_EQ(reader.int32(), 84);
  EXPECT_EQ(reader.int32(), 32);
  EXPECT_EQ(reader.int32(), 2);
  EXPECT_EQ(reader.reals(9), (std::vector<double>{1, 2, 3, 4, 5, 6, 0, 0, 1}));
  EXPECT_EQ(reader.int32(), 60);
  EXPECT_EQ(reader.int32(), 6);
  EXPECT_EQ(reader.int32(), 2);
  reader.reals(6);
  EXPECT_EQ(reader.int32(), 12);
  EXPECT_EQ(reader.int32(), 20);
  EXPECT_EQ(reader.int32(), kFillAlways);
  EXPECT_EQ(reader.int32(), 32);
  EXPECT_EQ(reader.int32(), 30);
  EXPECT_EQ(reader.reals(3), (std::vector<double>{1, 0, 0}));
  EXPECT_EQ(reader.int32(), 8);
  EXPECT_EQ(reader.int32(), 31);
  EXPECT_EQ(reader.int32(), 56);
  EXPECT_EQ(reader.int32(), 13);
  EXPECT_EQ(reader.reals(6), (std::vector<double>{1, 2, 3, 4, 5, 6}));
  EXPECT_TRUE(reader.atEnd());
  EXPECT_EQ(errorCodeOf([&] { saver.drawPolygon(-1, points); }), eInvalidInput);
}

TEST_F(VectorizerTest, TheR12ExplodeSinkSamplesEveryKindOfCurveByOneDeviation)
{
  QvStaticRxObject<QvGiDrawObjectForExplodeAsR12> sink(0.25);
  EXPECT_EQ(sink.regenKind(), kGiForExplode);
  const QvArray<double>& deviations = sink.simplifier().deviationTable();
  EXPECT_EQ(std::vector<double>(deviations.begin(), deviations.end()), std::vector<double>(5, 0.25));

  // A drawable that is no entity draws itself into the sink; a single point makes nothing,
  // a line needs an entity class the toolkit does not have yet.
  Probe probe;
  int pointCount = 1;
  probe.draw = [&](QvGiWorldDraw& draw) {
    const QvGePoint3d points[] = {{0, 0, 0}, {1, 0, 0}};
    draw.worldGeometry().drawPolyline(pointCount, points);
  };
  sink.drawNested(&probe);
  pointCount = 2;
  EXPECT_EQ(errorCodeOf([&] { sink.drawNested(&probe); }), eNotInitializedYet);
}

// A vectorizer whose output goes to a recording sink that notes the effective traits.
struct ConveyorFixture
{
  ConveyorFixture()
  {
    vectorizer.outputPort().setTarget(sink);
    sink.setContext(&vectorizer);
  }
  // Draws through a top-level drawable that sets the thickness.
  void draw(double thickness, std::function<void(QvGiWorldGeometry&)> drawing)
  {
    Probe probe;
    probe.attributes = [&](QvGiSubEntityTraits& traits) { traits.setExtrusionDepth(thickness); };
    probe.draw = [&](QvGiWorldDraw& draw) { drawing(draw.worldGeometry()); };
    vectorizer.drawNested(&probe);
  }
  QvStaticRxObject<QvGiBaseVectorizer> vectorizer;
  RecordingGeometry sink;
};

TEST_F(VectorizerTest, WorldPrimitivesPassTheModelTransformStageOnlyWhileOneIsPushed)
{
  ConveyorFixture f;
  const QvGeVector3d z(0, 0, 1);
  const QvGePoint3d points[] = {{1, 0, 0}, {2, 0, 0}};
  f.draw(0.0, [&](QvGiWorldGeometry& g) {
    g.drawPolyline(2, points);
    g.drawPolyline(0, points);
    g.drawPolygon(2, nullptr);
    g.pushModelMatrix(QvGeMatrix4x4::translationOf(QvGeVector3d(0, 5, 0)) *
                      QvGeMatrix4x4::scalingOf(QvGeVector3d(2, 1, 1), QvGePoint3d()));
    g.drawPolyline(2, points);
    g.drawCircle(QvGePoint3d(), 1, z);
    g.popModelMatrix();
    g.drawWorldLine(QvGePoint3d(7, 7, 7), QvGePoint3d(8, 8, 8));
  });
  ASSERT_EQ(f.sink.kinds(), "polyline,polyline,ellipticarc,polyline");
  EXPECT_TRUE(f.sink[0].points[1].coincides(QvGePoint3d(2, 0, 0)));
  EXPECT_TRUE(f.sink[1].points[1].coincides(QvGePoint3d(4, 5, 0)));
  EXPECT_NEAR(f.sink[2].ellipse->majorRadius(), 2.0, 1e-12);
  EXPECT_TRUE(f.sink[3].points[0].coincides(QvGePoint3d(7, 7, 7)));
}

TEST_F(VectorizerTest, ThickGeometryCarriesItsExtrusion)
{
  ConveyorFixture f;
  const QvGePoint3d points[] = {{0, 0, 0}, {1, 0, 0}};
  const QvGeVector3d tall(0, 0, 5);
  f.draw(1e-11, [&](QvGiWorldGeometry& g) { g.drawCircle(QvGePoint3d(), 1, tall); });
  f.draw(2.0, [&](QvGiWorldGeometry& g) {
    g.drawCircle(QvGePoint3d(), 1, tall);
    g.drawPolyline(2, points, &tall);
    g.drawPolyline(2, points);
    g.drawPolygon(2, points);
    g.drawCircle3Points(QvGePoint3d(1, 0, 0), QvGePoint3d(0, 1, 0), QvGePoint3d(-1, 0, 0));
  });
  ASSERT_EQ(f.sink.size(), 6u);
  EXPECT_FALSE(f.sink[0].extrusion);
  EXPECT_TRUE(f.sink[1].extrusion->isEqualWithin(QvGeVector3d(0, 0, 2)));
  EXPECT_TRUE(f.sink[2].extrusion->isEqualWithin(QvGeVector3d(0, 0, 2)));
  EXPECT_FALSE(f.sink[3].extrusion);
  EXPECT_FALSE(f.sink[4].extrusion);
  EXPECT_NEAR(f.sink[5].extrusion->z, 2.0, 1e-12);
  EXPECT_EQ(f.sink[1].traits->thickness, 2.0);
}

TEST_F(VectorizerTest, TextBasisCarriesSizeWidthObliqueAndMirroring)
{
  ConveyorFixture f;
  const QvGeVector3d z(0, 0, 1);
  QvGiTextStyle style;
  style.putTextSize(2);
  style.putXScale(0.5);
  style.putObliqueAngle(0.2);
  QvGiTextStyle steep = style;
  steep.obliqueAngle = 1.5;
  QvGiTextStyle mirrored = style;
  mirrored.putBackward(true);
  mirrored.putUpsideDown(true);
  f.draw(0.0, [&](QvGiWorldGeometry& g) {
    g.drawTextStyled(QvGePoint3d(1, 1, 0), z, QvGeVector3d(0, 3, 0), u"ab", 2, false, style);
    g.drawTextStyled(QvGePoint3d(), z, QvGeVector3d(1, 0, 0), u"ab", 2, false, steep);
    g.drawTextStyled(QvGePoint3d(), z, QvGeVector3d(1, 0, 0), u"ab", 2, true, mirrored);
  });
  ASSERT_EQ(f.sink.kinds(), "text,text,text");
  // Turned a quarter: u runs up, v to the left, sheared along u.
  const double shear = 2 * std::tan(0.2);
  EXPECT_TRUE(f.sink[0].u.isEqualWithin(QvGeVector3d(0, 1, 0)));
  EXPECT_TRUE(f.sink[0].v.isEqualWithin(QvGeVector3d(-2, shear, 0)));
  EXPECT_EQ(f.sink[0].style->textSize, 1.0);
  EXPECT_EQ(f.sink[0].style->xScale, 1.0);
  EXPECT_EQ(f.sink[0].style->obliqueAngle, 0.0);
  EXPECT_TRUE(f.sink[1].v.isEqualWithin(QvGeVector3d(0, 2, 0)));
  EXPECT_TRUE(f.sink[2].u.isEqualWithin(QvGeVector3d(-1, 0, 0)));
  EXPECT_TRUE(f.sink[2].v.isEqualWithin(QvGeVector3d(-shear, -2, 0)));
  EXPECT_FALSE(f.sink[2].style->isBackward());
  EXPECT_TRUE(f.sink[2].raw);
}

TEST_F(VectorizerTest, TopLevelByBlockValuesResolveToTheForegroundAndZero)
{
  QvStaticRxObject<QvGiBaseVectorizer> vectorizer;
  vectorizer.setColorIndex(3);
  EXPECT_EQ(EntityColor(vectorizer.currentEffectiveTraits().color).toIndexed(), 3);
  vectorizer.setColorIndex(3);
  EXPECT_EQ(EntityColor(vectorizer.currentEffectiveTraits().color).toIndexed(), 3);
  // Top level: by block is the foreground, lineweight by block 0, the default the
  // context's (0 without one).
  vectorizer.setColorIndex(0);
  vectorizer.setLwValue(kGiLineweightByBlock);
  EXPECT_EQ(EntityColor(vectorizer.currentEffectiveTraits().color).colorMethod(), kColorForeground);
  EXPECT_EQ(vectorizer.currentEffectiveTraits().lineweight, 0);
  vectorizer.setLwValue(kGiLineweightDefault);
  EXPECT_EQ(vectorizer.currentEffectiveTraits().lineweight, 0);
}

// A layer whose colour index is its handle.
class ColourLayer : public QvStaticRxObject<QvGiDrawable>
{
public:
  explicit ColourLayer(std::uint64_t handle)
      : stub(nullptr, QvDbHandleValue(handle))
  {
  }
  std::uint32_t setDrawableAttributes(QvGiDrawableTraits* traits) const override
  {
    EntityColor color;
    color.assignIndex(std::int16_t(stub.handle.value()));
    QvSmartPtr<QvGiLayerTraits>(traits)->setColor(color.word());
    return kLayerPlottable;
  }
  bool drawInWorld(QvGiWorldDraw*) const override { return true; }
  void drawInViewport(QvGiViewportDraw*) const override {}
  QvDbObjectId drawableId() const override { return QvDbObjectId(const_cast<QvIdStub*>(&stub)); }
  bool hasDatabaseId() const override { return true; }

  QvIdStub stub;
};

// Opens the two layers, counting the opens.
class TwoLayers : public QvStaticRxObject<QvGiContext>
{
public:
  QvSmartPtr<QvGiDrawable> openDrawable(const QvDbObjectId& id) const override
  {
    ++opened;
    return QvSmartPtr<QvGiDrawable>(id == red.drawableId() ? &red : &green);
  }
  mutable ColourLayer red{1};
  mutable ColourLayer green{3};
  mutable int opened = 0;
};

TEST_F(VectorizerTest, EachLayerIsOpenedOnceUntilTheLayerTraitsAreForgotten)
{
  TwoLayers layers;
  QvStaticRxObject<QvGiBaseVectorizer> vectorizer;
  vectorizer.setDrawContext(&layers);
  vectorizer.setColorIndex(256);
  const auto colourOn = [&](const ColourLayer& layer) {
    vectorizer.setLayerId(layer.drawableId());
    return EntityColor(vectorizer.currentEffectiveTraits().color).toIndexed();
  };
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(colourOn(layers.red), 1);
    EXPECT_EQ(colourOn(layers.green), 3);
  }
  EXPECT_EQ(layers.opened, 2);
  // A frame forgets them: a layer may have changed between frames.
  vectorizer.forgetLayerTraits();
  EXPECT_EQ(colourOn(layers.green), 3);
  EXPECT_EQ(layers.opened, 3);
}

} // namespace

TEST_F(VectorizerTest, ViewportDrawingSendsEyeAndDevicePointsThroughTheirInputTransforms)
{
  ConveyorFixture f;
  f.vectorizer.setEyeInputTransform(QvGeMatrix4x4::translationOf(QvGeVector3d(100, 0, 0)));
  f.vectorizer.setDeviceInputTransform(QvGeMatrix4x4::scalingOf(QvGeVector3d(2, 2, 2), QvGePoint3d()));
  const QvGePoint3d points[] = {{1, 0, 0}, {2, 0, 0}, {2, 1, 0}};
  int viewportDraws = 0;
  Probe probe;
  probe.drawPerViewport = [&](QvGiViewportDraw& draw) {
    ++viewportDraws;
    // A plain vectorizer has no viewport, no dragging and no pixels.
    EXPECT_EQ(errorCodeOf([&] { draw.viewport(); }), eNotApplicable);
    EXPECT_FALSE(draw.draggingActive());
    EXPECT_EQ(draw.deviationAt(1, QvGePoint3d()), 0.0);
    EXPECT_EQ(draw.contextSetting(), 4);
    QvGiViewportGeometry& geometry = draw.viewportGeometry();
    EXPECT_EQ(&draw.geometryInterface(), &geometry);
    geometry.viewPolylineA(2, points);
    geometry.viewPolygonB(3, points);
    geometry.viewPolylineB(0, points);
    geometry.viewPolygonA(3, nullptr);
    // The model transform does not touch eye or device points.
    geometry.pushModelMatrix(QvGeMatrix4x4::translationOf(QvGeVector3d(0, 50, 0)));
    geometry.viewPolylineA(2, points);
    geometry.drawPolyline(2, points);
    geometry.popModelMatrix();
  };
  // Mode bit 0 (set at construction) keeps the per-viewport drawing off.
  f.vectorizer.drawNested(&probe);
  EXPECT_EQ(viewportDraws, 0);
  f.vectorizer.setModeFlags(0);
  f.vectorizer.drawNested(&probe);
  EXPECT_EQ(viewportDraws, 1);
  ASSERT_EQ(f.sink.kinds(), "polyline,polygon,polyline,polyline");
  EXPECT_TRUE(f.sink[0].points[1].coincides(QvGePoint3d(102, 0, 0)));
  EXPECT_TRUE(f.sink[1].points[2].coincides(QvGePoint3d(4, 2, 0)));
  EXPECT_TRUE(f.sink[2].points[0].coincides(QvGePoint3d(101, 0, 0)));
  EXPECT_TRUE(f.sink[3].points[0].coincides(QvGePoint3d(1, 50, 0)));
}

// Asked for one of its parts, or a base of one, the vectorizer answers with the first
// part that has it.
TEST_F(VectorizerTest, AnswersForEachOfItsPartsAndTheirBases)
{
  QvStaticRxObject<QvGiBaseVectorizer> v;
  EXPECT_EQ(QvSmartPtr<QvGiWorldDraw>(kQvNoCheck, &v).get(), static_cast<QvGiWorldDraw*>(&v));
  EXPECT_EQ(QvSmartPtr<QvGiViewportDraw>(kQvNoCheck, &v).get(), &v.viewportDraw());
  EXPECT_EQ(QvSmartPtr<QvGiWorldGeometry>(kQvNoCheck, &v).get(), &v.worldGeometry());
  EXPECT_EQ(QvSmartPtr<QvGiViewportGeometry>(kQvNoCheck, &v).get(), &v.viewportGeometry());
  EXPECT_EQ(QvSmartPtr<QvGiSubEntityTraits>(kQvNoCheck, &v).get(), &v.traitsInterface());
  EXPECT_EQ(QvSmartPtr<QvGiCommonDraw>(kQvNoCheck, &v).get(), static_cast<QvGiCommonDraw*>(&v));
  EXPECT_EQ(QvSmartPtr<QvGiGeometry>(kQvNoCheck, &v).get(), static_cast<QvGiGeometry*>(&v.worldGeometry()));
  EXPECT_EQ(QvSmartPtr<QvGiDrawableTraits>(kQvNoCheck, &v).get(),
            static_cast<QvGiDrawableTraits*>(&v.traitsInterface()));
  EXPECT_FALSE(QvSmartPtr<QvGiContext>(kQvNoCheck, &v));
}

// The clipper of a boundary reads the traits through the vectorizer: a filled mesh cut
// by it stays filled.
TEST_F(VectorizerTest, AFilledMeshCutByAClipBoundaryStaysFilled)
{
  ConveyorFixture f;
  QvGiClipBoundary box;
  box.points = QvGePoint2dArray{QvGePoint2d(-10, -10), QvGePoint2d(1, 10)};
  const QvGePoint3d grid[] = {{0, 0, 0}, {2, 0, 0}, {4, 0, 0}, {0, 2, 0}, {2, 2, 0}, {4, 2, 0}};
  Probe probe;
  probe.attributes = [](QvGiSubEntityTraits& traits) { traits.setFillKind(kFillAlways); };
  probe.draw = [&](QvGiWorldDraw& draw) {
    draw.worldGeometry().beginClipBoundary(box);
    draw.worldGeometry().drawMesh(2, 3, grid, nullptr, nullptr, nullptr);
    draw.worldGeometry().endClipBoundary();
  };
  f.vectorizer.drawNested(&probe);
  ASSERT_FALSE(f.sink.kinds().empty());
  EXPECT_EQ(f.sink.kinds().find("polyline"), std::string::npos) << f.sink.kinds();
  for (std::size_t i = 0; i < f.sink.size(); ++i)
    for (const QvGePoint3d& p : f.sink[i].points)
      EXPECT_LE(p.x, 1.0 + 1e-9);
}

TEST_F(VectorizerTest, DevicePointsGoStraightToTheOutputPastTheClipBoundary)
{
  ConveyorFixture f;
  f.vectorizer.setModeFlags(0);
  QvGiClipBoundary box;
  box.points = QvGePoint2dArray{QvGePoint2d(-10, -10), QvGePoint2d(10, 10)};
  const QvGePoint3d across[] = {{-20, 0, 0}, {20, 0, 0}, {0, 1, 0}};
  Probe probe;
  probe.drawPerViewport = [&](QvGiViewportDraw& draw) {
    QvGiViewportGeometry& geometry = draw.viewportGeometry();
    geometry.beginClipBoundary(box);
    geometry.viewPolylineB(2, across);
    geometry.viewPolygonB(3, across);
    geometry.viewPolylineA(2, across);
    geometry.endClipBoundary();
  };
  f.vectorizer.drawNested(&probe);
  ASSERT_EQ(f.sink.kinds(), "polyline,polygon,polyline");
  const double expectedX[][2] = {{-20, 20}, {-20, 20}, {-10, 10}};
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const auto [low, high] = std::minmax_element(f.sink[i].points.begin(), f.sink[i].points.end(),
                                                 [](const auto& a, const auto& b) { return a.x < b.x; });
    EXPECT_NEAR(low->x, expectedX[i][0], 1e-9);
    EXPECT_NEAR(high->x, expectedX[i][1], 1e-9);
  }
}

TEST_F(VectorizerTest, ClipBoundariesCutWhatFollowsAndNestedOnesCutToBoth)
{
  ConveyorFixture f;
  QvGiClipBoundary outer;
  outer.points = QvGePoint2dArray{QvGePoint2d(-10, -10), QvGePoint2d(10, 10)};
  QvGiClipBoundary inner;
  inner.points = QvGePoint2dArray{QvGePoint2d(0, -30), QvGePoint2d(30, -30), QvGePoint2d(30, 30), QvGePoint2d(0, 30)};
  const QvGePoint3d across[] = {{-20, 0, 0}, {20, 0, 0}};
  Probe probe;
  probe.attributes = [](QvGiSubEntityTraits& traits) { traits.setColorIndex(3); };
  probe.draw = [&](QvGiWorldDraw& draw) {
    QvGiWorldGeometry& geometry = draw.worldGeometry();
    geometry.beginClipBoundary(outer);
    geometry.drawPolyline(2, across);
    geometry.beginClipBoundary(inner);
    geometry.drawPolyline(2, across);
    geometry.endClipBoundary();
    geometry.drawPolyline(2, across);
    geometry.endClipBoundary();
    geometry.drawPolyline(2, across);
    EXPECT_EQ(errorCodeOf([&] { geometry.endClipBoundary(); }), eNotApplicable);
    // A boundary the drawable leaves open ends with it.
    geometry.beginClipBoundary(inner);
  };
  f.vectorizer.drawNested(&probe);
  f.vectorizer.drawPolyline(2, across, nullptr, -1);
  ASSERT_EQ(f.sink.kinds(), "polyline,polyline,polyline,polyline,polyline");
  const double expectedX[][2] = {{-10, 10}, {0, 10}, {-10, 10}, {-20, 20}, {-20, 20}};
  for (std::size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(f.sink[i].points.size(), 2u);
    EXPECT_NEAR(std::min(f.sink[i].points[0].x, f.sink[i].points[1].x), expectedX[i][0], 1e-9);
    EXPECT_NEAR(std::max(f.sink[i].points[0].x, f.sink[i].points[1].x), expectedX[i][1], 1e-9);
  }

  // A boundary in a clip space of its own, here moved by 100 along x, with a front plane
  // at z = 1 there: what lies in front is dropped.
  f.sink.clear();
  QvGiClipBoundary moved = outer;
  moved.toClipSpace = QvGeMatrix4x4::translationOf(QvGeVector3d(-100, 0, 0));
  moved.frontClip = true;
  moved.frontZ = 1.0;
  const QvGePoint3d far[] = {{80, 0, 0}, {120, 0, 0}};
  const QvGePoint3d raised[] = {{80, 0, 5}, {120, 0, 5}};
  probe.draw = [&](QvGiWorldDraw& draw) {
    draw.worldGeometry().beginClipBoundary(moved);
    draw.worldGeometry().drawPolyline(2, far);
    draw.worldGeometry().drawPolyline(2, raised);
    draw.worldGeometry().endClipBoundary();
  };
  f.vectorizer.drawNested(&probe);
  ASSERT_EQ(f.sink.kinds(), "polyline");
  EXPECT_NEAR(std::min(f.sink[0].points[0].x, f.sink[0].points[1].x), 90, 1e-9);
  EXPECT_NEAR(std::max(f.sink[0].points[0].x, f.sink[0].points[1].x), 110, 1e-9);

  // With kModeDrawInvisible the boundary itself is drawn: a closed rectangle in colour 7,
  // after which the drawable's colour is in force again.
  f.sink.clear();
  f.vectorizer.setModeFlags(f.vectorizer.modeFlags() | kModeDrawInvisible);
  probe.draw = [&](QvGiWorldDraw& draw) {
    draw.worldGeometry().beginClipBoundary(outer);
    draw.worldGeometry().drawPolyline(2, across);
    draw.worldGeometry().endClipBoundary();
  };
  f.vectorizer.drawNested(&probe);
  ASSERT_EQ(f.sink.kinds(), "polyline,polyline");
  const std::vector<QvGePoint3d> frame = {{-10, -10, 0}, {-10, 10, 0}, {10, 10, 0}, {10, -10, 0}, {-10, -10, 0}};
  ASSERT_EQ(f.sink[0].points.size(), frame.size());
  for (std::size_t i = 0; i < frame.size(); ++i)
    EXPECT_TRUE(f.sink[0].points[i].coincides(frame[i])) << i;
  EXPECT_EQ(EntityColor(f.sink[0].traits->color).toIndexed(), 7);
  EXPECT_EQ(EntityColor(f.sink[1].traits->color).toIndexed(), 3);
}
