#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/graphics/QvGiContextForDbDatabase.h"
#include "database/host/FileStreamBase.h"
#include "database/host/QvDbHostAppServices.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbLayerTableRecord.h"
#include "database/tables/QvDbViewportTableRecord.h"
#include "database/tables/QvDbViewTableRecord.h"
#include "entities/QvDbViewport.h"
#include "geometry/QvGeAngle.h"
#include "graphics/gi/QvGiExtCalc.h"
#include "GsViewProbe.h"
#include "QvTestSupport.h"
#include "SymbolTableTestSupport.h"
#include "views/QvDbAbstractViewportData.h"

#include <gtest/gtest.h>


// The view protocol over its four hosts: graphics views, VIEW records, VPORT records and
// viewport entities, each case run on every host, and views copied between every pair
// of hosts.

namespace {

enum class Host
{
  graphicsView,
  viewRecord,
  vportRecord,
  viewport,
};

// What each host keeps of what the protocol gives it.
struct HostCase
{
  Host host;
  const char* name;
  bool keepsCorners;
  bool keepsFrozenLayers;
  bool reportsFrozenLayers;
  bool keepsUcs;
  bool keepsClipAtEye;
  // A shading mode above 6: the graphics view keeps its mode, a record stores 0.
  std::int32_t modeAfterSeven;
};

constexpr HostCase kHosts[] = {
    {Host::graphicsView, "graphics view", true, true, false, false, false, 3},
    {Host::viewRecord, "VIEW record", false, false, false, true, true, 0},
    {Host::vportRecord, "VPORT record", true, false, false, true, true, 0},
    {Host::viewport, "viewport", false, true, true, true, true, 0},
};

// Graphics views and viewports keep the layers frozen in them.
bool layerFrozenIn(const HostCase& c, const QvRxObject* view, const QvDbObjectId& layerId)
{
  if (c.host == Host::graphicsView)
    return layerFrozenInGraphicsView(view, layerId);
  if (c.host == Host::viewport)
    return QvSmartPtr<QvDbViewport>(view)->isLayerFrozen(layerId);
  return false;
}

void expectPoint(const QvGePoint3d& actual, const QvGePoint3d& expected, double tolerance = 1e-9)
{
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

void expectVector(const QvGeVector3d& actual, const QvGeVector3d& expected, double tolerance = 1e-9)
{
  expectPoint(QvGePoint3d(actual.x, actual.y, actual.z), QvGePoint3d(expected.x, expected.y, expected.z), tolerance);
}

void expectPoint2d(const QvGePoint2d& actual, const QvGePoint2d& expected)
{
  EXPECT_NEAR(actual.x, expected.x, 1e-12);
  EXPECT_NEAR(actual.y, expected.y, 1e-12);
}

class ViewProtocolTest : public SymbolTableTest
{
protected:
  void SetUp() override
  {
    SymbolTableTest::SetUp();
    m_database = m_host->makeDatabase(true, 0);
  }
  void TearDown() override
  {
    m_database = nullptr;
    m_host = nullptr;
    SymbolTableTest::TearDown();
  }

  QvDbDatabaseImpl* data() const { return m_database->databaseImpl(); }

  // A new host object; records are added to their table, viewports (20 by 10 on the
  // sheet) to paper space, and stay open for write.
  QvSmartPtr<QvRxObject> make(Host host)
  {
    switch (host) {
    case Host::graphicsView:
      return makeGraphicsView();
    case Host::viewRecord:
      return QvSmartPtr<QvRxObject>(addRecord<QvDbViewTableRecord>(data()->viewTableId, nextName()).get());
    case Host::viewport:
      return QvSmartPtr<QvRxObject>(addViewport(20, 10).get());
    case Host::vportRecord:
      break;
    }
    return QvSmartPtr<QvRxObject>(addRecord<QvDbViewportTableRecord>(data()->viewportTableId, nextName()).get());
  }
  QvSmartPtr<QvDbViewport> addViewport(double width, double height)
  {
    const QvSmartPtr<QvDbViewport> viewport = QvDbViewport::makeObject();
    viewport->setPaperWidth(width);
    viewport->setPaperHeight(height);
    const QvSmartPtr<QvDbBlockTableRecord> paper(m_database->paperSpaceRecordId().openObjectOrThrow(kForWrite));
    paper->appendEntity(viewport.get());
    return viewport;
  }
  QvString nextName() { return QvString::fromUtf8("V" + std::to_string(++m_names)); }

  static QvSmartPtr<QvAbstractViewPE> protocolOf(const QvRxObject* view) { return viewHostAs<QvAbstractViewPE>(view); }

  QvSmartPtr<QvDbHostAppServices> m_host = QvRxObjectImpl<QvDbHostAppServices>::createObject();
  QvSmartPtr<QvDbDatabase> m_database;
  int m_names = 0;
};

TEST_F(ViewProtocolTest, CameraReadsBackOnEveryHost)
{
  for (const HostCase& c : kHosts) {
    SCOPED_TRACE(c.name);
    const QvSmartPtr<QvRxObject> view = make(c.host);
    const QvSmartPtr<QvAbstractViewPE> pe = protocolOf(view.get());
    pe->setViewParameters(view.get(), QvGePoint3d(1, 2, 3), QvGeVector3d(0, 0, 5), QvGeVector3d(1, 0, 0), 40, 20,
                          false, QvGeVector2d(0, 0));
    pe->setLensLengthOf(view.get(), 35.0);
    expectPoint(pe->lookAtPoint(view.get()), QvGePoint3d(1, 2, 3));
    expectVector(pe->eyeDirection(view.get()), QvGeVector3d(0, 0, 5));
    expectVector(pe->upDirection(view.get()), QvGeVector3d(1, 0, 0));
    EXPECT_DOUBLE_EQ(pe->fieldWidthOf(view.get()), 40.0);
    EXPECT_DOUBLE_EQ(pe->fieldHeightOf(view.get()), 20.0);
    EXPECT_FALSE(pe->perspectiveOn(view.get()));
    EXPECT_DOUBLE_EQ(pe->lensLengthOf(view.get()), 35.0);

    // Eye x is up × direction: (0, -1, 0) here.
    QvGePoint3d eyeX(1, 0, 0);
    eyeX.applyMatrix(pe->eyeToWorldTransform(view.get()));
    expectPoint(eyeX, QvGePoint3d(1, 1, 3));
    QvGePoint3d world(4, -2, 7);
    QvGePoint3d back = world;
    back.applyMatrix(pe->worldToEyeTransform(view.get())).applyMatrix(pe->eyeToWorldTransform(view.get()));
    expectPoint(back, world);

    pe->setViewParameters(view.get(), QvGePoint3d(1, 2, 3), QvGeVector3d(0, 0, 5), QvGeVector3d(1, 0, 0), 40, 20,
                          true, QvGeVector2d(0, 0));
    EXPECT_TRUE(pe->perspectiveOn(view.get()));
  }
}

TEST_F(ViewProtocolTest, RectangleClippingAndShadingOnEveryHost)
{
  for (const HostCase& c : kHosts) {
    SCOPED_TRACE(c.name);
    const QvSmartPtr<QvRxObject> view = make(c.host);
    const QvSmartPtr<QvAbstractViewPE> pe = protocolOf(view.get());
    pe->setViewportCorners(view.get(), QvGePoint2d(0.25, 0.5), QvGePoint2d(0.75, 1.0));
    expectPoint2d(pe->viewportMinCorner(view.get()), c.keepsCorners ? QvGePoint2d(0.25, 0.5) : QvGePoint2d(0, 0));
    expectPoint2d(pe->viewportMaxCorner(view.get()), c.keepsCorners ? QvGePoint2d(0.75, 1.0) : QvGePoint2d(1, 1));

    pe->setFrontClipEnabled(view.get(), true);
    pe->setBackClipEnabled(view.get(), true);
    pe->setFrontClipDistanceOf(view.get(), 4.0);
    pe->setBackClipDistanceOf(view.get(), -2.0);
    pe->setFrontClipAtEyeOn(view.get(), true);
    EXPECT_TRUE(pe->frontClipEnabled(view.get()));
    EXPECT_TRUE(pe->backClipEnabled(view.get()));
    EXPECT_DOUBLE_EQ(pe->frontClipDistanceOf(view.get()), 4.0);
    EXPECT_DOUBLE_EQ(pe->backClipDistanceOf(view.get()), -2.0);
    EXPECT_EQ(pe->frontClipAtEyeOn(view.get()), c.keepsClipAtEye);
    pe->setFrontClipAtEyeOn(view.get(), false);
    pe->setBackClipEnabled(view.get(), false);
    EXPECT_FALSE(pe->frontClipAtEyeOn(view.get()));
    EXPECT_FALSE(pe->backClipEnabled(view.get()));

    pe->setShadingMode(view.get(), 3);
    EXPECT_EQ(pe->shadingMode(view.get()), 3);
    pe->setShadingMode(view.get(), 7);
    EXPECT_EQ(pe->shadingMode(view.get()), c.modeAfterSeven);
  }
}

TEST_F(ViewProtocolTest, FrozenLayersOnEveryHost)
{
  const QvDbObjectId red = addRecord<QvDbLayerTableRecord>(data()->layerTableId, u"Red")->objectImpl()->objectId();
  const QvDbObjectId blue = addRecord<QvDbLayerTableRecord>(data()->layerTableId, u"Blue")->objectImpl()->objectId();
  for (const HostCase& c : kHosts) {
    SCOPED_TRACE(c.name);
    const QvSmartPtr<QvRxObject> view = make(c.host);
    const QvSmartPtr<QvAbstractViewPE> pe = protocolOf(view.get());
    QvArray<QvDbObjectId> ids;
    ids.append(red);
    pe->setFrozenLayerIds(view.get(), ids);
    ids.setAt(0, blue);
    pe->setFrozenLayerIds(view.get(), ids);
    EXPECT_FALSE(layerFrozenIn(c, view.get(), red));
    EXPECT_EQ(layerFrozenIn(c, view.get(), blue), c.keepsFrozenLayers);
    // Only a viewport reports them, after what the array holds.
    QvArray<QvDbObjectId> reported;
    reported.append(red);
    pe->frozenLayerIds(view.get(), reported);
    ASSERT_EQ(reported.length(), c.reportsFrozenLayers ? 2u : 1u);
    EXPECT_EQ(reported[0], red);
    if (c.reportsFrozenLayers)
      EXPECT_EQ(reported[1], blue);
  }
}

TEST_F(ViewProtocolTest, UcsOnEveryHost)
{
  for (const HostCase& c : kHosts) {
    SCOPED_TRACE(c.name);
    const QvSmartPtr<QvRxObject> view = make(c.host);
    const QvSmartPtr<QvAbstractViewPE> pe = protocolOf(view.get());
    pe->setUcsByAxes(view.get(), QvGePoint3d(1, 2, 3), QvGeVector3d(0, 2, 0), QvGeVector3d(-1, 0, 0));
    pe->setUcsElevationOf(view.get(), 5.0);
    EXPECT_EQ(pe->definesUcs(view.get()), c.keepsUcs);
    QvGePoint3d origin;
    QvGeVector3d xAxis;
    QvGeVector3d yAxis;
    pe->ucsAxesOf(view.get(), origin, xAxis, yAxis);
    expectPoint(origin, c.keepsUcs ? QvGePoint3d(1, 2, 3) : QvGePoint3d(0, 0, 0));
    expectVector(xAxis, c.keepsUcs ? QvGeVector3d(0, 1, 0) : QvGeVector3d(1, 0, 0));
    expectVector(yAxis, c.keepsUcs ? QvGeVector3d(-1, 0, 0) : QvGeVector3d(0, 1, 0));
    EXPECT_DOUBLE_EQ(pe->ucsElevationOf(view.get()), c.keepsUcs ? 5.0 : 0.0);
    EXPECT_EQ(pe->orthographicUcsKind(view.get()), 0);
    EXPECT_TRUE(pe->namedUcsId(view.get()).isNullId());

    EXPECT_EQ(pe->setUcsByOrthographicKind(view.get(), kFrontView), c.keepsUcs);
    EXPECT_EQ(pe->orthographicUcsKind(view.get()), c.keepsUcs ? kFrontView : 0);
    if (c.keepsUcs) {
      pe->ucsAxesOf(view.get(), origin, xAxis, yAxis);
      expectVector(yAxis, QvGeVector3d(0, 0, 1));
      EXPECT_EQ(errorCodeOf([&] {
                  pe->setUcsByAxes(view.get(), QvGePoint3d(), QvGeVector3d(1, 0, 0), QvGeVector3d(1, 1, 0));
                }),
                eInvalidAxis);
    }
  }
}

TEST_F(ViewProtocolTest, VportRecordShowsTheDrawingsUcsUnlessItKeepsOne)
{
  QvDbHeaderVariables& header = data()->header();
  header.UCSORG = QvGePoint3d(7, 8, 9);
  header.UCSXDIR = QvGeVector3d(0, 1, 0);
  header.UCSYDIR = QvGeVector3d(0, 0, 1);
  header.ELEVATION = 2.5;
  const QvSmartPtr<QvRxObject> vport = make(Host::vportRecord);
  const QvSmartPtr<QvDbAbstractViewportData> pe = viewHostAs<QvDbAbstractViewportData>(vport.get());
  pe->setUcsByOrthographicKind(vport.get(), kTopView);
  pe->setUcsSavedWithViewport(vport.get(), false);
  EXPECT_TRUE(pe->definesUcs(vport.get()));
  EXPECT_EQ(pe->orthographicUcsKind(vport.get()), 0);
  QvGePoint3d origin;
  QvGeVector3d xAxis;
  QvGeVector3d yAxis;
  pe->ucsAxesOf(vport.get(), origin, xAxis, yAxis);
  expectPoint(origin, QvGePoint3d(7, 8, 9));
  expectVector(xAxis, QvGeVector3d(0, 1, 0));
  expectVector(yAxis, QvGeVector3d(0, 0, 1));
  EXPECT_DOUBLE_EQ(pe->ucsElevationOf(vport.get()), 2.5);

  // Its own again once saved with it.
  pe->setUcsSavedWithViewport(vport.get(), true);
  EXPECT_EQ(pe->orthographicUcsKind(vport.get()), kTopView);
  pe->ucsAxesOf(vport.get(), origin, xAxis, yAxis);
  expectVector(xAxis, QvGeVector3d(1, 0, 0));
}

TEST_F(ViewProtocolTest, UcsCopiesFromHostsThatDefineOne)
{
  const QvSmartPtr<QvRxObject> source = make(Host::viewRecord);
  const QvSmartPtr<QvRxObject> target = make(Host::vportRecord);
  const QvSmartPtr<QvRxObject> graphics = make(Host::graphicsView);
  const QvSmartPtr<QvAbstractViewPE> fromView = protocolOf(source.get());
  const QvSmartPtr<QvAbstractViewPE> toVport = protocolOf(target.get());
  toVport->setUcsByAxes(target.get(), QvGePoint3d(1, 1, 1), QvGeVector3d(1, 0, 0), QvGeVector3d(0, 1, 0));

  // A VIEW record without a UCS of its own, and a graphics view, change nothing.
  toVport->copyUcsFrom(target.get(), source.get());
  toVport->copyUcsFrom(target.get(), graphics.get());
  QvGePoint3d origin;
  QvGeVector3d xAxis;
  QvGeVector3d yAxis;
  toVport->ucsAxesOf(target.get(), origin, xAxis, yAxis);
  expectPoint(origin, QvGePoint3d(1, 1, 1));

  fromView->setUcsByAxes(source.get(), QvGePoint3d(4, 5, 6), QvGeVector3d(0, 1, 0), QvGeVector3d(0, 0, 1));
  fromView->setUcsElevationOf(source.get(), 3.0);
  toVport->copyUcsFrom(target.get(), source.get());
  toVport->ucsAxesOf(target.get(), origin, xAxis, yAxis);
  expectPoint(origin, QvGePoint3d(4, 5, 6));
  expectVector(xAxis, QvGeVector3d(0, 1, 0));
  EXPECT_DOUBLE_EQ(toVport->ucsElevationOf(target.get()), 3.0);

  // An orthographic UCS is copied by its kind; a graphics view takes none.
  fromView->setUcsByOrthographicKind(source.get(), kLeftView);
  toVport->copyUcsFrom(target.get(), source.get());
  EXPECT_EQ(toVport->orthographicUcsKind(target.get()), kLeftView);
  protocolOf(graphics.get())->copyUcsFrom(graphics.get(), source.get());
  EXPECT_FALSE(protocolOf(graphics.get())->definesUcs(graphics.get()));
}

TEST_F(ViewProtocolTest, ViewsCopyBetweenEveryPairOfHosts)
{
  for (const HostCase& from : kHosts) {
    for (const HostCase& to : kHosts) {
      SCOPED_TRACE(std::string(from.name) + " into " + to.name);
      const QvSmartPtr<QvRxObject> source = make(from.host);
      const QvSmartPtr<QvRxObject> target = make(to.host);
      const QvSmartPtr<QvAbstractViewPE> src = protocolOf(source.get());
      const QvSmartPtr<QvAbstractViewPE> dst = protocolOf(target.get());
      // A view looking down at a slant, turned: up is not the frame's y axis.
      src->setViewParameters(source.get(), QvGePoint3d(10, 20, 0), QvGeVector3d(1, -1, 2), QvGeVector3d(-1, 1, 1),
                             30, 15, false, QvGeVector2d(0, 0));
      src->setLensLengthOf(source.get(), 42.0);
      src->setViewportCorners(source.get(), QvGePoint2d(0.25, 0.25), QvGePoint2d(0.75, 0.75));
      src->setFrontClipEnabled(source.get(), true);
      src->setFrontClipAtEyeOn(source.get(), false);
      src->setFrontClipDistanceOf(source.get(), 3.0);
      src->setBackClipDistanceOf(source.get(), -4.0);
      src->setShadingMode(source.get(), 2);

      dst->copyViewFrom(target.get(), source.get());
      expectPoint(dst->lookAtPoint(target.get()), src->lookAtPoint(source.get()));
      expectVector(dst->eyeDirection(target.get()), src->eyeDirection(source.get()));
      expectVector(dst->upDirection(target.get()).unitCopy(), src->upDirection(source.get()).unitCopy());
      EXPECT_NEAR(dst->fieldWidthOf(target.get()), 30.0, 1e-9);
      EXPECT_NEAR(dst->fieldHeightOf(target.get()), 15.0, 1e-9);
      EXPECT_DOUBLE_EQ(dst->lensLengthOf(target.get()), 42.0);
      const QvGePoint2d corner = from.keepsCorners && to.keepsCorners ? QvGePoint2d(0.25, 0.25) : QvGePoint2d(0, 0);
      if (to.keepsCorners)
        expectPoint2d(dst->viewportMinCorner(target.get()), corner);
      EXPECT_TRUE(dst->frontClipEnabled(target.get()));
      EXPECT_FALSE(dst->backClipEnabled(target.get()));
      EXPECT_DOUBLE_EQ(dst->frontClipDistanceOf(target.get()), 3.0);
      EXPECT_DOUBLE_EQ(dst->backClipDistanceOf(target.get()), -4.0);
      EXPECT_EQ(dst->shadingMode(target.get()), 2);
    }
  }
}

TEST_F(ViewProtocolTest, RecordFrontClipAtTheEyeGivesAGraphicsViewTheEyeDistance)
{
  const QvSmartPtr<QvRxObject> vport = make(Host::vportRecord);
  const QvSmartPtr<QvRxObject> graphics = make(Host::graphicsView);
  const QvSmartPtr<QvAbstractViewPE> pe = protocolOf(vport.get());
  pe->setViewParameters(vport.get(), QvGePoint3d(), QvGeVector3d(0, 3, 4), QvGeVector3d(0, 0, 1), 20, 10, false,
                        QvGeVector2d(0, 0));
  pe->setFrontClipEnabled(vport.get(), true);
  pe->setFrontClipAtEyeOn(vport.get(), true);
  pe->setFrontClipDistanceOf(vport.get(), 1.0);
  protocolOf(graphics.get())->copyViewFrom(graphics.get(), vport.get());
  EXPECT_DOUBLE_EQ(protocolOf(graphics.get())->frontClipDistanceOf(graphics.get()), 5.0);
}

// Records keep a view as target, centre and twist; each case gives the look-at point,
// direction, up vector and centre offset, and the target and twist stored for them.
TEST_F(ViewProtocolTest, RecordsStoreTargetCentreAndTwist)
{
  struct Case
  {
    QvGeVector3d up;
    QvGeVector2d offset;
    QvGePoint3d target;
    double twist;
  };
  const Case cases[] = {
      {{0, 1, 0}, {0, 0}, {1, 1, 0}, 0.0},
      {{0, 1, 0}, {2, 3}, {-1, -2, 0}, 0.0},
      {{1, 0, 0}, {0, 0}, {1, 1, 0}, kGePi / 2},
      {{-1, 0, 0}, {0, 0}, {1, 1, 0}, 3 * kGePi / 2},
      // Below the near-zero bound the offset is none.
      {{0, 1, 0}, {1e-11, -1e-11}, {1, 1, 0}, 0.0},
  };
  for (const Host host : {Host::viewRecord, Host::vportRecord, Host::viewport}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << int(host) << " up " << c.up.x << "," << c.up.y << " offset " << c.offset.x);
      const QvSmartPtr<QvRxObject> view = make(host);
      const QvSmartPtr<QvAbstractViewPE> pe = protocolOf(view.get());
      pe->setViewParameters(view.get(), QvGePoint3d(1, 1, 0), QvGeVector3d(0, 0, 1), c.up, 4, 2, false, c.offset);
      if (host == Host::viewport) {
        const QvSmartPtr<QvDbViewport> viewport(view.get());
        expectPoint(viewport->modelTarget(), c.target);
        EXPECT_NEAR(viewport->twistAngle(), c.twist, 1e-12);
      }
      else {
        const QvSmartPtr<QvDbAbstractViewTableRecord> record(view.get());
        expectPoint(record->viewTarget(), c.target);
        EXPECT_NEAR(record->twistAngle(), c.twist, 1e-12);
      }
      expectPoint(pe->lookAtPoint(view.get()), QvGePoint3d(1, 1, 0));
      expectVector(pe->upDirection(view.get()), c.up);
    }
  }
}

