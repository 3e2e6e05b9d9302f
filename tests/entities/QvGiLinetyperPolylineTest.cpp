#include "database/graphics/QvGiContextForDbDatabase.h"
#include "database/tables/QvDbLinetypeTable.h"
#include "entities/QvDbCircle.h"
#include "entities/QvDbGiPolyline.h"
#include "entities/QvDbLine.h"
#include "entities/QvDbPolyline.h"
#include "EntityTestSupport.h"
#include "geometry/QvGeAngle.h"
#include "graphics/gi/LinetypeProbe.h"
#include "graphics/gi/QvGiBaseVectorizer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct Vertex
{
  double x;
  double y;
  double bulge = 0.0;
  double startWidth = 0.0;
  double endWidth = 0.0;
};

QvSmartPtr<QvDbPolyline> makePolyline(std::initializer_list<Vertex> vertices, bool closed = false,
                                      bool linetypeGeneration = false, double constantWidth = 0.0)
{
  QvSmartPtr<QvDbPolyline> polyline = QvDbPolyline::makeObject();
  std::uint32_t i = 0;
  for (const Vertex& v : vertices)
    polyline->insertVertexAt(i++, {v.x, v.y}, v.bulge, v.startWidth, v.endWidth);
  polyline->setClosed(closed);
  polyline->setPlinegen(linetypeGeneration);
  if (constantWidth != 0.0)
    polyline->setConstantWidth(constantWidth);
  return polyline;
}

