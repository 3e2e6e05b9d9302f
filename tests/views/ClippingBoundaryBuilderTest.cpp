#include "database/graphics/QvGiContextForDbDatabase.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbLayerTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"
#include "entities/QvDbCircle.h"
#include "entities/QvDbGiPolyline.h"
#include "entities/QvDbPolyline.h"
#include "entities/QvDbSpline.h"
#include "fileio/dwg/DwgLoadingTestSupport.h"
#include "geometry/QvGeCurve3d.h"
#include "geometry/QvGeNurbCurve3d.h"
#include "geometry/QvGeTolerance.h"
#include "views/ClippingBoundaryBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

using ClippingBoundaryBuilderTest = DwgLoadingTest;

namespace {

double distanceToSegment(const QvGePoint3d& p, const QvGePoint3d& a, const QvGePoint3d& b)
{
  const QvGeVector3d ab = b - a;
  const double t = std::clamp((p - a).dot(ab) / ab.dot(ab), 0.0, 1.0);
  return p.distance(a + ab * t);
}

// The square (0,0)-(10,10) whose right side bulges out as a half circle about (10,5).
double distanceToBulgedSquare(const QvGePoint3d& p)
{
  const QvGePoint3d corners[] = {{10, 10, 0}, {0, 10, 0}, {0, 0, 0}, {10, 0, 0}};
  double best = std::abs(p.z) + 1e9;
  for (int i = 0; i + 1 < 4; ++i)
    best = std::min(best, distanceToSegment(p, corners[i], corners[i + 1]));
  const QvGePoint3d centre(10, 5, 0);
  if (p.x >= 10 - 1e-9)
    best = std::min(best, std::abs(p.distance(centre) - 5));
  return best + std::abs(p.z);
}

struct ClipEntityCase
{
  const char* name;
  std::function<QvSmartPtr<QvDbEntity>()> make;
  // The distance of a point from the entity's outline.
  std::function<double(const QvDbEntity*, const QvGePoint3d&)> distance;
  bool closed;
  enum Drawing
  {
    // The entity draws itself.
    kItself,
    // The entity is handed to the builder's geometry as a lightweight polyline.
    kAsLwPolyline,
    // The entity's curve is handed to the builder's geometry as a NURBS curve.
    kAsNurbs,
  };
  Drawing drawing = kItself;
  // How far past the deviation a chord may stray: the NURBS sampler judges a chord by
  // three points of the curve's span, so it may miss the farthest one by a little.
  // Zero where the entity samples itself before the builder sees it.
  double chordAllowance = 1.001;
};

QvSmartPtr<QvDbEntity> spline()
{
  QvSmartPtr<QvDbSpline> spline = QvDbSpline::instantiate();
  QvGePoint3dArray points;
  for (const QvGePoint3d& p :
       {QvGePoint3d(0, 0, 0), QvGePoint3d(4, 9, 0), QvGePoint3d(12, -6, 0), QvGePoint3d(18, 8, 0), QvGePoint3d(22, 0, 0)})
    points.append(p);
  QvGeDoubleArray knots;
  for (double k : {0.0, 0.0, 0.0, 0.0, 0.5, 1.0, 1.0, 1.0, 1.0})
    knots.append(k);
  spline->putNurbsData(3, false, false, false, points, knots, QvGeDoubleArray());
  return QvSmartPtr<QvDbEntity>(spline.get());
}

QvSmartPtr<QvDbEntity> bulgedSquare(double width)
{
  QvSmartPtr<QvDbPolyline> polyline = QvDbPolyline::instantiate();
  polyline->insertVertexAt(0, QvGePoint2d(0, 0));
  polyline->insertVertexAt(1, QvGePoint2d(10, 0), 1.0);
  polyline->insertVertexAt(2, QvGePoint2d(10, 10));
  polyline->insertVertexAt(3, QvGePoint2d(0, 10));
  polyline->setClosed(true);
  if (width > 0)
    polyline->setConstantWidth(width);
  return QvSmartPtr<QvDbEntity>(polyline.get());
}

double distanceToCurveOf(const QvDbEntity* entity, const QvGePoint3d& p)
{
  const std::unique_ptr<QvGeCurve3d> curve = QvSmartPtr<QvDbGeCurveBased>(kQvNoCheck, entity)->worldCurve();
  return curve->distanceToPoint(p, QvGeTolerance(1e-9, 1e-4));
}

const ClipEntityCase kClipEntities[] = {
    {"closed polyline with a bulge", [] { return bulgedSquare(0); },
     [](const QvDbEntity*, const QvGePoint3d& p) { return distanceToBulgedSquare(p); }, true},
    {"closed polyline as a lightweight polyline", [] { return bulgedSquare(0); },
     [](const QvDbEntity*, const QvGePoint3d& p) { return distanceToBulgedSquare(p); }, true,
     ClipEntityCase::kAsLwPolyline},
    // A wide polyline clips along its centre line.
    {"wide polyline as a lightweight polyline", [] { return bulgedSquare(2); },
     [](const QvDbEntity*, const QvGePoint3d& p) { return distanceToBulgedSquare(p); }, true,
     ClipEntityCase::kAsLwPolyline},
    {"circle",
     [] {
       QvSmartPtr<QvDbCircle> circle = QvDbCircle::instantiate();
       circle->putCenter(QvGePoint3d(3, 4, 0));
       circle->putRadius(7);
       return QvSmartPtr<QvDbEntity>(circle.get());
     },
     [](const QvDbEntity*, const QvGePoint3d& p) {
       return std::abs(p.distance(QvGePoint3d(3, 4, 0)) - 7) + std::abs(p.z);
     },
     true},
    {"spline as a NURBS curve", spline, distanceToCurveOf, false, ClipEntityCase::kAsNurbs, 2.0},
    // The spline entity draws its curve, which the builder samples within its deviation.
    {"spline", spline, distanceToCurveOf, false, ClipEntityCase::kItself, 2.0},
};

}