TEST_F(ViewProtocolTest, DegenerateRecordViews)
{
  const QvSmartPtr<QvRxObject> view = make(Host::viewRecord);
  const QvSmartPtr<QvAbstractViewPE> pe = protocolOf(view.get());
  const QvSmartPtr<QvDbViewTableRecord> record(view.get());
  // A stored zero direction reads as +Z.
  record->setViewDirectionVector(QvGeVector3d(0, 0, 0));
  expectVector(pe->eyeDirection(view.get()), QvGeVector3d(0, 0, 1));
  // An up vector along the direction has no twist: 0, and a centre offset still moves
  // the target across the frame.
  pe->setViewParameters(view.get(), QvGePoint3d(), QvGeVector3d(0, 0, 2), QvGeVector3d(0, 0, 1), 4, 2, false,
                        QvGeVector2d(1, 0));
  EXPECT_DOUBLE_EQ(record->twistAngle(), 0.0);
  expectPoint(record->viewTarget(), QvGePoint3d(-1, 0, 0));
  // A box without width zooms to a field without width.
  const QvGeExtents3d line(QvGePoint3d(0, -1, 0), QvGePoint3d(0, 3, 0));
  ASSERT_TRUE(pe->zoomToExtents(view.get(), &line));
  EXPECT_DOUBLE_EQ(pe->fieldWidthOf(view.get()), 0.0);
  EXPECT_DOUBLE_EQ(pe->fieldHeightOf(view.get()), 4.0 * 1.02);
}