void expectPoint(const QvGePoint3d& actual, const QvGePoint3d& expected, double tolerance = 1e-9)
{
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

void expectVector(const QvGeVector3d& actual, const QvGeVector3d& expected)
{
  EXPECT_NEAR(actual.x, expected.x, 1e-9);
  EXPECT_NEAR(actual.y, expected.y, 1e-9);
  EXPECT_NEAR(actual.z, expected.z, 1e-9);
}

// Dashes a lightweight polyline entity through the linetype stage.
struct LwChain : LinetyperChain
{
  void draw(const QvDbPolyline* polyline, const QvGeMatrix4x4* transform = nullptr)
  {
    QvStaticRxObject<QvDbGiPolyline> view(polyline);
    in().emitLwPolyline(view, transform, 0, 0);
  }
  // The summed length of the recorded polylines.
  double drawnLength() const
  {
    double length = 0.0;
    for (const RecordedPrimitive& dash : sink.primitives())
      for (std::size_t i = 1; i < dash.points.size(); ++i)
        length += dash.points[i - 1].distance(dash.points[i]);
    return length;
  }
};

TEST_F(EntityTest, LinetypeGenerationRunsOnePatternRoundAClosedPolyline)
{
  LwChain chain;
  chain.use(pattern({1, -0.5}));
  chain.draw(makePolyline({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, true, true).get());
  // One closed curve of 16 takes 11 whole patterns, starting at the second vertex.
  ASSERT_GT(chain.sink.size(), 11u);
  EXPECT_EQ(chain.sink.count(RecordedPrimitive::Polyline), chain.sink.size());
  expectPoint(chain.sink[0].points[0], {4, 0, 0});
  EXPECT_NEAR(chain.drawnLength(), 16.0 / 1.5, 1e-9);

  // Without it every side is fitted on its own, beginning and ending with a dash.
  LwChain sides;
  sides.use(pattern({1, -0.5}));
  sides.draw(makePolyline({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, true, false).get());
  ASSERT_EQ(sides.sink.size(), 12u);
  expectPoint(sides.sink[0].points[0], {0, 0, 0});
  expectPoint(sides.sink[0].points[1], {1, 0, 0});
  expectPoint(sides.sink[2].points[1], {4, 0, 0});
  expectPoint(sides.sink[3].points[0], {4, 0, 0});

  // A segment too short for a pattern of dots gets dots at its ends.
  LwChain dots;
  dots.use(pattern({0, -10}));
  dots.draw(makePolyline({{0, 0}, {4, 0}}).get());
  ASSERT_EQ(dots.sink.kinds(), "polyline,polyline");
  expectPoint(dots.sink[1].points[0], {4, 0, 0});
}

TEST_F(EntityTest, WideSegmentsAreDashedAsOutlinesOfTheirWidths)
{
  // Widths 0 to 1 taper the outline along the segment.
  LwChain tapered;
  tapered.use(pattern({2, -1}));
  tapered.draw(makePolyline({{0, 0, 0, 0, 1}, {10, 0}}).get());
  ASSERT_EQ(tapered.sink.kinds(), "polygon,polygon,polygon,polygon");
  const auto& first = tapered.sink[0].points;
  ASSERT_EQ(first.size(), 4u);
  expectPoint(first[0], {0, 0, 0});
  expectPoint(first[1], {1.5, 0.075, 0});
  expectPoint(first[2], {1.5, -0.075, 0});
  expectPoint(first[3], {0, 0, 0});
  expectPoint(tapered.sink[3].points[1], {10, 0.5, 0});

  // A constant width with linetype generation: a dash over a vertex is two outlines.
  LwChain constant;
  constant.use(pattern({2, -1}));
  constant.draw(makePolyline({{0, 0}, {10, 0}, {10, 10}}, false, true, 0.5).get());
  ASSERT_EQ(constant.sink.count(RecordedPrimitive::Polygon), 8u);
  const auto& before = constant.sink[3].points;
  const auto& after = constant.sink[4].points;
  ASSERT_EQ(before.size(), 4u);
  ASSERT_EQ(after.size(), 4u);
  expectPoint(before[0], {9, -0.25, 0});
  expectPoint(before[1], {10, -0.25, 0}, 1e-8);
  expectPoint(after[0], {10.25, 0, 0}, 1e-8);
  expectPoint(after[1], {10.25, 1, 0});

  // A wide arc is measured halfway out to its edge: radius 1 and width 0.4 measure
  // 1.2 times its centre line.
  LwChain arc;
  arc.use(pattern({1, -0.5}));
  const QvGeVector3d thick(0, 0, 2);
  QvSmartPtr<QvDbPolyline> bulged = makePolyline({{0, 0, 1, 0.4, 0.4}, {2, 0}});
  bulged->setThickness(2.0);
  arc.draw(bulged.get());
  ASSERT_EQ(arc.sink.kinds(), "polygon,polygon,polygon");
  const auto& outline = arc.sink[0].points;
  expectPoint(outline.front(), {-0.2, 0, 0});
  expectPoint(outline.back(), {0.2, 0, 0});
  const double endAngle = kGePi + (1.2 * kGePi - 2) / 2 / 1.2;
  const QvGePoint3d outer = outline[outline.size() / 2 - 1];
  expectPoint(outer, {1 + 1.2 * std::cos(endAngle), 1.2 * std::sin(endAngle), 0}, 1e-3);
  expectVector(*arc.sink[0].extrusion, thick);
}

} // namespace

namespace {

// Entities drawn by the vectorizer into the linetype stage, their linetype a record of
// the drawing.
class LinetypedEntityTest : public EntityTest
{
protected:
  void SetUp() override
  {
    EntityTest::SetUp();
    drawing.bindDatabase(m_database.get());
    vectorizer.setDrawContext(&drawing);
    chain.context.draw = &drawing;
    chain.stage.inputSide().attachSource(vectorizer.outputPort());
  }
  void TearDown() override
  {
    vectorizer.setDrawContext(nullptr);
    drawing.bindDatabase(nullptr);
    EntityTest::TearDown();
  }
  QvDbObjectId addLinetype(const char16_t* name, std::initializer_list<double> lengths)
  {
    QvSmartPtr<QvDbLinetypeTableRecord> record = QvDbLinetypeTableRecord::makeObject();
    record->setName(name);
    record->setNumDashes(int(lengths.size()));
    double total = 0.0;
    int i = 0;
    for (double length : lengths) {
      record->setDashLengthAt(i++, length);
      total += std::fabs(length);
    }
    record->setPatternLength(total);
    const QvSmartPtr<QvDbSymbolTable> table(m_database->linetypeTableId().openObjectOrThrow(kForWrite));
    return table->add(record.get());
  }
  // Draws the entity with its linetype current at the drawing's scale times its own.
  void draw(QvDbEntity* entity)
  {
    chain.stage.setLinetype(entity->getLinetypeId(), entity->linetypeScale(), 0.0);
    vectorizer.drawNested(entity);
  }

  QvStaticRxObject<QvGiContextForDbDatabase> drawing;
  QvStaticRxObject<QvGiBaseVectorizer> vectorizer;
  LinetyperChain chain;
};

TEST_F(LinetypedEntityTest, LinesCirclesAndWidePolylinesOfADrawingAreDashedByTheirLinetypeRecords)
{
  const QvDbObjectId dashed = addLinetype(u"DASHED", {1.0, -0.5});
  QvSmartPtr<QvDbLine> line = QvDbLine::makeObject();
  line->putStartPoint({0, 0, 0});
  line->putEndPoint({10, 0, 0});
  line->setLinetypeId(dashed);
  line->setLinetypeScale(0.5);
  draw(line.get());
  ASSERT_EQ(chain.sink.count(RecordedPrimitive::Polyline), 14u);
  EXPECT_NEAR(chain.sink[0].points[1].x, 0.375, 1e-9);

  chain.sink.clear();
  QvSmartPtr<QvDbCircle> circle = QvDbCircle::makeObject();
  circle->putRadius(1.0);
  circle->setLinetypeId(dashed);
  circle->setLinetypeScale(0.5);
  draw(circle.get());
  EXPECT_EQ(chain.sink.count(RecordedPrimitive::Polyline), 8u);

  chain.sink.clear();
  QvSmartPtr<QvDbPolyline> wide = makePolyline({{0, 0, 0, 1, 1}, {10, 0}});
  wide->setLinetypeId(dashed);
  wide->setLinetypeScale(2.0);
  // Through its view, as the vectorizer hands lightweight polylines on.
  chain.stage.setLinetype(wide->getLinetypeId(), wide->linetypeScale(), 0.0);
  QvStaticRxObject<QvDbGiPolyline> view(wide.get());
  chain.in().emitLwPolyline(view, nullptr, 0, 0);
  ASSERT_EQ(chain.sink.kinds(), "polygon,polygon,polygon,polygon");
  expectPoint(chain.sink[0].points[1], {1.5, 0.5, 0});

  // The drawing's Continuous linetype passes the entity's own primitive.
  chain.sink.clear();
  line->setLinetypeId(m_database->continuousLinetypeId());
  draw(line.get());
  ASSERT_EQ(chain.sink.kinds(), "polyline");
  EXPECT_EQ(chain.sink[0].points.size(), 2u);
}

} // namespace