// Each clip entity gives one loop whose points lie on its outline and whose chords
// stray from it by no more than the deviation the builder was made with.
TEST_F(ClippingBoundaryBuilderTest, LoopsFollowTheClipEntityWithinTheDeviation)
{
  const QvSmartPtr<QvDbDatabase> drawing = m_host.makeDatabase(true, 0);
  QvStaticRxObject<QvGiContextForDbDatabase> context;
  context.bindDatabase(drawing.get());
  for (const ClipEntityCase& c : kClipEntities) {
    const QvSmartPtr<QvDbEntity> entity = c.make();
    QvSmartPtr<QvDbBlockTableRecord>(drawing->modelSpaceRecordId().openObjectOrThrow(kForWrite))
        ->appendEntity(entity.get());
    for (const double deviation : {0.5, 0.01}) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(deviation));
      ClippingBoundaryBuilder builder(&context, deviation);
      switch (c.drawing) {
      case ClipEntityCase::kItself:
        builder.drawNested(entity.get());
        break;
      case ClipEntityCase::kAsLwPolyline: {
        const QvStaticRxObject<QvDbGiPolyline> polyline(QvSmartPtr<QvDbPolyline>(kQvNoCheck, entity.get()).get());
        builder.worldGeometry().drawLwPolyline(polyline, 0, 0);
        break;
      }
      case ClipEntityCase::kAsNurbs: {
        const std::unique_ptr<QvGeCurve3d> curve = QvSmartPtr<QvDbGeCurveBased>(kQvNoCheck, entity.get())->worldCurve();
        builder.worldGeometry().drawNurbs(static_cast<const QvGeNurbCurve3d&>(*curve));
        break;
      }
      }
      const ClippingBoundaryBuilder::Loops& loops = builder.loops();
      ASSERT_EQ(loops.loopCount, 1);
      ASSERT_EQ(loops.loopSizes.length(), 1u);
      ASSERT_EQ(std::uint32_t(loops.loopSizes[0]), loops.loopPoints.length());
      ASSERT_GE(loops.loopPoints.length(), 3u);
      EXPECT_EQ(loops.loopPoints.first().coincides(loops.loopPoints.last()), c.closed);
      double worstPoint = 0;
      double worstChord = 0;
      for (std::uint32_t i = 0; i < loops.loopPoints.length(); ++i) {
        const QvGePoint3d& p = loops.loopPoints[i];
        worstPoint = std::max(worstPoint, c.distance(entity.get(), p));
        if (i + 1 < loops.loopPoints.length()) {
          const QvGePoint3d middle = p + (loops.loopPoints[i + 1] - p) / 2;
          worstChord = std::max(worstChord, c.distance(entity.get(), middle));
        }
      }
      EXPECT_LT(worstPoint, 1e-6);
      if (c.chordAllowance == 0.0)
        continue;
      EXPECT_LE(worstChord, deviation * c.chordAllowance);
      // Not needlessly fine either: the coarse deviation leaves visible chords.
      if (deviation > 0.1)
        EXPECT_GT(worstChord, deviation / 20);
    }
  }
}