TEST_F(ViewProtocolTest, ViewportFieldFollowsItsSheetProportions)
{
  const QvSmartPtr<QvDbViewport> viewport = addViewport(20, 10);
  const QvSmartPtr<QvAbstractViewPE> pe = protocolOf(viewport.get());
  // A field too wide for the sheet raises the height; one that fits keeps it.
  pe->setViewParameters(viewport.get(), QvGePoint3d(), QvGeVector3d(0, 0, 1), QvGeVector3d(0, 1, 0), 40, 10, true,
                        QvGeVector2d(0, 0));
  EXPECT_DOUBLE_EQ(viewport->modelViewHeight(), 20.0);
  EXPECT_DOUBLE_EQ(pe->fieldWidthOf(viewport.get()), 40.0);
  EXPECT_TRUE(viewport->hasPerspective());
  pe->setViewParameters(viewport.get(), QvGePoint3d(), QvGeVector3d(0, 0, 1), QvGeVector3d(0, 1, 0), 10, 10, false,
                        QvGeVector2d(0, 0));
  EXPECT_DOUBLE_EQ(viewport->modelViewHeight(), 10.0);
  EXPECT_FALSE(viewport->hasPerspective());
  // A viewport without height on the sheet reports its view height as its width.
  viewport->setPaperHeight(0.0);
  EXPECT_DOUBLE_EQ(pe->fieldWidthOf(viewport.get()), 10.0);

  // Directions up to 1e-10 long read as +Z.
  viewport->setViewingDirection(QvGeVector3d(1e-11, 0, 0));
  expectVector(pe->eyeDirection(viewport.get()), QvGeVector3d(0, 0, 1));
  viewport->setViewingDirection(QvGeVector3d(0, 1e-9, 0));
  expectVector(pe->eyeDirection(viewport.get()), QvGeVector3d(0, 1e-9, 0), 0.0);
}

