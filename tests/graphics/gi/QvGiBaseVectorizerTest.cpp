#include "database/graphics/QvGiDrawObjectForExplode.h"
#include "database/graphics/QvGrDataSaver.h"
#include "geometry/QvGeAngle.h"
#include "graphics/gi/QvGiBaseVectorizer.h"
#include "graphics/gi/QvGiDrawable.h"
#include "graphics/gi/QvGiFastExtCalc.h"
#include "runtime/QvMemoryStream.h"
#include "runtime/QvRuntimeFixture.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// A drawable outside any database whose drawing is given by the test.
class Probe : public QvStaticRxObject<QvGiDrawable>
{
public:
  std::function<void(QvGiSubEntityTraits&)> attributes = [](QvGiSubEntityTraits&) {};
  std::function<void(QvGiWorldDraw&)> draw = [](QvGiWorldDraw&) {};

  std::uint32_t setDrawableAttributes(QvGiDrawableTraits* traits) const override
  {
    attributes(*QvSmartPtr<QvGiSubEntityTraits>(traits));
    return 0;
  }
  bool drawInWorld(QvGiWorldDraw* worldDraw) const override
  {
    draw(*worldDraw);
    return true;
  }
  void drawInViewport(QvGiViewportDraw*) const override {}
  bool hasDatabaseId() const override { return false; }
};

using VectorizerTest = RuntimeTest;

TEST_F(VectorizerTest, NestedDrawingLeavesTheTraitsAndTheModelTransformAsItFoundThem)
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
    EXPECT_TRUE(draw.worldGeometry().modelToWorldMatrix().equalWithin(
        QvGeMatrix4x4::translationOf(QvGeVector3d(1, 0, 0))));
    draw.worldGeometry().popModelMatrix();
  };
  vectorizer.drawNested(&outer);
  EXPECT_EQ(seenColor, 5);
  EXPECT_TRUE(seenTransform.equalWithin(QvGeMatrix4x4::translationOf(QvGeVector3d(1, 0, 7))));
  EXPECT_EQ(vectorizer.traitsInterface().colorIndex(), 3);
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
      {"upright circle", [&](QvGiWorldGeometry& g) { g.drawCircle(QvGePoint3d(0, 0, 0), 1, QvGeVector3d(1, 0, 0)); },
       {0, -1, -1},
       {0, 1, 1}},
      {"quarter arc",
       [&](QvGiWorldGeometry& g) { g.drawArc(QvGePoint3d(0, 0, 0), 1, z, QvGeVector3d(1, 0, 0), kGeHalfPi, kGiArcSimple); },
       {0, 0, 0},
       {1, 1, 0}},
      {"clockwise quarter arc",
       [&](QvGiWorldGeometry& g) { g.drawArc(QvGePoint3d(0, 0, 0), 1, z, QvGeVector3d(1, 0, 0), -kGeHalfPi, kGiArcSimple); },
       {0, -1, 0},
       {1, 0, 0}},
      {"sector takes its centre",
       [&](QvGiWorldGeometry& g) {
         g.drawArc(QvGePoint3d(0, 0, 0), 1, z, QvGeVector3d(r, r, 0), 0.1, kGiArcSector);
       },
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
      {"reported extents", [&](QvGiWorldGeometry& g) { g.setDrawableExtents(QvGePoint3d(-1, -2, -3), QvGePoint3d(4, 5, 6)); },
       {-1, -2, -3},
       {4, 5, 6}},
  };
  for (const auto& c : cases) {
    QvStaticRxObject<QvGiFastExtCalc> calculator;
    Probe probe;
    probe.draw = [&](QvGiWorldDraw& draw) { c.draw(draw.worldGeometry()); };
    calculator.drawNested(&probe);
    QvGeExtents3d extents;
    ASSERT_TRUE(calculator.resultExtents(extents)) << c.name;
    EXPECT_TRUE(extents.minPoint().coincides(c.minimum)) << c.name;
    EXPECT_TRUE(extents.maxPoint().coincides(c.maximum)) << c.name;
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

}
