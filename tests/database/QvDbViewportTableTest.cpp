#include "database/tables/QvDbUCSTable.h"
#include "database/tables/QvDbViewportTable.h"
#include "database/tables/QvDbViewTableRecord.h"
#include "SymbolTableTestSupport.h"

#include <gtest/gtest.h>

namespace {

class QvDbViewportTableTest : public SymbolTableTest
{
protected:
  void SetUp() override
  {
    SymbolTableTest::SetUp();
    database = makeDatabaseWithTables();
    vportTableId = database->databaseImpl()->viewportTableId;
  }
  void TearDown() override
  {
    database = nullptr;
    SymbolTableTest::TearDown();
  }

  QvSmartPtr<QvDbDatabase> database;
  QvDbObjectId vportTableId;
};

bool sameVector(const QvGeVector3d& a, const QvGeVector3d& b)
{
  return a.isEqualWithin(b, QvGeTolerance(1e-12, 1e-12));
}

bool samePoint(const QvGePoint3d& a, const QvGePoint3d& b)
{
  return a.coincides(b, QvGeTolerance(1e-12, 1e-12));
}

bool samePoint(const QvGePoint2d& a, const QvGePoint2d& b)
{
  return a.x == b.x && a.y == b.y;
}

}

TEST_F(QvDbViewportTableTest, ActiveRecordsShareTheirNameAndTheFirstIsFound)
{
  const QvDbObjectId first = addRecord<QvDbViewportTableRecord>(vportTableId, u"*ACTIVE")->selfId();
  addRecord<QvDbViewportTableRecord>(vportTableId, u"*Active");
  addRecord<QvDbViewportTableRecord>(vportTableId, u"Other");
  QvSmartPtr<QvDbViewportTable> table = open<QvDbViewportTable>(vportTableId, kForRead);
  EXPECT_EQ(table->recordIds().length(), 3u);
  EXPECT_EQ(table->findActiveRecordId(), first);
  QvSmartPtr<QvDbViewTableRecord> view = QvDbViewTableRecord::makeObject();
  view->setName(u"V");
  table = nullptr;
  EXPECT_EQ(errorCodeOf([&] { open<QvDbViewportTable>(vportTableId, kForWrite)->add(view.get()); }),
            eNotThatKindOfClass);
}

TEST_F(QvDbViewportTableTest, NewViewRecordsHoldTheDefaultView)
{
  QvSmartPtr<QvDbViewTableRecord> view = QvDbViewTableRecord::makeObject();
  EXPECT_FALSE(view->isPerspective());
  EXPECT_FALSE(view->frontClipOn());
  EXPECT_FALSE(view->backClipOn());
  EXPECT_TRUE(view->frontClipAtEye());
  EXPECT_EQ(view->cameraLens(), 50.0);
  EXPECT_EQ(view->viewHeight(), 1.0);
  EXPECT_EQ(view->viewWidth(), 1.0);
  EXPECT_TRUE(sameVector(view->viewDirection(), QvGeVector3d(0, 0, 1)));
  EXPECT_EQ(view->recordImpl()->flagsByte(), kRecordReferenced);
  view->setShadeMode(7);
  EXPECT_EQ(view->shadeMode(), 0);
  view->setShadeMode(6);
  EXPECT_EQ(view->shadeMode(), 6);
}

TEST_F(QvDbViewportTableTest, UcsAxesBecomeUnitAndMustBePerpendicular)
{
  QvSmartPtr<QvDbViewTableRecord> view = QvDbViewTableRecord::makeObject();
  view->setUcs(QvGePoint3d(1, 2, 3), QvGeVector3d(2, 0, 0), QvGeVector3d(0, 3, 0));
  QvGePoint3d origin;
  QvGeVector3d x;
  QvGeVector3d y;
  view->ucsAxes(origin, x, y);
  EXPECT_TRUE(sameVector(x, QvGeVector3d(1, 0, 0)));
  EXPECT_TRUE(sameVector(y, QvGeVector3d(0, 1, 0)));
  EXPECT_TRUE(view->ucsSaved());
  std::int32_t type = -1;
  EXPECT_FALSE(view->isUcsOrthographic(type, database.get()));
  EXPECT_EQ(type, 0);

  EXPECT_EQ(errorCodeOf([&] { view->setUcs(QvGePoint3d(), QvGeVector3d(1, 0, 0), QvGeVector3d(1, 1, 0)); }),
            eInvalidAxis);
  view->ucsAxes(origin, x, y);
  EXPECT_TRUE(samePoint(origin, QvGePoint3d(1, 2, 3)));
}