// Each viewport setting of the protocol is one status bit of the entity.
TEST_F(ViewProtocolTest, ViewportSettingsAreStatusBits)
{
  using Getter = bool (QvDbAbstractViewportData::*)(const QvRxObject*) const;
  using Setter = void (QvDbAbstractViewportData::*)(QvRxObject*, bool) const;
  struct Case
  {
    const char* name;
    Getter get;
    Setter set;
    std::uint32_t bit;
    // The protocol's sense is the bit's opposite.
    bool inverted;
  };
  const Case cases[] = {
      {"front clip", &QvDbAbstractViewportData::frontClipEnabled, &QvDbAbstractViewportData::setFrontClipEnabled,
       kViewportFrontClip, false},
      {"back clip", &QvDbAbstractViewportData::backClipEnabled, &QvDbAbstractViewportData::setBackClipEnabled,
       kViewportBackClip, false},
      {"clip at eye", &QvDbAbstractViewportData::frontClipAtEyeOn, &QvDbAbstractViewportData::setFrontClipAtEyeOn,
       kViewportFrontClipOffEye, true},
      {"UCS follow", &QvDbAbstractViewportData::ucsFollowOn, &QvDbAbstractViewportData::setUcsFollowOn,
       kViewportUcsFollow, false},
      {"UCS icon", &QvDbAbstractViewportData::ucsIconShown, &QvDbAbstractViewportData::setUcsIconShown,
       kViewportUcsIconVisible, false},
      {"icon at origin", &QvDbAbstractViewportData::ucsIconAtOriginOn,
       &QvDbAbstractViewportData::setUcsIconAtOriginOn, kViewportUcsIconAtOrigin, false},
      {"snap", &QvDbAbstractViewportData::snapOn, &QvDbAbstractViewportData::setSnapOn, kViewportSnap, false},
      {"grid", &QvDbAbstractViewportData::gridOn, &QvDbAbstractViewportData::setGridOn, kViewportGrid, false},
      {"isometric snap", &QvDbAbstractViewportData::isometricSnapOn, &QvDbAbstractViewportData::setIsometricSnapOn,
       kViewportIsometricSnap, false},
  };
  const QvSmartPtr<QvDbViewport> viewport = addViewport(20, 10);
  const QvSmartPtr<QvDbAbstractViewportData> pe = viewHostAs<QvDbAbstractViewportData>(viewport.get());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool on : {true, false}) {
      ((*pe).*c.set)(viewport.get(), on);
      EXPECT_EQ(((*pe).*c.get)(viewport.get()), on);
      EXPECT_EQ((viewport->statusFlags() & c.bit) != 0, on != c.inverted);
    }
  }
  // The other settings copy from a VPORT record; the tag needs the viewport readable only.
  const QvSmartPtr<QvRxObject> vport = make(Host::vportRecord);
  const QvSmartPtr<QvDbAbstractViewportData> vportPe = viewHostAs<QvDbAbstractViewportData>(vport.get());
  vportPe->setCircleZoomPercentOf(vport.get(), 500);
  vportPe->setSnapSpacingOf(vport.get(), QvGeVector2d(2, 3));
  vportPe->setSnapBaseOf(vport.get(), QvGePoint2d(4, 5));
  vportPe->setSnapAngleOf(vport.get(), 0.25);
  vportPe->setIsoPlaneOf(vport.get(), 2);
  vportPe->setGridSpacingOf(vport.get(), QvGeVector2d(6, 7));
  vportPe->setGridOn(vport.get(), true);
  pe->copyViewportSettingsFrom(viewport.get(), vport.get());
  EXPECT_EQ(viewport->circleSides(), 500);
  EXPECT_EQ(viewport->snapSpacing().y, 3.0);
  EXPECT_EQ(viewport->snapBase().x, 4.0);
  EXPECT_EQ(viewport->snapAngle(), 0.25);
  EXPECT_EQ(viewport->snapIsoPair(), 2);
  EXPECT_EQ(viewport->gridSpacing().x, 6.0);
  EXPECT_TRUE(viewport->gridShown());
  EXPECT_EQ(errorCodeOf([&] { pe->setSnapSpacingOf(viewport.get(), QvGeVector2d(1e-14, 1)); }), eInvalidInput);
  const QvDbObjectId id = viewport->objectImpl()->objectId();
  viewport->close();
  const QvSmartPtr<QvDbObject> readable = id.openObjectOrThrow(kForRead);
  pe->setTransientTagOf(readable.get(), 7);
  EXPECT_EQ(pe->transientTagOf(readable.get()), 7u);
  EXPECT_EQ(errorCodeOf([&] { pe->setGridOn(readable.get(), true); }), eNotOpenForWrite);
}

