#include "database/core/QvDbAuditInfo.h"
#include "database/core/QvDbXrecord.h"
#include "database/core/QvResBuf.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/graphics/QvGiContextForDbDatabase.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbLayerTableRecord.h"
#include "database/tables/QvDbUCSTable.h"
#include "entities/QvDbLine.h"
#include "entities/QvDbViewport.h"
#include "EntityTestSupport.h"
#include "geometry/QvGeExtents3d.h"
#include "geometry/QvGeMatrix4x4.h"
#include "graphics/gi/QvGiBaseVectorizer.h"
#include "graphics/gi/RecordingGeometry.h"
#include "views/QvDbLayout.h"

#include <algorithm>
#include <string>
#include <vector>

// The viewport entity: its defaults and accessors, drawing, extents and transformation,
// following its clip boundary, the audit, and its fields through every filer and the
// round trip of older releases.

namespace {

bool sameVector(const QvGeVector2d& a, const QvGeVector2d& b)
{
  return a.x == b.x && a.y == b.y;
}

class Audit : public QvDbAuditInfo
{
public:
  explicit Audit(bool repair) { setRepairsErrors(repair); }
  void printError(const QvDbObject*, const QvString& value, const QvString& validation, const QvString& fix) override
  {
    lines.push_back(value.toUtf8() + " / " + validation.toUtf8() + " / " + fix.toUtf8());
  }
  std::vector<std::string> lines;
};

class QvDbViewportTest : public EntityTest
{
protected:
  QvDbObjectId addToPaperSpace(QvDbEntity* entity)
  {
    const QvSmartPtr<QvDbBlockTableRecord> paper(m_database->paperSpaceRecordId().openObjectOrThrow(kForWrite));
    return paper->appendEntity(entity);
  }
  QvDbObjectId addLayer(const char16_t* name)
  {
    QvSmartPtr<QvDbLayerTableRecord> layer = QvDbLayerTableRecord::makeObject();
    layer->setName(name);
    const QvSmartPtr<QvDbSymbolTable> table(m_database->databaseImpl()->layerTableId.openObjectOrThrow(kForWrite));
    return table->add(layer.get());
  }
  static QvSmartPtr<QvDbViewport> viewportAt(const QvGePoint3d& center, double width, double height)
  {
    QvSmartPtr<QvDbViewport> viewport = QvDbViewport::makeObject();
    viewport->setPaperCenter(center);
    viewport->setPaperWidth(width);
    viewport->setPaperHeight(height);
    return viewport;
  }
  // A viewport with a value other than its default in every field a file keeps.
  QvSmartPtr<QvDbViewport> filledViewport()
  {
    QvSmartPtr<QvDbViewport> viewport = viewportAt(QvGePoint3d(10.0, 20.0, 0.0), 30.0, 40.0);
    addToPaperSpace(viewport.get());
    QvDbViewportImpl* d = viewport->viewportImpl();
    d->viewCenter = QvGePoint2d(1.5, 2.5);
    d->viewDirection = QvGeVector3d(0.0, -1.0, 1.0);
    d->viewTarget = QvGePoint3d(3.0, 4.0, 5.0);
    d->viewHeight = 12.0;
    d->lensLength = 35.0;
    d->frontClip = 1.25;
    d->backClip = -2.5;
    d->twistAngle = 0.5;
    d->renderMode = 3;
    d->snapBase = QvGePoint2d(0.25, 0.75);
    d->snapSpacing = QvGeVector2d(2.0, 3.0);
    d->gridSpacing = QvGeVector2d(4.0, 5.0);
    d->snapAngle = 0.25;
    d->circleSides = 250;
    d->frozenLayers.append(addLayer(u"Frozen1"));
    d->frozenLayers.append(addLayer(u"Frozen2"));
    d->status = 0x88060 | kViewportPerspective | kViewportGrid | kViewportHiddenPlot | 0x1000;
    d->plotStyleSheet = u"monochrome.ctb";
    d->ucsSavedWithViewport = 0;
    d->ucsIconFlag = 1;
    d->ucsOrigin = QvGePoint3d(1.0, 2.0, 3.0);
    d->ucsXAxis = QvGeVector3d(0.0, 1.0, 0.0);
    d->ucsYAxis = QvGeVector3d(-1.0, 0.0, 0.0);
    d->ucsElevation = 7.0;
    d->orthographicType = 2;
    d->shadePlotMode = 2;
    d->gridMajor = 8;
    d->defaultLightingOn = false;
    d->defaultLightingType = 2;
    d->brightness = 0.5;
    d->contrast = 0.25;
    d->ambientColor.setColorIndex(5);
    d->snapIsoPair = 2;
    return viewport;
  }
  // The fields of each part, compared part by part so that a failure names its part.
  static void expectSheetEqual(const QvDbViewport* a, const QvDbViewport* b)
  {
    EXPECT_TRUE(a->paperCenter().coincides(b->paperCenter()));
    EXPECT_EQ(a->paperWidth(), b->paperWidth());
    EXPECT_EQ(a->paperHeight(), b->paperHeight());
  }
  static void expectViewEqual(const QvDbViewport* a, const QvDbViewport* b, bool withRenderMode = true)
  {
    const QvDbViewportImpl* x = a->viewportImpl();
    const QvDbViewportImpl* y = b->viewportImpl();
    EXPECT_TRUE(x->viewCenter.coincides(y->viewCenter));
    EXPECT_TRUE((x->viewDirection - y->viewDirection).isZeroLength());
    EXPECT_TRUE(x->viewTarget.coincides(y->viewTarget));
    EXPECT_DOUBLE_EQ(x->viewHeight, y->viewHeight);
    EXPECT_DOUBLE_EQ(x->lensLength, y->lensLength);
    EXPECT_DOUBLE_EQ(x->frontClip, y->frontClip);
    EXPECT_DOUBLE_EQ(x->backClip, y->backClip);
    EXPECT_DOUBLE_EQ(x->twistAngle, y->twistAngle);
    EXPECT_TRUE(x->snapBase.coincides(y->snapBase));
    EXPECT_TRUE(sameVector(x->snapSpacing, y->snapSpacing));
    EXPECT_TRUE(sameVector(x->gridSpacing, y->gridSpacing));
    EXPECT_DOUBLE_EQ(x->snapAngle, y->snapAngle);
    EXPECT_EQ(x->circleSides, y->circleSides);
    EXPECT_EQ(x->frozenLayers, y->frozenLayers);
    if (withRenderMode)
      EXPECT_EQ(x->renderMode, y->renderMode);
  }
  static void expectSettingsEqual(const QvDbViewport* a, const QvDbViewport* b, int version)
  {
    const QvDbViewportImpl* x = a->viewportImpl();
    const QvDbViewportImpl* y = b->viewportImpl();
    EXPECT_EQ(x->status, y->status);
    EXPECT_EQ(x->plotStyleSheet, y->plotStyleSheet);
    EXPECT_EQ(x->ucsSavedWithViewport, y->ucsSavedWithViewport);
    EXPECT_EQ(x->ucsIconFlag, y->ucsIconFlag);
    EXPECT_TRUE(x->ucsOrigin.coincides(y->ucsOrigin));
    EXPECT_TRUE((x->ucsXAxis - y->ucsXAxis).isZeroLength());
    EXPECT_TRUE((x->ucsYAxis - y->ucsYAxis).isZeroLength());
    EXPECT_EQ(x->ucsElevation, y->ucsElevation);
    EXPECT_EQ(x->orthographicType, y->orthographicType);
    if (version > kDwgR2000)
      EXPECT_EQ(x->shadePlotMode, y->shadePlotMode);
    if (version > kDwgR2004) {
      EXPECT_EQ(x->gridMajor, y->gridMajor);
      EXPECT_EQ(x->defaultLightingOn, y->defaultLightingOn);
      EXPECT_EQ(x->defaultLightingType, y->defaultLightingType);
      EXPECT_EQ(x->brightness, y->brightness);
      EXPECT_EQ(x->contrast, y->contrast);
      EXPECT_EQ(x->ambientColor.colorIndex(), y->ambientColor.colorIndex());
    }
  }
};

TEST_F(QvDbViewportTest, NewViewportHasItsDefaults)
{
  QvSmartPtr<QvDbViewport> viewport = QvDbViewport::makeObject();
  EXPECT_EQ(viewport->statusFlags(), 0x88060u);
  EXPECT_TRUE(sameVector(viewport->snapSpacing(), QvGeVector2d(0.5, 0.5)));
  EXPECT_TRUE(sameVector(viewport->gridSpacing(), QvGeVector2d(0.0, 0.0)));
  EXPECT_EQ(viewport->circleSides(), 100);
  EXPECT_EQ(viewport->lensLength(), 50.0);
  EXPECT_EQ(viewport->modelViewHeight(), 1.0);
  EXPECT_TRUE((viewport->viewingDirection() - QvGeVector3d(0.0, 0.0, 1.0)).isZeroLength());
  EXPECT_TRUE(viewport->ucsSavedWithViewport());
  EXPECT_EQ(viewport->storedStatusNumber(), -1);
  EXPECT_EQ(viewport->storedListNumber(), -1);
  EXPECT_EQ(viewport->paperWidth(), 0.0);
  EXPECT_EQ(viewport->renderMode(), 0);
  EXPECT_TRUE(viewport->isSwitchedOn());
  EXPECT_TRUE(viewport->showsUcsIcon());
  EXPECT_TRUE(viewport->ucsIconAtOrigin());
  EXPECT_TRUE(viewport->frontClipAtEye());
  EXPECT_FALSE(viewport->isOverallViewport());
  EXPECT_EQ(viewport->statusNumber(), 0);

  // The sheet size and spacings follow MEASUREMENT.
  viewport->setDefaultsFromDatabase(m_database.get());
  EXPECT_EQ(viewport->paperWidth(), 9.6);
  EXPECT_EQ(viewport->paperHeight(), 8.04);
  EXPECT_TRUE(sameVector(viewport->gridSpacing(), QvGeVector2d(0.5, 0.5)));
  m_database->updateMEASUREMENT(1);
  viewport->setDefaultsFromDatabase(m_database.get());
  EXPECT_EQ(viewport->paperWidth(), 243.84);
  EXPECT_EQ(viewport->paperHeight(), 204.216);
  EXPECT_TRUE(sameVector(viewport->snapSpacing(), QvGeVector2d(10.0, 10.0)));
  EXPECT_TRUE(sameVector(viewport->gridSpacing(), QvGeVector2d(10.0, 10.0)));
  EXPECT_THROW(QvDbViewport::makeObject()->setDefaultsFromDatabase(), QvError);
}

TEST_F(QvDbViewportTest, EachStatusOperationChangesItsOwnBit)
{
  using Get = bool (QvDbViewport::*)() const;
  using Set = void (QvDbViewport::*)();
  const struct
  {
    std::uint32_t bit;
    Get get;
    Set setBit;
    Set clearBit;
    bool getWhenSet;
  } cases[] = {
      {0x1, &QvDbViewport::hasPerspective, &QvDbViewport::enablePerspective, &QvDbViewport::disablePerspective, true},
      {0x2, &QvDbViewport::hasFrontClipping, &QvDbViewport::enableFrontClipping, &QvDbViewport::disableFrontClipping, true},
      {0x4, &QvDbViewport::hasBackClipping, &QvDbViewport::enableBackClipping, &QvDbViewport::disableBackClipping, true},
      {0x8, &QvDbViewport::followsUcs, &QvDbViewport::enableUcsFollow, &QvDbViewport::disableUcsFollow, true},
      {0x10, &QvDbViewport::frontClipAtEye, &QvDbViewport::putFrontClipOffEye, &QvDbViewport::putFrontClipAtEye, false},
      {0x20, &QvDbViewport::showsUcsIcon, &QvDbViewport::showUcsIcon, &QvDbViewport::hideUcsIcon, true},
      {0x40, &QvDbViewport::ucsIconAtOrigin, &QvDbViewport::putUcsIconAtOrigin, &QvDbViewport::putUcsIconAtCorner, true},
      {0x80, &QvDbViewport::hasFastZoom, &QvDbViewport::enableFastZoom, &QvDbViewport::disableFastZoom, true},
      {0x100, &QvDbViewport::snapActive, &QvDbViewport::activateSnap, &QvDbViewport::deactivateSnap, true},
      {0x200, &QvDbViewport::gridShown, &QvDbViewport::showGrid, &QvDbViewport::hideGrid, true},
      {0x400, &QvDbViewport::isometricSnap, &QvDbViewport::enableIsometricSnap, &QvDbViewport::disableIsometricSnap, true},
      {0x800, &QvDbViewport::hiddenPlot, &QvDbViewport::enableHiddenPlot, &QvDbViewport::disableHiddenPlot, true},
      {0x20000, &QvDbViewport::isSwitchedOn, &QvDbViewport::switchOff, &QvDbViewport::switchOn, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bit);
    QvSmartPtr<QvDbViewport> viewport = QvDbViewport::makeObject();
    const std::uint32_t others = viewport->statusFlags() & ~c.bit;
    (viewport.get()->*c.setBit)();
    EXPECT_EQ(viewport->statusFlags(), others | c.bit);
    EXPECT_EQ((viewport.get()->*c.get)(), c.getWhenSet);
    (viewport.get()->*c.clearBit)();
    EXPECT_EQ(viewport->statusFlags(), others);
    EXPECT_EQ((viewport.get()->*c.get)(), !c.getWhenSet);
  }
  QvSmartPtr<QvDbViewport> viewport = QvDbViewport::makeObject();
  viewport->enableNonRectClipping();
  EXPECT_TRUE(viewport->nonRectClipping());
}

TEST_F(QvDbViewportTest, SettersCheckTheirValuesAndAccess)
{
  QvSmartPtr<QvDbViewport> viewport = viewportAt(QvGePoint3d(5.0, 5.0, 0.0), 4.0, 3.0);
  viewport->switchOff();
  viewport->setRenderMode(7);
  EXPECT_EQ(viewport->renderMode(), 0);
  viewport->setRenderMode(6);
  EXPECT_EQ(viewport->renderMode(), 6);
  const QvGePoint3d origin(1.0, 2.0, 3.0);
  try {
    viewport->setUcsAxes(origin, QvGeVector3d(1.0, 0.0, 0.0), QvGeVector3d(2.0, 0.0, 0.0));
    ADD_FAILURE() << "parallel axes taken";
  }
  catch (const QvError& error) {
    EXPECT_EQ(error.resultCode(), eInvalidAxis);
  }
  QvGePoint3d storedOrigin;
  QvGeVector3d xAxis;
  QvGeVector3d yAxis;
  viewport->ucsAxes(storedOrigin, xAxis, yAxis);
  EXPECT_TRUE(storedOrigin.coincides(QvGePoint3d::originPoint));
  viewport->setUcsAxes(origin, QvGeVector3d(0.0, 2.0, 0.0), QvGeVector3d(0.0, 0.0, 3.0));
  viewport->ucsAxes(storedOrigin, xAxis, yAxis);
  EXPECT_TRUE(storedOrigin.coincides(origin));
  EXPECT_TRUE((xAxis - QvGeVector3d(0.0, 1.0, 0.0)).isZeroLength());
  EXPECT_TRUE((yAxis - QvGeVector3d(0.0, 0.0, 1.0)).isZeroLength());
  std::int32_t type = -1;
  EXPECT_FALSE(viewport->orthoUcsType(type, m_database.get()));
  EXPECT_EQ(type, 0);

  const QvDbObjectId id = addToPaperSpace(viewport.get());
  viewport = nullptr;
  viewport = QvSmartPtr<QvDbViewport>(id.openObjectOrThrow(kForRead));
  // Switching to the present state asks for no write access.
  EXPECT_NO_THROW(viewport->switchOff());
  try {
    viewport->switchOn();
    ADD_FAILURE() << "switched on while open for read";
  }
  catch (const QvError& error) {
    EXPECT_EQ(error.resultCode(), 38);
  }
  // A snap spacing below 1e-13 is refused before the write check.
  try {
    viewport->setSnapSpacing(QvGeVector2d(0.0, 1.0));
    ADD_FAILURE() << "zero spacing taken";
  }
  catch (const QvError& error) {
    EXPECT_EQ(error.resultCode(), eInvalidInput);
  }
  EXPECT_TRUE(sameVector(viewport->snapSpacing(), QvGeVector2d(0.5, 0.5)));
  // The transient tag needs read access only.
  viewport->setTransientTag(77);
  EXPECT_EQ(viewport->transientTag(), 77u);
}

TEST_F(QvDbViewportTest, FrozenLayersAreKeptOnceInOrder)
{
  const QvDbObjectId a = addLayer(u"A");
  const QvDbObjectId b = addLayer(u"B");
  const QvDbObjectId c = addLayer(u"C");
  QvSmartPtr<QvDbViewport> viewport = QvDbViewport::makeObject();
  QvArray<QvDbObjectId> layers;
  layers.append(a);
  layers.append(b);
  viewport->freezeLayers(layers);
  QvArray<QvDbObjectId> again;
  again.append(b);
  again.append(c);
  again.append(a);
  viewport->freezeLayers(again);
  QvArray<QvDbObjectId> listed;
  listed.append(c);
  viewport->frozenLayerList(listed);
  ASSERT_EQ(listed.length(), 4u);
  EXPECT_EQ(listed[0], c);
  EXPECT_EQ(listed[1], a);
  EXPECT_EQ(listed[2], b);
  EXPECT_EQ(listed[3], c);
  EXPECT_TRUE(viewport->isLayerFrozen(b));
  viewport->thawAllLayers();
  EXPECT_FALSE(viewport->isLayerFrozen(b));
}

TEST_F(QvDbViewportTest, ClipEntityIsWatchedAndFollowed)
{
  QvSmartPtr<QvDbLine> boundary = QvDbLine::makeObject();
  boundary->putStartPoint(QvGePoint3d(0.0, 0.0, 0.0));
  boundary->putEndPoint(QvGePoint3d(10.0, 10.0, 0.0));
  const QvDbObjectId boundaryId = addToPaperSpace(boundary.get());
  boundary = nullptr;
  QvSmartPtr<QvDbViewport> viewport = viewportAt(QvGePoint3d(5.0, 5.0, 0.0), 10.0, 10.0);
  const QvDbObjectId viewportId = addToPaperSpace(viewport.get());
  viewport->setModelViewHeight(20.0);
  viewport->setModelViewCenter(QvGePoint2d(100.0, 100.0));
  viewport->setClipEntityId(boundaryId);
  viewport->setClipEntityId(boundaryId);
  EXPECT_TRUE(viewport->nonRectClipping());
  viewport = nullptr;
  auto reactorCount = [&] {
    QvArray<QvDbObjectId> reactors;
    boundaryId.openObjectOrThrow(kForRead)->getPersistentReactors(reactors);
    return std::count(reactors.begin(), reactors.end(), viewportId);
  };
  EXPECT_EQ(reactorCount(), 1);

  // Stretched to twice its height, the boundary doubles the viewport's height and its
  // view height; the target moves with the centre at the model scale, the view centre
  // going to (0, 0): the same picture.
  {
    QvSmartPtr<QvDbLine> line(boundaryId.openObjectOrThrow(kForWrite));
    line->putEndPoint(QvGePoint3d(10.0, 20.0, 0.0));
  }
  viewport = QvSmartPtr<QvDbViewport>(viewportId.openObjectOrThrow(kForWrite));
  EXPECT_DOUBLE_EQ(viewport->paperHeight(), 20.0);
  EXPECT_DOUBLE_EQ(viewport->paperWidth(), 10.0);
  EXPECT_TRUE(viewport->paperCenter().coincides(QvGePoint3d(5.0, 10.0, 0.0)));
  EXPECT_DOUBLE_EQ(viewport->modelViewHeight(), 40.0);
  EXPECT_TRUE(viewport->modelTarget().coincides(QvGePoint3d(100.0, 110.0, 0.0)));
  EXPECT_TRUE(viewport->modelViewCenter().coincides(QvGePoint2d(0.0, 0.0)));

  // The null id clears the clipping and the watch.
  viewport->setClipEntityId(QvDbObjectId());
  EXPECT_FALSE(viewport->nonRectClipping());
  viewport = nullptr;
  EXPECT_EQ(reactorCount(), 0);
}

TEST_F(QvDbViewportTest, ErasingTheClipEntityErasesTheViewport)
{
  QvSmartPtr<QvDbLine> boundary = QvDbLine::makeObject();
  boundary->putEndPoint(QvGePoint3d(4.0, 4.0, 0.0));
  const QvDbObjectId boundaryId = addToPaperSpace(boundary.get());
  boundary = nullptr;
  QvSmartPtr<QvDbViewport> viewport = viewportAt(QvGePoint3d(2.0, 2.0, 0.0), 4.0, 4.0);
  const QvDbObjectId viewportId = addToPaperSpace(viewport.get());
  viewport->setClipEntityId(boundaryId);
  viewport = nullptr;
  boundaryId.openObjectOrThrow(kForWrite)->setErased(true);
  EXPECT_TRUE(viewportId.wasErased());
}

TEST_F(QvDbViewportTest, TransformScalesTheSheetRectangleOnly)
{
  QvSmartPtr<QvDbViewport> viewport = viewportAt(QvGePoint3d(1.0, 2.0, 5.0), 4.0, 3.0);
  viewport->setModelViewHeight(9.0);
  ASSERT_EQ(viewport->transformInPlace(QvGeMatrix4x4::scalingUniformOf(2.0, QvGePoint3d::originPoint)), eOk);
  EXPECT_TRUE(viewport->paperCenter().coincides(QvGePoint3d(2.0, 4.0, 10.0)));
  EXPECT_DOUBLE_EQ(viewport->paperWidth(), 8.0);
  EXPECT_DOUBLE_EQ(viewport->paperHeight(), 6.0);
  EXPECT_EQ(viewport->modelViewHeight(), 9.0);
  // A projection that flattens the rectangle changes nothing.
  EXPECT_EQ(viewport->transformInPlace(QvGeMatrix4x4::scalingOf(QvGeVector3d(1.0, 0.0, 1.0), QvGePoint3d::originPoint)),
            eInvalidInput);
  EXPECT_DOUBLE_EQ(viewport->paperHeight(), 6.0);

  // Extents keep the centre's Z; the border is drawn at Z 0, never filled.
  QvGeExtents3d extents;
  ASSERT_EQ(viewport->geometricExtents(extents), eOk);
  EXPECT_TRUE(extents.minPoint().coincides(QvGePoint3d(-2.0, 1.0, 10.0)));
  EXPECT_TRUE(extents.maxPoint().coincides(QvGePoint3d(6.0, 7.0, 10.0)));
  QvStaticRxObject<QvGiContextForDbDatabase> context;
  context.bindDatabase(m_database.get());
  QvStaticRxObject<QvGiBaseVectorizer> vectorizer;
  RecordingGeometry sink;
  vectorizer.setDrawContext(&context);
  vectorizer.outputPort().setTarget(sink);
  sink.setContext(&vectorizer);
  viewport->switchOff();
  vectorizer.drawNested(viewport.get());
  ASSERT_EQ(sink.kinds(), "polygon");
  const std::vector<QvGePoint3d> expected = {{-2.0, 1.0, 0.0}, {-2.0, 7.0, 0.0}, {6.0, 7.0, 0.0}, {6.0, 1.0, 0.0}};
  ASSERT_EQ(sink[0].points.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_TRUE(sink[0].points[i].coincides(expected[i])) << i;
  EXPECT_EQ(sink[0].traits->fillKind, kFillNever);
  EXPECT_EQ(sink[0].traits->linetypeId, m_database->continuousLinetypeId());
  // Clipped by an entity, the viewport draws no border.
  sink.clear();
  viewport->enableNonRectClipping();
  vectorizer.drawNested(viewport.get());
  EXPECT_EQ(sink.size(), 0u);
  vectorizer.setDrawContext(nullptr);
  context.bindDatabase(nullptr);
}

TEST_F(QvDbViewportTest, AuditReportsAndRepairs)
{
  for (const bool repair : {false, true}) {
    SCOPED_TRACE(repair);
    QvSmartPtr<QvDbViewport> viewport = viewportAt(QvGePoint3d::originPoint, 0.0, 2.0);
    addToPaperSpace(viewport.get());
    QvDbViewportImpl* d = viewport->viewportImpl();
    d->snapSpacing = QvGeVector2d(0.0, 4.0);
    d->ucsXAxis = QvGeVector3d(0.0, 0.0, 0.0);
    Audit audit(repair);
    d->audit(&audit);
    ASSERT_EQ(audit.lines.size(), 3u);
    EXPECT_EQ(audit.lines[0], "Width (0) / Not >0 / Set to 1");
    EXPECT_EQ(audit.lines[1], "Snap X increment 0 / Not >0 / Set to 0.5");
    EXPECT_EQ(audit.lines[2], "Viewport saved UCS / Invalid / ");
    EXPECT_EQ(audit.errorsFound(), 3);
    EXPECT_EQ(audit.errorsFixed(), repair ? 3 : 0);
    EXPECT_EQ(d->width, repair ? 1.0 : 0.0);
    EXPECT_EQ(d->snapSpacing.x, repair ? 4.0 : 0.0);
    EXPECT_EQ(d->ucsXAxis.isZeroLength(), !repair);
    if (repair)
      EXPECT_NEAR(d->ucsXAxis.dot(d->ucsYAxis), 0.0, 1e-12);
  }
}

TEST_F(QvDbViewportTest, EveryFieldSurvivesTheFilers)
{
  const QvSmartPtr<QvDbViewport> source = filledViewport();
  for (const int version : kDwgBranches) {
    SCOPED_TRACE(version);
    const QvSmartPtr<QvDbViewport> copy = throughDwg(source.get(), version);
    expectSheetEqual(source.get(), copy.get());
    if (version <= kDwgR14) {
      // The view travels in the round trip.
      EXPECT_EQ(copy->modelViewHeight(), 1.0);
      continue;
    }
    expectViewEqual(source.get(), copy.get());
    expectSettingsEqual(source.get(), copy.get(), version);
  }
  for (const DxfForm form : {DxfForm::text, DxfForm::binary}) {
    const QvSmartPtr<QvDbViewport> copy = throughDxf(source.get(), form);
    expectSheetEqual(source.get(), copy.get());
    expectViewEqual(source.get(), copy.get());
    expectSettingsEqual(source.get(), copy.get(), kDwgR2007);
    EXPECT_EQ(copy->storedListNumber(), source->listNumber());
  }
  const QvSmartPtr<QvDbViewport> r12 = throughDxf(source.get(), DxfForm::r12);
  expectSheetEqual(source.get(), r12.get());
  EXPECT_FALSE(r12->ucsSavedWithViewport());

  // A copy keeps every field, the isometric plane among them.
  QvSmartPtr<QvDbViewport> copy = QvDbViewport::makeObject();
  copy->copyContentsFrom(source.get());
  expectSheetEqual(source.get(), copy.get());
  expectViewEqual(source.get(), copy.get());
  expectSettingsEqual(source.get(), copy.get(), kDwgR2007);
  EXPECT_EQ(copy->snapIsoPair(), 2);
}

TEST_F(QvDbViewportTest, DxfInputTakesItsGroupsAsGiven)
{
  const QvDbObjectId layer = addLayer(u"Twice");
  char handle[32];
  std::snprintf(handle, sizeof handle, "%llX", static_cast<unsigned long long>(layer.handleOf().value()));
  const std::string text = std::string("0\nVIEWPORT\n5\n1F0\n100\nAcDbEntity\n8\n0\n100\nAcDbViewport\n") +
                           "10\n1\n20\n2\n30\n0\n40\n3\n41\n4\n68\n2\n69\n3\n281\n9\n331\n" + handle + "\n331\n" +
                           handle + "\n71\n5\n";
  const QvSmartPtr<QvDbViewport> viewport = fromDxfText<QvDbViewport>(text);
  ASSERT_EQ(lastResult(), eOk);
  EXPECT_EQ(viewport->renderMode(), 0);
  EXPECT_EQ(viewport->storedStatusNumber(), 2);
  EXPECT_EQ(viewport->storedListNumber(), 3);
  EXPECT_TRUE(viewport->ucsSavedWithViewport());
  QvArray<QvDbObjectId> frozen;
  viewport->frozenLayerList(frozen);
  ASSERT_EQ(frozen.length(), 2u);
  EXPECT_EQ(frozen[0], layer);
  EXPECT_EQ(frozen[1], layer);
}

TEST_F(QvDbViewportTest, DamagedDwgRecordsFailCleanly)
{
  const QvSmartPtr<QvDbViewport> source = filledViewport();
  for (const int version : {kDwgR2000, kDwgR2007})
    for (const std::uint64_t dropped : {8u, 64u, 400u, 900u})
      EXPECT_NE(readCutDwg(source.get(), version, dropped), eOk) << version << " " << dropped;
}

TEST_F(QvDbViewportTest, OlderReleasesKeepTheViewInTheRoundTrip)
{
  const QvSmartPtr<QvDbViewport> source = filledViewport();
  source->switchOff();
  source->setClipEntityId(addToPaperSpace(QvDbLine::makeObject().get()));
  QvDbViewportImpl* d = source->viewportImpl();
  d->ucsXAxis = QvGeVector3d(1.0, 0.0, 0.0);
  d->ucsYAxis = QvGeVector3d(0.0, 1.0, 0.0);
  // The values before the round trip, in a second viewport.
  QvSmartPtr<QvDbViewport> before = QvDbViewport::makeObject();
  before->copyContentsFrom(source.get());
  d->writeRoundTripData(source.get(), 0, kDwgR14);
  EXPECT_TRUE(d->hasXDataText(u"ACAD", u"MVIEW"));

  // What an R14 file keeps of the record: the sheet rectangle.
  const QvSmartPtr<QvDbViewport> blank = QvDbViewport::makeObject();
  QvDbViewportImpl* b = blank->viewportImpl();
  const QvGePoint3d savedOrigin = d->ucsOrigin;
  const double savedElevation = d->ucsElevation;
  const std::int32_t savedType = d->orthographicType;
  const QvDbObjectId savedClip = d->clipEntityId;
  const std::int16_t savedShadePlot = d->shadePlotMode;
  const std::uint32_t savedStatus = d->status;
  static_cast<QvViInfo&>(*d) = static_cast<const QvViInfo&>(*b);
  d->snapBase = b->snapBase;
  d->snapSpacing = b->snapSpacing;
  d->gridSpacing = b->gridSpacing;
  d->snapAngle = b->snapAngle;
  d->circleSides = b->circleSides;
  d->frozenLayers.setLength(0);
  d->clipEntityId = QvDbObjectId();
  d->status = b->status;
  d->shadePlotMode = 0;
  d->readRoundTripData(source.get(), 0, kDwgR14);

  expectViewEqual(before.get(), source.get());
  EXPECT_FALSE(d->hasXDataText(u"ACAD", u"MVIEW"));
  EXPECT_TRUE(d->ucsOrigin.coincides(savedOrigin));
  EXPECT_EQ(d->ucsElevation, savedElevation);
  EXPECT_EQ(d->orthographicType, savedType);
  EXPECT_EQ(d->clipEntityId, savedClip);
  EXPECT_EQ(d->shadePlotMode, savedShadePlot);
  // The view bits and the clipping come back, bits with no place in the round trip do
  // not, and a viewport written switched off (280 = 4) reads back switched on.
  EXPECT_EQ(d->status, savedStatus & ~std::uint32_t(kViewportOff | 0x1000));
  // Every section was taken: the xrecord and the extension dictionary are gone.
  EXPECT_TRUE(source->extensionDictionaryId().isNullId());
}

TEST_F(QvDbViewportTest, RoundTripSectionsReadAsWritten)
{
  QvSmartPtr<QvDbViewport> viewport = viewportAt(QvGePoint3d::originPoint, 1.0, 1.0);
  addToPaperSpace(viewport.get());
  QvDbViewportImpl* d = viewport->viewportImpl();
  auto roundTripItems = [&] {
    QvSmartPtr<QvDbXrecord> xrecord = viewport->extensionXrecord(u"ACAD_XREC_ROUNDTRIP", 1);
    std::string codes;
    for (QvSmartPtr<QvResBuf> item = xrecord->dataChain(); item; item = item->next())
      codes += std::to_string(item->restype()) + (item->restype() == 102 ? " " + item->getString().toUtf8() : "") + ",";
    return codes;
  };
  auto setRoundTrip = [&](std::initializer_list<QvSmartPtr<QvResBuf>> items) {
    QvSmartPtr<QvResBuf> head;
    QvResBuf* last = nullptr;
    for (const QvSmartPtr<QvResBuf>& item : items) {
      if (last)
        last->setNext(item.get());
      else
        head = item;
      last = item.get();
    }
    viewport->extensionXrecord(u"ACAD_XREC_ROUNDTRIP", 1)->setDataChain(head.get());
  };

  // "NEWVIEWCONTROL" 280 = 1 switches the viewport off.
  setRoundTrip({newResBufString(102, u"NEWVIEWCONTROL"), newResBufInt8(280, 1)});
  d->readRoundTripData(viewport.get(), 0, kDwgR14);
  EXPECT_FALSE(viewport->isSwitchedOn());

  // A lone "SHADEPLOT" section is taken; the xrecord and the dictionary go.
  setRoundTrip({newResBufString(102, u"SHADEPLOT"), newResBufInt16(70, 3)});
  d->readRoundTripData(viewport.get(), 0, kDwgR2000);
  EXPECT_EQ(viewport->shadePlotMode(), 3);
  EXPECT_TRUE(viewport->extensionDictionaryId().isNullId());

  // An R13 file has "VIEW" without "UCS": it stays unread.
  d->renderMode = 2;
  d->writeRoundTripData(viewport.get(), 0, kDwgAC1012);
  d->renderMode = 5;
  d->readRoundTripData(viewport.get(), 0, kDwgAC1012);
  EXPECT_EQ(viewport->renderMode(), 5);
  EXPECT_EQ(roundTripItems(), "102 VIEW,281,");
}

TEST_F(QvDbViewportTest, MalformedViewGroupKeepsWhatWasRead)
{
  QvSmartPtr<QvDbViewport> viewport = viewportAt(QvGePoint3d::originPoint, 1.0, 1.0);
  addToPaperSpace(viewport.get());
  QvSmartPtr<QvResBuf> chain = newResBufString(1001, u"ACAD");
  QvResBuf* last = chain.get();
  for (const QvSmartPtr<QvResBuf>& item :
       {newResBufString(1000, u"OTHER"), newResBufString(1000, u"MVIEW"), newResBufString(1002, u"{"),
        newResBufInt16(1070, 16), newResBufPoint(1010, QvGePoint3d(1.0, 2.0, 3.0)),
        newResBufPoint(1010, QvGePoint3d(0.0, 0.0, 2.0)), newResBufDouble(1040, 0.5), newResBufDouble(1040, 7.0)}) {
    last->setNext(item.get());
    last = item.get();
  }
  viewport->setXData(chain.get());
  viewport->viewportImpl()->readRoundTripData(viewport.get(), 0, kDwgR14);
  EXPECT_TRUE(viewport->modelTarget().coincides(QvGePoint3d(1.0, 2.0, 3.0)));
  EXPECT_EQ(viewport->twistAngle(), 0.5);
  EXPECT_EQ(viewport->modelViewHeight(), 7.0);
  EXPECT_FALSE(viewport->objectImpl()->hasXDataText(u"ACAD", u"MVIEW"));
  EXPECT_TRUE(viewport->objectImpl()->hasXDataText(u"ACAD", u"OTHER"));
}

}

namespace {

// Viewports in the paper-space layout of a new drawing: the overall viewport first.
class LayoutViewportsTest : public QvDbViewportTest
{
protected:
  void SetUp() override
  {
    QvDbViewportTest::SetUp();
    for (int i = 0; i < 3; ++i) {
      QvSmartPtr<QvDbViewport> viewport = viewportAt(QvGePoint3d(10.0 * i, 0.0, 0.0), 8.0, 6.0);
      ids.push_back(addToPaperSpace(viewport.get()));
    }
    const QvSmartPtr<QvDbBlockTableRecord> paper(m_database->paperSpaceRecordId().openObjectOrThrow(kForRead));
    layoutId = paper->linkedLayoutId();
  }
  QvSmartPtr<QvDbViewport> open(int index, int mode = kForRead)
  {
    return QvSmartPtr<QvDbViewport>(ids[std::size_t(index)].openObjectOrThrow(mode));
  }
  std::vector<QvDbObjectId> ids;
  QvDbObjectId layoutId;
};

TEST_F(LayoutViewportsTest, LayoutNumbersItsViewports)
{
  ASSERT_FALSE(layoutId.isNullId());
  EXPECT_EQ(open(0)->layoutIdOfOwner(), layoutId);
  EXPECT_TRUE(open(0)->isOverallViewport());
  EXPECT_FALSE(open(1)->isOverallViewport());
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(open(i)->listNumber(), i + 1);
  {
    QvSmartPtr<QvDbLayout> layout(layoutId.openObjectOrThrow(kForWrite));
    layout->setActiveViewport(ids[1]);
  }
  EXPECT_EQ(open(1)->statusNumber(), 1);
  EXPECT_EQ(open(0)->statusNumber(), 2);
  EXPECT_EQ(open(2)->statusNumber(), 3);
  // Beyond MAXACTVP a viewport has no number; switched off it has 0.
  m_database->updateMAXACTVP(2);
  EXPECT_EQ(open(2)->statusNumber(), -1);
  open(0, kForWrite)->switchOff();
  EXPECT_EQ(open(0)->statusNumber(), 0);

  // The overall viewport draws nothing and has no extents; it belongs on layer "0".
  QvGeExtents3d extents;
  EXPECT_EQ(open(0)->geometricExtents(extents), eNullExtents);
  EXPECT_EQ(open(1)->geometricExtents(extents), eOk);
  const QvDbObjectId other = addLayer(u"Sheet");
  open(0, kForWrite)->setLayerId(other);
  Audit audit(true);
  open(0, kForWrite)->auditObject(&audit);
  ASSERT_EQ(audit.lines.size(), 1u);
  EXPECT_EQ(audit.lines[0].rfind("LayerId (", 0), 0u) << audit.lines[0];
  EXPECT_NE(audit.lines[0].find("/ Set to default layer \"0\" / Set to default layer \"0\""), std::string::npos);
  EXPECT_EQ(open(0)->getLayerId(), m_database->layerZeroId());
}

TEST_F(LayoutViewportsTest, ActiveViewportGivesItsUcsToTheHeader)
{
  {
    QvSmartPtr<QvDbLayout> layout(layoutId.openObjectOrThrow(kForWrite));
    layout->setActiveViewport(ids[1]);
  }
  open(2, kForWrite)->enableUcsFollow();
  m_database->updateTILEMODE(false);
  {
    QvSmartPtr<QvDbViewport> active = open(1, kForWrite);
    active->setUcsAxes(QvGePoint3d(1.0, 2.0, 3.0), QvGeVector3d(0.0, 1.0, 0.0), QvGeVector3d(0.0, 0.0, 1.0));
    active->setUcsElevation(4.0);
  }
  const QvDbHeaderVariables& header = m_database->databaseImpl()->header();
  EXPECT_TRUE(header.UCSORG.coincides(QvGePoint3d(1.0, 2.0, 3.0)));
  EXPECT_TRUE((header.UCSXDIR - QvGeVector3d(0.0, 1.0, 0.0)).isZeroLength());
  EXPECT_EQ(header.ELEVATION, 4.0);
  // The UCS-following viewport looks along the new Z axis from the plane through the
  // origin, fitted to the drawing: an empty one, whose extents are its limits, taken as
  // a box about the origin of the view plane.
  const QvSmartPtr<QvDbViewport> follower = open(2);
  EXPECT_TRUE((follower->viewingDirection() - QvGeVector3d(1.0, 0.0, 0.0)).isZeroLength());
  const QvGeVector2d limits = header.LIMMAX - header.LIMMIN;
  const QvGePoint2d middle = header.LIMMIN + limits / 2.0;
  EXPECT_NEAR(follower->modelTarget().x, 0.0, 1e-9);
  EXPECT_NEAR((follower->modelTarget() - QvGePoint3d::originPoint).norm(), QvGeVector2d(middle.x, middle.y).norm(),
              1e-9);
  EXPECT_NEAR(follower->modelViewHeight(), 1.02 * std::max(limits.y, limits.x * 6.0 / 8.0), 1e-9);
  EXPECT_TRUE((open(0)->viewingDirection() - QvGeVector3d(0.0, 0.0, 1.0)).isZeroLength());
}

}

namespace {

TEST_F(LayoutViewportsTest, NewViewportJoinsAFiledList)
{
  {
    QvSmartPtr<QvDbLayout> layout(layoutId.openObjectOrThrow(kForWrite));
    QvDbLayoutImpl* d = layout->layoutImpl();
    d->viewportList.clear();
    d->viewportList.append(ids[0]);
    d->activityList.clear();
    d->activityList.append(ids[0]);
  }
  QvSmartPtr<QvDbViewport> added = viewportAt(QvGePoint3d::originPoint, 1.0, 1.0);
  const QvDbObjectId id = addToPaperSpace(added.get());
  added = nullptr;
  const QvSmartPtr<QvDbLayout> layout(layoutId.openObjectOrThrow(kForRead));
  const QvArray<QvDbObjectId>& list = layout->viewportIds();
  ASSERT_EQ(list.length(), 2u);
  EXPECT_EQ(list[1], id);
  EXPECT_EQ(QvSmartPtr<QvDbViewport>(id.openObjectOrThrow(kForRead))->listNumber(), 2);
  EXPECT_EQ(layout->firstViewportId(), ids[0]);
}

TEST_F(LayoutViewportsTest, UcsComesFromRecordsAndOrthographicKinds)
{
  QvSmartPtr<QvDbUCSTableRecord> record = QvDbUCSTableRecord::makeObject();
  record->setName(u"Turned");
  record->setOrigin(QvGePoint3d(5.0, 6.0, 7.0));
  record->setXAxis(QvGeVector3d(0.0, 1.0, 0.0));
  record->setYAxis(QvGeVector3d(-1.0, 0.0, 0.0));
  const QvSmartPtr<QvDbSymbolTable> table(m_database->databaseImpl()->ucsTableId.openObjectOrThrow(kForWrite));
  const QvDbObjectId recordId = table->add(record.get());
  record = nullptr;
  QvSmartPtr<QvDbViewport> viewport = open(1, kForWrite);
  viewport->setNamedUcs(recordId);
  EXPECT_EQ(viewport->namedUcsId(), recordId);
  QvGePoint3d origin;
  QvGeVector3d xAxis;
  QvGeVector3d yAxis;
  viewport->ucsAxes(origin, xAxis, yAxis);
  EXPECT_TRUE(origin.coincides(QvGePoint3d(5.0, 6.0, 7.0)));
  EXPECT_TRUE((xAxis - QvGeVector3d(0.0, 1.0, 0.0)).isZeroLength());
  EXPECT_THROW(viewport->setNamedUcs(QvDbObjectId()), QvError);

  // An orthographic UCS of a floating viewport is relative to UCSBASE.
  viewport->setOrthoUcs(kFrontView);
  std::int32_t type = 0;
  EXPECT_TRUE(viewport->orthoUcsType(type));
  EXPECT_EQ(type, kFrontView);
  EXPECT_TRUE(viewport->namedUcsId().isNullId());
  viewport->ucsAxes(origin, xAxis, yAxis);
  EXPECT_TRUE((xAxis - QvGeVector3d(1.0, 0.0, 0.0)).isZeroLength());
  EXPECT_TRUE((yAxis - QvGeVector3d(0.0, 0.0, 1.0)).isZeroLength());
}

TEST_F(QvDbViewportTest, ViewportOfNoHeightFollowsItsBoundaryWithoutDividing)
{
  QvSmartPtr<QvDbLine> boundary = QvDbLine::makeObject();
  boundary->putEndPoint(QvGePoint3d(10.0, 10.0, 0.0));
  const QvDbObjectId boundaryId = addToPaperSpace(boundary.get());
  boundary = nullptr;
  QvSmartPtr<QvDbViewport> viewport = viewportAt(QvGePoint3d::originPoint, 0.0, 0.0);
  const QvDbObjectId viewportId = addToPaperSpace(viewport.get());
  viewport->setModelViewHeight(3.0);
  viewport->setClipEntityId(boundaryId);
  viewport = nullptr;
  QvSmartPtr<QvDbLine>(boundaryId.openObjectOrThrow(kForWrite))->putEndPoint(QvGePoint3d(8.0, 12.0, 0.0));
  viewport = QvSmartPtr<QvDbViewport>(viewportId.openObjectOrThrow(kForRead));
  EXPECT_EQ(viewport->paperWidth(), 8.0);
  EXPECT_EQ(viewport->paperHeight(), 12.0);
  EXPECT_EQ(viewport->modelViewHeight(), 3.0);
  EXPECT_TRUE(viewport->modelViewCenter().coincides(QvGePoint2d::originPoint));
}

TEST_F(QvDbViewportTest, HeaderRecordIsFiledForPaperSpaceViewportsOnly)
{
  const QvDbObjectId record = addLayer(u"StandsForTheHeaderRecord");
  for (const bool inPaperSpace : {true, false}) {
    QvSmartPtr<QvDbViewport> viewport = viewportAt(QvGePoint3d::originPoint, 1.0, 1.0);
    if (inPaperSpace)
      addToPaperSpace(viewport.get());
    else
      addToModelSpace(viewport.get());
    viewport->viewportImpl()->headerRecordId = record;
    for (const int version : {kDwgR14, kDwgR2000, kDwgR2004}) {
      const QvSmartPtr<QvDbViewport> copy = throughDwg(viewport.get(), version);
      const bool filed = inPaperSpace && version <= kDwgR2000;
      EXPECT_EQ(copy->viewportImpl()->headerRecordId, filed ? record : QvDbObjectId()) << inPaperSpace << version;
    }
  }
}

}

namespace {

TEST_F(LayoutViewportsTest, OverallViewportGivesItsUcsToPaperSpaceAndItsLayout)
{
  {
    QvSmartPtr<QvDbLayout> layout(layoutId.openObjectOrThrow(kForWrite));
    layout->setActiveViewport(ids[0]);
  }
  m_database->updateTILEMODE(false);
  {
    QvSmartPtr<QvDbViewport> overall = open(0, kForWrite);
    overall->setUcsAxes(QvGePoint3d(3.0, 2.0, 1.0), QvGeVector3d(0.0, 1.0, 0.0), QvGeVector3d(-1.0, 0.0, 0.0));
    overall->setUcsElevation(2.0);
  }
  const QvDbHeaderVariables& header = m_database->databaseImpl()->header();
  EXPECT_TRUE(header.PUCSORG.coincides(QvGePoint3d(3.0, 2.0, 1.0)));
  EXPECT_TRUE((header.PUCSXDIR - QvGeVector3d(0.0, 1.0, 0.0)).isZeroLength());
  EXPECT_EQ(header.PELEVATION, 2.0);
  EXPECT_TRUE(header.UCSORG.coincides(QvGePoint3d::originPoint));
  const QvSmartPtr<QvDbLayout> layout(layoutId.openObjectOrThrow(kForRead));
  EXPECT_TRUE(layout->layoutImpl()->ucsOrigin.coincides(QvGePoint3d(3.0, 2.0, 1.0)));
  EXPECT_EQ(layout->layoutImpl()->elevation, 2.0);
}

TEST_F(QvDbViewportTest, PreReleaseOf2007FilesNoSnapAngleOrBase)
{
  const QvSmartPtr<QvDbViewport> source = filledViewport();
  const QvSmartPtr<QvDbViewport> copy = throughDwg(source.get(), kDwgAC701a);
  EXPECT_EQ(copy->snapAngle(), 0.0);
  EXPECT_TRUE(copy->snapBase().coincides(QvGePoint2d::originPoint));
  EXPECT_EQ(copy->modelViewHeight(), source->modelViewHeight());
  EXPECT_TRUE(sameVector(copy->gridSpacing(), source->gridSpacing()));
  EXPECT_EQ(copy->viewportImpl()->gridMajor, source->viewportImpl()->gridMajor);
}

}