// How point runs join into loops.
TEST(ClippingBoundaryLoopsTest, RunsJoinOnlyWhereAnOpenRunGoesOn)
{
  const QvGePoint3d a(0, 0, 0), b(1, 0, 0), c(1, 1, 0), d(0, 1, 0), e(5, 5, 0);
  struct Run
  {
    std::vector<QvGePoint3d> points;
  };
  struct Case
  {
    const char* name;
    std::vector<Run> runs;
    std::vector<std::int32_t> sizes;
  };
  const Case cases[] = {
      {"an open run going on from the last point joins", {{{a, b}}, {{b, c, d}}}, {4}},
      {"a run elsewhere starts a loop", {{{a, b}}, {{e, c}}}, {2, 2}},
      {"a closed run starts a loop even where the last ended", {{{a, b}}, {{b, c, b}}}, {2, 3}},
      {"a run closing the loop joins it", {{{a, b, c}}, {{c, d, a}}}, {5}},
      {"single points add nothing", {{{a}}, {{}}, {{b, c}}}, {2}},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    ClippingBoundaryBuilder::Loops loops;
    std::uint32_t points = 0;
    for (const Run& run : test.runs)
      loops.emitPolyline(std::int32_t(run.points.size()), run.points.data(), nullptr, nullptr, -1);
    ASSERT_EQ(loops.loopCount, std::int32_t(test.sizes.size()));
    for (std::uint32_t i = 0; i < test.sizes.size(); ++i) {
      EXPECT_EQ(loops.loopSizes[i], test.sizes[i]);
      points += std::uint32_t(test.sizes[i]);
    }
    EXPECT_EQ(loops.loopPoints.length(), points);
    loops.clear();
    EXPECT_EQ(loops.loopCount, 0);
    EXPECT_TRUE(loops.loopPoints.isEmpty());
  }
}

// A clip entity on a layer that is switched off still clips.
TEST_F(ClippingBoundaryBuilderTest, EntitiesOnLayersThatAreOffGiveTheirLoops)
{
  const QvSmartPtr<QvDbDatabase> drawing = m_host.makeDatabase(true, 0);
  {
    QvSmartPtr<QvDbSymbolTable> layers(drawing->layerTableId().openObjectOrThrow(kForWrite));
    QvSmartPtr<QvDbLayerTableRecord> layer = QvDbLayerTableRecord::makeObject();
    layer->setName(u"Clips");
    layer->setIsOff(true);
    layers->add(layer.get());
  }
  QvSmartPtr<QvDbCircle> circle = QvDbCircle::instantiate();
  circle->putRadius(2);
  QvSmartPtr<QvDbBlockTableRecord>(drawing->modelSpaceRecordId().openObjectOrThrow(kForWrite))
      ->appendEntity(circle.get());
  ASSERT_EQ(circle->setLayerByName(u"Clips"), eOk);
  QvStaticRxObject<QvGiContextForDbDatabase> context;
  context.bindDatabase(drawing.get());
  ClippingBoundaryBuilder builder(&context, 0.1);
  builder.drawNested(circle.get());
  EXPECT_EQ(builder.loops().loopCount, 1);
  EXPECT_GT(builder.loops().loopPoints.length(), 8u);
}