// A viewport whose UCS is not saved with it shows the drawing's: the paper-space one
// for its layout's overall viewport, the model-space one for any other.
TEST_F(ViewProtocolTest, ViewportShowsTheDrawingsUcsUnlessItKeepsOne)
{
  QvDbHeaderVariables& header = data()->header();
  header.UCSORG = QvGePoint3d(7, 8, 9);
  header.ELEVATION = 2.5;
  header.PUCSORG = QvGePoint3d(1, 2, 3);
  header.PELEVATION = 4.5;
  QvDbObjectId overallId;
  {
    const QvSmartPtr<QvDbViewport> overall = addViewport(20, 10);
    overallId = overall->objectImpl()->objectId();
  }
  const QvSmartPtr<QvDbViewport> floating = addViewport(20, 10);
  const QvSmartPtr<QvDbObject> overall = overallId.openObjectOrThrow(kForWrite);
  ASSERT_TRUE(QvSmartPtr<QvDbViewport>(overall)->isOverallViewport());
  struct Case
  {
    QvRxObject* view;
    QvGePoint3d origin;
    double elevation;
  };
  for (const Case& c : {Case{overall.get(), {1, 2, 3}, 4.5}, Case{floating.get(), {7, 8, 9}, 2.5}}) {
    const QvSmartPtr<QvAbstractViewPE> pe = protocolOf(c.view);
    pe->setUcsByOrthographicKind(c.view, kTopView);
    pe->setUcsElevationOf(c.view, 1.0);
    viewHostAs<QvDbAbstractViewportData>(c.view)->setUcsSavedWithViewport(c.view, false);
    EXPECT_TRUE(pe->definesUcs(c.view));
    EXPECT_EQ(pe->orthographicUcsKind(c.view), 0);
    QvGePoint3d origin;
    QvGeVector3d xAxis;
    QvGeVector3d yAxis;
    pe->ucsAxesOf(c.view, origin, xAxis, yAxis);
    expectPoint(origin, c.origin);
    EXPECT_DOUBLE_EQ(pe->ucsElevationOf(c.view), c.elevation);
    viewHostAs<QvDbAbstractViewportData>(c.view)->setUcsSavedWithViewport(c.view, true);
    EXPECT_EQ(pe->orthographicUcsKind(c.view), kTopView);
    EXPECT_DOUBLE_EQ(pe->ucsElevationOf(c.view), 1.0);
  }
}

