#include "EntityTestSupport.h"
#include "entities/QvDb2dPolyline.h"
#include "entities/QvDbLine.h"
#include "entities/QvDbPoint.h"
#include "entities/QvDbPolyFaceMesh.h"
#include "entities/QvDbPolygonMesh.h"
#include "entities/QvDbRay.h"
#include "entities/QvDbTrace.h"
#include "entities/annotation/QvDbLeader.h"
#include "entities/block/QvDbBlockReference.h"
#include "entities/dimension/QvDbDimensionKinds.h"
#include "entities/hatch/QvDbHatch.h"
#include "entities/text/QvDbText.h"
#include "entities/tolerance/QvDbFcf.h"
#include "geometry/QvGePlane.h"
#include "geometry/QvGeScaleFactors.h"

#include <functional>
#include <numbers>

// Each entity answers its plane through the entity's virtual query.

namespace {

const QvGeVector3d kTilted(0.0, 0.6, 0.8);

class EntityPlaneTest : public EntityTest
{
public:
  // A block whose base point is (1, 0, 0), with one line.
  QvDbObjectId offsetBlock()
  {
    const QvSmartPtr<QvDbSymbolTable> blocks(m_database->blockTableId().openObjectOrThrow(kForWrite));
    const QvSmartPtr<QvDbBlockTableRecord> block = QvDbBlockTableRecord::makeObject();
    block->setName(u"OFFSET");
    block->setOrigin(QvGePoint3d(1.0, 0.0, 0.0));
    const QvDbObjectId id = blocks->add(block.get());
    const QvSmartPtr<QvDbLine> line = QvDbLine::makeObject();
    line->putEndPoint(QvGePoint3d(1.0, 1.0, 0.0));
    block->appendEntity(line.get());
    return id;
  }
};

struct PlaneCase
{
  const char* name;
  std::function<QvSmartPtr<QvDbEntity>(EntityPlaneTest&)> make;
  int result;
  QvDbPlanarity planarity;
  QvGePoint3d origin;
  QvGeVector3d normal;
};

template <class T>
QvSmartPtr<T> made()
{
  return T::makeObject();
}

TEST_F(EntityPlaneTest, EachEntityAnswersItsPlaneThroughTheEntity)
{
  const PlaneCase cases[] = {
      {"2D polyline",
       [](EntityPlaneTest&) {
         QvSmartPtr<QvDb2dPolyline> polyline = made<QvDb2dPolyline>();
         polyline->setNormal(kTilted);
         polyline->putElevation(3.0);
         return QvSmartPtr<QvDbEntity>(polyline.get());
       },
       eOk, kPlanar, {0.0, 0.0, 3.0}, kTilted},
      {"polygon mesh", [](EntityPlaneTest&) { return QvSmartPtr<QvDbEntity>(made<QvDbPolygonMesh>().get()); },
       eNonCoplanarGeometry, kNonPlanar, {}, {}},
      {"polyface mesh", [](EntityPlaneTest&) { return QvSmartPtr<QvDbEntity>(made<QvDbPolyFaceMesh>().get()); },
       eNonCoplanarGeometry, kNonPlanar, {}, {}},
      {"trace through its first corner",
       [](EntityPlaneTest&) {
         QvSmartPtr<QvDbTrace> trace = made<QvDbTrace>();
         trace->putCornerPoint(0, QvGePoint3d(1.0, 2.0, 3.0));
         trace->putCornerPoint(1, QvGePoint3d(5.0, 2.0, 3.0));
         return QvSmartPtr<QvDbEntity>(trace.get());
       },
       eOk, kPlanar, {1.0, 2.0, 3.0}, QvGeVector3d::zAxisVector},
      {"solid keeps the base", [](EntityPlaneTest&) { return QvSmartPtr<QvDbEntity>(made<QvDbSolid>().get()); },
       eNotApplicable, kNonPlanar, {}, {}},
      {"line keeps the base", [](EntityPlaneTest&) { return QvSmartPtr<QvDbEntity>(made<QvDbLine>().get()); },
       eNotApplicable, kNonPlanar, {}, {}},
      {"ray",
       [](EntityPlaneTest&) {
         QvSmartPtr<QvDbRay> ray = made<QvDbRay>();
         ray->putBasePoint(QvGePoint3d(1.0, 2.0, 3.0));
         ray->putUnitDir(QvGeVector3d(2.0, 0.0, 0.0));
         return QvSmartPtr<QvDbEntity>(ray.get());
       },
       eOk, kLinear, {1.0, 2.0, 3.0}, QvGeVector3d::yAxisVector},
      {"construction line",
       [](EntityPlaneTest&) {
         QvSmartPtr<QvDbXline> xline = made<QvDbXline>();
         xline->putBasePoint(QvGePoint3d(-1.0, 0.0, 4.0));
         return QvSmartPtr<QvDbEntity>(xline.get());
       },
       eOk, kLinear, {-1.0, 0.0, 4.0}, QvGeVector3d::xAxisVector},
      {"block reference under its drawing transform",
       [](EntityPlaneTest& test) {
         QvSmartPtr<QvDbBlockReference> insert = made<QvDbBlockReference>();
         insert->setBlockTableRecord(test.offsetBlock());
         insert->setPosition(QvGePoint3d(10.0, 20.0, 0.0));
         insert->setRotation(std::numbers::pi / 2.0);
         insert->setScaleFactors(QvGeScaleFactors(2.0, 2.0, 2.0));
         return QvSmartPtr<QvDbEntity>(insert.get());
       },
       eOk, kPlanar, {10.0, 18.0, 0.0}, QvGeVector3d::zAxisVector},
      {"block reference without a block",
       [](EntityPlaneTest&) { return QvSmartPtr<QvDbEntity>(made<QvDbBlockReference>().get()); }, eNotApplicable,
       kNonPlanar, {}, {}},
      {"leader",
       [](EntityPlaneTest&) {
         QvSmartPtr<QvDbLeader> leader = made<QvDbLeader>();
         leader->setLeaderPlane(QvGePlane(QvGePoint3d(1.0, 1.0, 1.0), QvGeVector3d::yAxisVector, QvGeVector3d::zAxisVector));
         return QvSmartPtr<QvDbEntity>(leader.get());
       },
       eOk, kPlanar, {1.0, 1.0, 1.0}, QvGeVector3d::xAxisVector},
      {"text",
       [](EntityPlaneTest&) {
         QvSmartPtr<QvDbText> text = made<QvDbText>();
         text->putPosition(QvGePoint3d(1.0, 2.0, 3.0));
         return QvSmartPtr<QvDbEntity>(text.get());
       },
       eOk, kPlanar, {1.0, 2.0, 3.0}, QvGeVector3d::zAxisVector},
      {"hatch at its elevation",
       [](EntityPlaneTest&) {
         QvSmartPtr<QvDbHatch> hatch = made<QvDbHatch>();
         hatch->setNormal(kTilted);
         hatch->setElevation(5.0);
         return QvSmartPtr<QvDbEntity>(hatch.get());
       },
       eOk, kPlanar, QvGePoint3d::originPoint + kTilted * 5.0, kTilted},
      {"dimension", [](EntityPlaneTest&) { return QvSmartPtr<QvDbEntity>(made<QvDbRotatedDimension>().get()); }, eOk,
       kPlanar, {}, QvGeVector3d::zAxisVector},
  };
  for (const PlaneCase& c : cases) {
    SCOPED_TRACE(c.name);
    const QvSmartPtr<QvDbEntity> entity = c.make(*this);
    addToModelSpace(entity.get());
    QvGePlane plane;
    QvDbPlanarity planarity = QvDbPlanarity(-1);
    const int result = static_cast<const QvDbEntity*>(entity.get())->containingPlane(plane, planarity);
    EXPECT_EQ(result, c.result);
    if (c.result == eNotApplicable)
      continue;
    EXPECT_EQ(planarity, c.planarity);
    if (result != eOk)
      continue;
    EXPECT_TRUE(plane.origin().coincides(c.origin, QvGeTolerance(1e-9, 1e-9))) << plane.origin().x << ", "
                                                                              << plane.origin().y << ", "
                                                                              << plane.origin().z;
    EXPECT_TRUE(plane.normal().isEqualWithin(c.normal, QvGeTolerance(1e-9, 1e-9)));
    EXPECT_NEAR(plane.uAxis().dot(plane.normal()), 0.0, 1e-12);
    EXPECT_NEAR(plane.vAxis().dot(plane.normal()), 0.0, 1e-12);
    entity->close();
  }
}

// A construction line's plane holds its direction whichever way it runs.
TEST_F(EntityPlaneTest, ALinePlaneHoldsTheDirection)
{
  for (const QvGeVector3d& direction : {QvGeVector3d(0.0, 0.0, 1.0), QvGeVector3d(1.0, 1.0, 0.0), kTilted}) {
    QvSmartPtr<QvDbXline> xline = made<QvDbXline>();
    addToModelSpace(xline.get());
    xline->putUnitDir(direction);
    QvGePlane plane;
    QvDbPlanarity planarity;
    ASSERT_EQ(xline->containingPlane(plane, planarity), eOk);
    EXPECT_NEAR(plane.normal().dot(direction), 0.0, 1e-12);
    EXPECT_NEAR(plane.normal().norm(), 1.0, 1e-12);
    xline->close();
  }
}

// The point and the tolerance frame leave planarity to the entity base.
TEST_F(EntityPlaneTest, PointAndToleranceFrameAreNotPlanar)
{
  EXPECT_FALSE(made<QvDbPoint>()->isPlanar());
  EXPECT_FALSE(made<QvDbFcf>()->isPlanar());
}

} // namespace
