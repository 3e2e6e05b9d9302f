#include "database/drawing/QvDbDatabaseImpl.h"
#include "database/graphics/QvGiContextForDbDatabase.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbLayerTableRecord.h"
#include "entities/QvDbLine.h"
#include "entities/QvDbTrace.h"
#include "EntityTestSupport.h"
#include "graphics/gi/QvGiExtCalc.h"
#include "graphics/gi/RecordingGeometry.h"
#include "graphics/gs/QvGsBaseVectorizeView.h"
#include "graphics/gs/TestGsModule.h"

#include <gtest/gtest.h>

// A view of a device drawing a small drawing's model space through its vectorizer, in
// eye coordinates: layers frozen in the view leave the output, and zooming to extents
// fits the drawing.

namespace {

class ViewDrawingTest : public EntityTest
{
protected:
  void SetUp() override
  {
    EntityTest::SetUp();
    context.bindDatabase(m_database.get());
    device = module.newDevice();
    base = dynamic_cast<QvGsBaseVectorizeDevice*>(device.get());
    base->setDrawingContext(&context);
    base->setOutputRect(GsDeviceRect{0, 400, 800, 0});
    view = base->newView();
    base->appendView(view.get());
    view->setCamera(QvGePoint3d(0, 0, 10), QvGePoint3d(), QvGeVector3d(0, 1, 0), 10, 10, 0);
    view->outputPort().setTarget(sink);
  }
  void TearDown() override
  {
    view = nullptr;
    base = nullptr;
    device = nullptr;
    context.bindDatabase(nullptr);
    EntityTest::TearDown();
  }

  QvDbObjectId addLayer(const char16_t* name)
  {
    QvSmartPtr<QvDbLayerTableRecord> layer = QvDbLayerTableRecord::makeObject();
    layer->setName(name);
    const QvSmartPtr<QvDbSymbolTable> table(m_database->databaseImpl()->layerTableId.openObjectOrThrow(kForWrite));
    return table->add(layer.get());
  }
  void addLine(const QvGePoint3d& from, const QvGePoint3d& to, const QvDbObjectId& layer)
  {
    QvSmartPtr<QvDbLine> line = QvDbLine::makeObject();
    line->putStartPoint(from);
    line->putEndPoint(to);
    line->setLayerId(layer);
    addToModelSpace(line.get());
  }