TEST_F(ViewProtocolTest, GraphicsViewCamera)
{
  const QvSmartPtr<QvRxObject> view = make(Host::graphicsView);
  const QvSmartPtr<QvAbstractViewPE> pe = protocolOf(view.get());
  // A direction far shorter than the look-at point's distance is lengthened to it.
  pe->setViewParameters(view.get(), QvGePoint3d(1e9, 0, 0), QvGeVector3d(0, 0, 1e-3), QvGeVector3d(0, 1, 0), 20, 10,
                        false, QvGeVector2d(0, 0));
  expectPoint(graphicsCameraPosition(view.get()), QvGePoint3d(1e9, 0, 1e9), 1e-3);
  // A field of no size keeps the view's field; so does a zero direction keep its own.
  pe->setViewParameters(view.get(), QvGePoint3d(), QvGeVector3d(0, 0, 0), QvGeVector3d(0, 1, 0), 0, 0, false,
                        QvGeVector2d(0, 0));
  EXPECT_DOUBLE_EQ(pe->fieldWidthOf(view.get()), 20.0);
  EXPECT_DOUBLE_EQ(pe->fieldHeightOf(view.get()), 10.0);
  expectVector(pe->eyeDirection(view.get()).unitCopy(), QvGeVector3d(0, 0, 1));
  // Render modes beyond the shading modes read as 0.
  setGraphicsRenderMode(view.get(), 9);
  EXPECT_EQ(pe->shadingMode(view.get()), 0);
  EXPECT_EQ(pe->centreOffset(view.get()).x, 0.0);
  // Zooming to a box centres the view on it.
  const QvGeExtents3d box(QvGePoint3d(2, 2, 0), QvGePoint3d(6, 4, 0));
  pe->setViewParameters(view.get(), QvGePoint3d(1, 1, 0), QvGeVector3d(0, 0, 1), QvGeVector3d(0, 1, 0), 20, 10,
                        false, QvGeVector2d(0, 0));
  ASSERT_TRUE(pe->zoomToExtents(view.get(), &box));
  expectPoint(pe->lookAtPoint(view.get()), QvGePoint3d(5, 4, 0));
  EXPECT_NEAR(pe->fieldWidthOf(view.get()), 4 * 1.02, 1e-12);
}

TEST_F(ViewProtocolTest, ObjectsOfAnotherClassAreRefused)
{
  const QvSmartPtr<QvRxObject> graphics = make(Host::graphicsView);
  const QvSmartPtr<QvRxObject> named = make(Host::viewRecord);
  const QvSmartPtr<QvRxObject> vport = make(Host::vportRecord);
  const QvSmartPtr<QvAbstractViewPE> graphicsPe = protocolOf(graphics.get());
  const QvSmartPtr<QvAbstractViewPE> namedPe = protocolOf(named.get());
  const QvSmartPtr<QvAbstractViewPE> vportPe = protocolOf(vport.get());
  EXPECT_EQ(errorCodeOf([&] { graphicsPe->lookAtPoint(vport.get()); }), eNotThatKindOfClass);
  EXPECT_EQ(errorCodeOf([&] { vportPe->lookAtPoint(graphics.get()); }), eNotThatKindOfClass);
  EXPECT_EQ(errorCodeOf([&] { vportPe->viewportMinCorner(named.get()); }), eNotThatKindOfClass);
  EXPECT_EQ(errorCodeOf([&] { namedPe->definesUcs(vport.get()); }), eNotThatKindOfClass);
  const QvSmartPtr<QvRxObject> viewport = make(Host::viewport);
  const QvSmartPtr<QvAbstractViewPE> viewportPe = protocolOf(viewport.get());
  EXPECT_EQ(errorCodeOf([&] { viewportPe->viewportMinCorner(vport.get()); }), eNotThatKindOfClass);
  EXPECT_EQ(errorCodeOf([&] { vportPe->lookAtPoint(viewport.get()); }), eNotThatKindOfClass);
  EXPECT_EQ(viewHostAs<QvDbAbstractViewportData>(viewport.get()).get(), viewportPe.get());
  // The shared view block serves either record.
  EXPECT_NO_THROW(namedPe->lookAtPoint(vport.get()));
  // A graphics view carries the view protocol only; records carry both.
  EXPECT_EQ(errorCodeOf([&] { viewHostAs<QvDbAbstractViewportData>(graphics.get()); }), eNotThatKindOfClass);
  EXPECT_EQ(viewHostAs<QvDbAbstractViewportData>(vport.get()).get(), vportPe.get());
  EXPECT_EQ(errorCodeOf([&] { vportPe->copyViewFrom(vport.get(), m_host.get()); }), eNotThatKindOfClass);
}