TEST_F(QvDbViewportTableTest, OrthographicUcsFollowsTheBaseUcs)
{
  QvSmartPtr<QvDbViewportTableRecord> vport = addRecord<QvDbViewportTableRecord>(vportTableId, u"*Active");
  vport->setUcsOrthographic(kFrontView, nullptr);
  QvGePoint3d origin;
  QvGeVector3d x;
  QvGeVector3d y;
  vport->ucsAxes(origin, x, y);
  EXPECT_TRUE(sameVector(x, QvGeVector3d(1, 0, 0)));
  EXPECT_TRUE(sameVector(y, QvGeVector3d(0, 0, 1)));
  std::int32_t type = 0;
  EXPECT_TRUE(vport->isUcsOrthographic(type, nullptr));
  EXPECT_EQ(type, kFrontView);
  EXPECT_EQ(errorCodeOf([&] { vport->setUcsOrthographic(7, nullptr); }), eInvalidInput);

  // Relative to a UCS record: left gives x = -y(base) and y = z(base).
  QvSmartPtr<QvDbUCSTableRecord> ucs = addRecord<QvDbUCSTableRecord>(database->databaseImpl()->ucsTableId, u"Tilted");
  ucs->setXAxis(QvGeVector3d(0, 1, 0));
  ucs->setYAxis(QvGeVector3d(0, 0, 1));
  ucs->setUcsBaseOrigin(QvGePoint3d(5, 5, 5), kLeftView);
  database->databaseImpl()->header().UCSBASE = ucs->selfId();
  vport->setUcsOrthographic(kLeftView, nullptr);
  vport->ucsAxes(origin, x, y);
  EXPECT_TRUE(samePoint(origin, QvGePoint3d(5, 5, 5)));
  EXPECT_TRUE(sameVector(x, QvGeVector3d(0, 0, -1)));
  EXPECT_TRUE(sameVector(y, QvGeVector3d(1, 0, 0)));
  EXPECT_TRUE(vport->isUcsOrthographic(type, nullptr));
  vport->setUcsFromRecord(ucs->selfId());
  EXPECT_EQ(vport->ucsName(), ucs->selfId());
  EXPECT_FALSE(vport->isUcsOrthographic(type, nullptr));
}

TEST_F(QvDbViewportTableTest, SettersCheckTheirRanges)
{
  QvSmartPtr<QvDbViewportTableRecord> vport = QvDbViewportTableRecord::makeObject();
  EXPECT_EQ(errorCodeOf([&] { vport->setScreenLowerLeft(QvGePoint2d(-0.1, 0)); }), eInvalidInput);
  EXPECT_EQ(errorCodeOf([&] { vport->setScreenUpperRight(QvGePoint2d(0.5, 1.5)); }), eInvalidInput);
  EXPECT_EQ(errorCodeOf([&] { vport->setSnapSpacing(QvGeVector2d(1, 1e-14)); }), eInvalidInput);
  vport->setSnapSpacing(QvGeVector2d(1e-13, 2));
  EXPECT_EQ(vport->snapSpacing().y, 2.0);
  vport->setDefaults(1);
  EXPECT_EQ(vport->viewHeight(), 297.0);
  EXPECT_TRUE(samePoint(vport->viewCenter(), QvGePoint2d(344.186915887850, 148.5)));
}

TEST_F(QvDbViewportTableTest, RecordsCopyThroughTheFilerAtEachVersion)
{
  QvSmartPtr<QvDbViewportTableRecord> vport = addRecord<QvDbViewportTableRecord>(vportTableId, u"*Active");
  vport->setViewCenter(QvGePoint2d(3, 4));
  vport->setViewHeight(12.5);
  vport->setPerspective(true);
  vport->setFrontClipAtEye(false);
  vport->setShadeMode(3);
  vport->setUcsFollow(true);
  vport->setGridSpacing(QvGeVector2d(2, 3));
  vport->setUcsIconAtOrigin(false);
  vport->setUcs(QvGePoint3d(1, 1, 1), QvGeVector3d(0, 1, 0), QvGeVector3d(-1, 0, 0));
  vport->vportImpl()->brightness = 0.25;

  for (const int version : {int(kDwgR14), int(kDwgR2000), int(kDwgR2007)}) {
    QvSmartPtr<QvDbViewportTableRecord> copy = copyThroughFiler(vport.get(), version);
    EXPECT_EQ(copy->getName(), QvString(u"*Active"));
    EXPECT_TRUE(samePoint(copy->viewCenter(), QvGePoint2d(3, 4)));
    EXPECT_EQ(copy->viewHeight(), 12.5);
    EXPECT_TRUE(copy->isPerspective());
    EXPECT_FALSE(copy->frontClipAtEye());
    EXPECT_TRUE(copy->ucsFollow());
    EXPECT_EQ(copy->gridSpacing().y, 3.0);
    EXPECT_FALSE(copy->ucsIconAtOrigin());
    // The render mode from AC1500, the UCS from R2000, lighting from R2007.
    EXPECT_EQ(copy->shadeMode(), version > kDwgR14 ? 3 : 0) << version;
    EXPECT_EQ(copy->ucsSaved(), version > kDwgR14) << version;
    EXPECT_EQ(copy->vportImpl()->brightness, version > kDwgR2004 ? 0.25 : 0.0) << version;
  }
}

TEST_F(QvDbViewportTableTest, ViewRecordsCarryTheirUcsFromAC1500On)
{
  QvSmartPtr<QvDbViewTableRecord> view = addRecord<QvDbViewTableRecord>(database->databaseImpl()->viewTableId, u"V1");
  view->setIsPaperspaceView(true);
  view->setUcs(QvGePoint3d(7, 0, 0), QvGeVector3d(1, 0, 0), QvGeVector3d(0, 0, 1));
  view->setUcsElevation(2.5);
  view->setIsCameraPlottable(true);
  QvSmartPtr<QvDbViewTableRecord> r14 = copyThroughFiler(view.get(), kDwgR14);
  EXPECT_TRUE(r14->isPaperspaceView());
  EXPECT_FALSE(r14->ucsSaved());
  EXPECT_EQ(r14->ucsElevation(), 0.0);
  QvSmartPtr<QvDbViewTableRecord> current = copyThroughFiler(view.get());
  EXPECT_TRUE(current->ucsSaved());
  EXPECT_EQ(current->ucsElevation(), 2.5);
  EXPECT_TRUE(current->isCameraPlottable());
  EXPECT_FALSE(current->viewRecordImpl()->isModelSpaceRecord());
  current->disassociateUcs();
  EXPECT_FALSE(current->ucsSaved());
}