  QvStaticRxObject<TestGsModule<QvGsBaseVectorizeView>> module;
  QvStaticRxObject<QvGiContextForDbDatabase> context;
  QvSmartPtr<QvGsDevice> device;
  QvGsBaseVectorizeDevice* base = nullptr;
  QvSmartPtr<QvGsBaseVectorizeView> view;
  RecordingGeometry sink;
};

TEST_F(ViewDrawingTest, ModelSpaceDrawsInEyeCoordinatesWithoutFrozenLayers)
{
  const QvDbObjectId red = addLayer(u"Red");
  addLine(QvGePoint3d(1, 2, 0), QvGePoint3d(3, 2, 0), m_database->databaseImpl()->layerZeroId);
  addLine(QvGePoint3d(-4, -1, 0), QvGePoint3d(-2, 6, 0), red);
  {
    const QvSmartPtr<QvGiDrawable> modelSpace(modelSpaceRecordId(m_database.get()).openObjectOrThrow(kForRead));
    view->addDrawable(modelSpace.get(), nullptr);
  }
  view->dolly(1, 1, 0);
  base->updateViews();
  ASSERT_EQ(sink.kinds(), "polyline,polyline");
  // The target moved to (1, 1): eye coordinates are world ones less (1, 1).
  EXPECT_NEAR(sink[0].points[0].x, 0, 1e-9);
  EXPECT_NEAR(sink[0].points[0].y, 1, 1e-9);
  EXPECT_NEAR(sink[1].points[1].x, -3, 1e-9);
  EXPECT_NEAR(sink[1].points[1].y, 5, 1e-9);

  view->hideLayerInView(red);
  EXPECT_FALSE(view->isUpToDate());
  EXPECT_FALSE(view->layerVisible(red));
  sink.clear();
  base->updateViews();
  ASSERT_EQ(sink.kinds(), "polyline");
  EXPECT_NEAR(sink[0].points[1].x, 2, 1e-9);

  // Extents take the frozen layer's line out as well; zooming fits what is left.
  ASSERT_TRUE(view->zoomExtents());
  EXPECT_NEAR(view->cameraTarget().x, 2, 1e-9);
  EXPECT_NEAR(view->cameraTarget().y, 2, 1e-9);
  view->unhideAllLayersInView();
  ASSERT_TRUE(view->zoomExtents());
  EXPECT_NEAR(view->cameraTarget().x, -0.5, 1e-9);
  EXPECT_NEAR(view->cameraTarget().y, 2.5, 1e-9);
  EXPECT_DOUBLE_EQ(view->viewFieldHeight(), 7.0);
}

// A solid is filled where its plane faces the viewer and drawn as its outline from aside.
TEST_F(ViewDrawingTest, ASolidIsFilledOnlyWhereItFacesTheViewer)
{
  QvSmartPtr<QvDbSolid> solid = QvDbSolid::makeObject();
  const QvGePoint3d corners[4] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {2, 2, 0}};
  for (int i = 0; i < 4; ++i)
    solid->putCornerPoint(i, corners[i]);
  addToModelSpace(solid.get());
  {
    const QvSmartPtr<QvGiDrawable> modelSpace(modelSpaceRecordId(m_database.get()).openObjectOrThrow(kForRead));
    view->addDrawable(modelSpace.get(), nullptr);
  }
  sink.setContext(&view->vectorizer());
  struct Case
  {
    QvGePoint3d eye;
    QvGeVector3d up;
    QvGiFillKind fill;
  };
  const Case cases[] = {{{0, 0, 10}, {0, 1, 0}, kFillAlways},
                        {{0, 0, -10}, {0, 1, 0}, kFillAlways},
                        {{0, -10, 10}, {0, 1, 1}, kFillNever}};
  for (const Case& c : cases) {
    view->setCamera(c.eye, QvGePoint3d(), c.up, 10, 10, 0);
    sink.clear();
    base->updateViews();
    ASSERT_EQ(sink.kinds(), "shell");
    EXPECT_EQ(sink[0].traits->fillKind, c.fill) << c.eye.y;
  }
}

TEST_F(ViewDrawingTest, SampleDrawingsUpdateWholeAndMeasureAsTheExtentsCalculator)
{
  for (const char* name : {"example_2000.dwg", "sample_2000.dwg"}) {
    SCOPED_TRACE(name);
    const QvSmartPtr<QvDbDatabase> drawing = readSampleDrawing(name);
    const QvSmartPtr<QvDbBlockTableRecord> modelSpace(modelSpaceRecordId(drawing.get()).openObjectOrThrow(kForRead));
    QvGeExtents3d expected;
    {
      QvStaticRxObject<QvGiContextForDbDatabase> measuring;
      measuring.bindDatabase(drawing.get());
      QvStaticRxObject<QvGiExtCalc> calculator;
      calculator.setDrawContext(&measuring);
      calculator.drawNested(modelSpace.get());
      ASSERT_TRUE(calculator.extentsOut(expected));
      calculator.setDrawContext(nullptr);
      measuring.bindDatabase(nullptr);
    }

    // A plan view whose eye coordinates are world ones.
    context.bindDatabase(drawing.get());
    view->removeAllDrawables();
    view->addDrawable(modelSpace.get(), nullptr);
    view->setCamera(QvGePoint3d(0, 0, 1), QvGePoint3d(), QvGeVector3d(0, 1, 0), 10, 10, 0);
    sink.clear();
    base->updateViews();
    EXPECT_TRUE(base->allViewsValid());
    EXPECT_GT(sink.size(), 0u);
    QvGeExtents3d drawn;
    ASSERT_TRUE(view->viewExtents(drawn));
    for (const auto& [actual, wanted] :
         {std::pair{drawn.minPoint(), expected.minPoint()}, std::pair{drawn.maxPoint(), expected.maxPoint()}}) {
      EXPECT_NEAR(actual.x, wanted.x, 1e-9);
      EXPECT_NEAR(actual.y, wanted.y, 1e-9);
      EXPECT_NEAR(actual.z, wanted.z, 1e-9);
    }
    view->removeAllDrawables();
    context.bindDatabase(m_database.get());
  }
}

} // namespace