TEST_F(ViewProtocolTest, ViewportSettingsOfRecords)
{
  const QvSmartPtr<QvRxObject> named = make(Host::viewRecord);
  const QvSmartPtr<QvRxObject> vport = make(Host::vportRecord);
  const QvSmartPtr<QvDbAbstractViewportData> namedPe = viewHostAs<QvDbAbstractViewportData>(named.get());
  const QvSmartPtr<QvDbAbstractViewportData> pe = viewHostAs<QvDbAbstractViewportData>(vport.get());
  pe->setGridOn(vport.get(), true);
  pe->setSnapOn(vport.get(), true);
  pe->setIsometricSnapOn(vport.get(), true);
  pe->setSnapSpacingOf(vport.get(), QvGeVector2d(2, 3));
  pe->setSnapBaseOf(vport.get(), QvGePoint2d(1, 2));
  pe->setSnapAngleOf(vport.get(), 0.5);
  pe->setIsoPlaneOf(vport.get(), 2);
  pe->setGridSpacingOf(vport.get(), QvGeVector2d(5, 6));
  pe->setCircleZoomPercentOf(vport.get(), 1000);
  pe->setUcsIconShown(vport.get(), false);
  pe->setUcsIconAtOriginOn(vport.get(), false);
  pe->setUcsFollowOn(vport.get(), true);
  EXPECT_TRUE(pe->gridOn(vport.get()));
  EXPECT_TRUE(pe->isometricSnapOn(vport.get()));
  EXPECT_EQ(pe->snapSpacingOf(vport.get()).y, 3.0);
  EXPECT_EQ(pe->snapBaseOf(vport.get()).y, 2.0);
  EXPECT_EQ(pe->snapAngleOf(vport.get()), 0.5);
  EXPECT_EQ(pe->isoPlaneOf(vport.get()), 2);
  EXPECT_EQ(pe->gridSpacingOf(vport.get()).x, 5.0);
  EXPECT_EQ(pe->circleZoomPercentOf(vport.get()), 1000);
  EXPECT_FALSE(pe->ucsIconShown(vport.get()));
  EXPECT_TRUE(pe->ucsFollowOn(vport.get()));

  // A VIEW record has fixed settings and ignores the setters ...
  namedPe->copyViewportSettingsFrom(named.get(), vport.get());
  EXPECT_FALSE(namedPe->gridOn(named.get()));
  EXPECT_EQ(namedPe->circleZoomPercentOf(named.get()), 100);
  EXPECT_EQ(namedPe->transientTagOf(named.get()), 0u);
  // ... which it hands on when copied from.
  pe->copyViewportSettingsFrom(vport.get(), named.get());
  EXPECT_FALSE(pe->gridOn(vport.get()));
  EXPECT_FALSE(pe->snapOn(vport.get()));
  EXPECT_FALSE(pe->isometricSnapOn(vport.get()));
  EXPECT_EQ(pe->snapSpacingOf(vport.get()).x, 1.0);
  EXPECT_EQ(pe->snapSpacingOf(vport.get()).y, 1.0);
  EXPECT_EQ(pe->gridSpacingOf(vport.get()).x, 0.0);
  EXPECT_EQ(pe->circleZoomPercentOf(vport.get()), 100);
  EXPECT_TRUE(pe->ucsIconShown(vport.get()));
  EXPECT_TRUE(pe->ucsIconAtOriginOn(vport.get()));
  EXPECT_FALSE(pe->ucsFollowOn(vport.get()));

  // A VIEW record only gives up its UCS through the flag.
  namedPe->setUcsSavedWithViewport(named.get(), true);
  EXPECT_FALSE(namedPe->ucsSavedWithViewport(named.get()));
  namedPe->setUcsByAxes(named.get(), QvGePoint3d(), QvGeVector3d(1, 0, 0), QvGeVector3d(0, 1, 0));
  EXPECT_TRUE(namedPe->ucsSavedWithViewport(named.get()));
  namedPe->setUcsSavedWithViewport(named.get(), false);
  EXPECT_FALSE(namedPe->definesUcs(named.get()));

  // The record's own checks pass through.
  EXPECT_EQ(errorCodeOf([&] { pe->setSnapSpacingOf(vport.get(), QvGeVector2d(1, 1e-14)); }), eInvalidInput);
  EXPECT_EQ(errorCodeOf([&] {
              pe->setViewportCorners(vport.get(), QvGePoint2d(0.5, 0.5), QvGePoint2d(1.5, 1));
            }),
            eInvalidInput);
  expectPoint2d(pe->viewportMinCorner(vport.get()), QvGePoint2d(0.5, 0.5));
}

TEST_F(ViewProtocolTest, TransientTagNeedsTheRecordReadableOnly)
{
  const QvDbObjectId id = QvSmartPtr<QvDbObject>(make(Host::vportRecord).get())->objectImpl()->objectId();
  const QvSmartPtr<QvDbObject> record = id.openObjectOrThrow(kForRead);
  const QvSmartPtr<QvDbAbstractViewportData> pe = viewHostAs<QvDbAbstractViewportData>(record.get());
  pe->setTransientTagOf(record.get(), 42);
  EXPECT_EQ(pe->transientTagOf(record.get()), 42u);
  EXPECT_EQ(errorCodeOf([&] { pe->setGridOn(record.get(), true); }), eNotOpenForWrite);
}

TEST_F(ViewProtocolTest, ExtentsOfRecords)
{
  // A VIEW record has none to give.
  const QvSmartPtr<QvRxObject> named = make(Host::viewRecord);
  QvGeExtents3d untouched(QvGePoint3d(1, 1, 1), QvGePoint3d(2, 2, 2));
  EXPECT_FALSE(protocolOf(named.get())->computeViewExtents(named.get(), untouched));
  expectPoint(untouched.minPoint(), QvGePoint3d(1, 1, 1));

  // A VPORT record of an empty drawing gives its limits.
  const QvSmartPtr<QvRxObject> vport = make(Host::vportRecord);
  QvGeExtents3d box;
  ASSERT_TRUE(protocolOf(vport.get())->computeViewExtents(vport.get(), box));
  const QvGePoint2d& low = data()->header().LIMMIN;
  const QvGePoint2d& high = data()->header().LIMMAX;
  expectPoint(box.minPoint(), QvGePoint3d(low.x, low.y, 0));
  expectPoint(box.maxPoint(), QvGePoint3d(high.x, high.y, 0));

  // So does a floating viewport.
  const QvSmartPtr<QvRxObject> viewport = make(Host::viewport);
  QvGeExtents3d viewportBox;
  ASSERT_TRUE(protocolOf(viewport.get())->computeViewExtents(viewport.get(), viewportBox));
  expectPoint(viewportBox.minPoint(), QvGePoint3d(low.x, low.y, 0));
  expectPoint(viewportBox.maxPoint(), QvGePoint3d(high.x, high.y, 0));

  // A record or viewport of no database has no drawing to measure, nor a base UCS.
  const QvSmartPtr<QvDbViewportTableRecord> loose = QvDbViewportTableRecord::makeObject();
  EXPECT_EQ(errorCodeOf([&] { protocolOf(loose.get())->computeViewExtents(loose.get(), box); }), eNoDatabase);
  const QvSmartPtr<QvDbViewport> looseViewport = QvDbViewport::makeObject();
  const QvSmartPtr<QvAbstractViewPE> viewportPe = protocolOf(looseViewport.get());
  EXPECT_EQ(errorCodeOf([&] { viewportPe->computeViewExtents(looseViewport.get(), box); }), eNoDatabase);
  EXPECT_EQ(errorCodeOf([&] { viewportPe->setUcsByOrthographicKind(looseViewport.get(), kTopView); }), eNoDatabase);
}

TEST_F(ViewProtocolTest, ActiveViewportOfASampleMeasuresItsModelSpace)
{
  for (const char* name : {"example_2000.dwg", "sample_2000.dxf"}) {
    SCOPED_TRACE(name);
    const QvSmartPtr<QvDbDatabase> drawing =
        m_host->readFile(QvString::fromUtf8(sampleFile(name).string()), kShareDenyWrite, false, QvString());
    QvGeExtents3d expected;
    {
      const QvSmartPtr<QvDbBlockTableRecord> modelSpace(drawing->modelSpaceRecordId().openObjectOrThrow(kForRead));
      QvStaticRxObject<QvGiContextForDbDatabase> measuring;
      measuring.bindDatabase(drawing.get());
      QvStaticRxObject<QvGiExtCalc> calculator;
      calculator.setDrawContext(&measuring);
      calculator.drawNested(modelSpace.get());
      ASSERT_TRUE(calculator.extentsOut(expected));
      calculator.setDrawContext(nullptr);
    }
    const QvSmartPtr<QvDbSymbolTable> table(drawing->databaseImpl()->viewportTableId.openObjectOrThrow(kForRead));
    const QvSmartPtr<QvDbObject> active = table->getAt(u"*Active").openObjectOrThrow(kForWrite);
    const QvSmartPtr<QvAbstractViewPE> pe = protocolOf(active.get());
    // The samples' active viewports look straight down, untwisted: eye coordinates are
    // world ones less the look-at point.
    expectVector(pe->upDirection(active.get()), QvGeVector3d(0, 1, 0));
    const QvGePoint3d lookAt = pe->lookAtPoint(active.get());
    QvGeExtents3d box;
    ASSERT_TRUE(pe->computeViewExtents(active.get(), box));
    expectPoint(box.minPoint(), expected.minPoint() - (lookAt - QvGePoint3d::originPoint), 1e-6);
    expectPoint(box.maxPoint(), expected.maxPoint() - (lookAt - QvGePoint3d::originPoint), 1e-6);

    ASSERT_TRUE(pe->zoomToExtents(active.get(), nullptr));
    const QvGePoint3d centre((expected.minPoint().x + expected.maxPoint().x) / 2,
                             (expected.minPoint().y + expected.maxPoint().y) / 2, lookAt.z);
    expectPoint(pe->lookAtPoint(active.get()), centre, 1e-6);
    EXPECT_NEAR(pe->fieldHeightOf(active.get()), (expected.maxPoint().y - expected.minPoint().y) * 1.02, 1e-6);
  }
}

} // namespace

namespace {

// What a viewport of a sheet size stores for a requested field, and the field width it
// then reports: a requested width too wide for the sheet raises the height; sizes of
// zero leave the height as asked and divide by nothing.
TEST(ViewportProportionsTest, HeightsAndWidthsForTheSheet)
{
  struct Case
  {
    double fieldWidth;
    double fieldHeight;
    double sheetWidth;
    double sheetHeight;
    double height;
    double width;
  };
  const Case cases[] = {
      {40, 10, 20, 10, 20, 40},
      {10, 10, 20, 10, 10, 20},
      {10, 0, 20, 10, 0, 0},
      {10, 5, 0, 10, 5, 0},
      {10, 5, 20, 0, 5, 5},
      {10, 5, 0, 0, 5, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fieldWidth << "x" << c.fieldHeight << " on " << c.sheetWidth << "x"
                                    << c.sheetHeight);
    const double height = viewportHeightForField(c.fieldWidth, c.fieldHeight, c.sheetWidth, c.sheetHeight);
    EXPECT_DOUBLE_EQ(height, c.height);
    EXPECT_DOUBLE_EQ(viewportFieldWidth(height, c.sheetWidth, c.sheetHeight), c.width);
  }
}

} // namespace
