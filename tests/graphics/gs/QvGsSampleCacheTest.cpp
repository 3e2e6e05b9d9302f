#include "database/classes/QvAcadModule.h"
#include "database/core/QvDbEntity.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/graphics/QvGiContextForDbDatabase.h"
#include "database/host/FileStreamBase.h"
#include "database/host/QvDbHostAppServices.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"
#include "graphics/gs/QvGsContainerNode.h"
#include "graphics/gs/RecordingView.h"
#include "graphics/gs/SampleDeviceTestSupport.h"
#include "graphics/gs/TestGsModule.h"
#include "runtime/QvRuntimeFixture.h"
#include "runtime/QvRxDynamicLinker.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

// Drawings through the node cache: model space recorded by a device's view, played
// back, and measured as the extents calculator measures it; whole samples, and a small
// drawing the test writes.

namespace {

using SampleCacheTest = SampleDeviceTest;

void expectNear(const QvGePoint3d& actual, const QvGePoint3d& expected, double tolerance, const char* what)
{
  EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
  EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// A device of recording views with one view, drawing for the context, and a cache model
// that opens what it holds by id.
struct CachedDevice
{
  explicit CachedDevice(QvGiContext& context)
      : device(module.newDevice())
      , base(dynamic_cast<QvGsBaseVectorizeDevice*>(device.get()))
  {
    base->setDrawingContext(&context);
    model = base->newModel();
    cache = dynamic_cast<QvGsBaseModel*>(model.get());
    cache->setOpenDrawableFn(&openForCache);
    made = base->newView();
    base->appendView(made.get());
    view = static_cast<RecordingView*>(made.get());
  }

  QvStaticRxObject<TestGsModule<RecordingView>> module;
  QvSmartPtr<QvGsDevice> device;
  QvGsBaseVectorizeDevice* base;
  QvSmartPtr<QvGsModel> model;
  QvGsBaseModel* cache = nullptr;
  QvSmartPtr<QvGsBaseVectorizeView> made;
  RecordingView* view = nullptr;
};

// An R12 drawing: the block "BOX" (a line from (0, 0) to (10, 10)) inserted at (100, 100),
// scaled (3, -2, 3) and turned by 30 degrees, with an attribute far outside the block:
// 40 high, 1.77 wide, turned by 311 degrees.
const std::string kInsertWithWideAttribute =
    "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n8\n0\n2\nBOX\n70\n2\n10\n0\n20\n0\n"
    "0\nLINE\n8\n0\n10\n0\n20\n0\n11\n10\n21\n10\n"
    "0\nATTDEF\n8\n0\n10\n0\n20\n0\n40\n1\n1\nv\n3\nValue\n2\nTAG\n70\n0\n0\nENDBLK\n8\n0\n"
    "0\nENDSEC\n0\nSECTION\n2\nENTITIES\n"
    "0\nINSERT\n8\n0\n66\n1\n2\nBOX\n10\n100\n20\n100\n41\n3\n42\n-2\n43\n3\n50\n30\n"
    "0\nATTRIB\n8\n0\n10\n200\n20\n300\n40\n40\n41\n1.77\n50\n311\n1\nvaloro\n2\nTAG\n70\n0\n"
    "0\nSEQEND\n8\n0\n0\nENDSEC\n0\nEOF\n";

// The attribute a block reference draws after its block counts in the box its cache node
// records, and in the extents the view measures, as the extents calculator measures it.
TEST_F(SampleCacheTest, AttributesOfAnInsertCountInItsNodeAndTheViewExtents)
{
  TempFolder folder;
  const QvSmartPtr<QvDbDatabase> drawing = host->readFile(
      QvString::fromUtf8(folder.write("insert.dxf", kInsertWithWideAttribute)), kShareDenyWrite, false, QvString());
  const QvSmartPtr<QvDbBlockTableRecord> modelSpace(modelSpaceRecordId(drawing.get()).openObjectOrThrow(kForRead));
  QvStaticRxObject<QvGiContextForDbDatabase> context;
  context.bindDatabase(drawing.get());
  QvGeExtents3d expected;
  ASSERT_TRUE(drawnExtents(context, *modelSpace, expected));
  // The attribute's text gives the top and the right of the box, far from the block.
  EXPECT_GT(expected.maxPoint().y, 300.0);
  EXPECT_GT(expected.maxPoint().x, 400.0);

  CachedDevice cached(context);
  QvGsBaseVectorizeDevice* base = cached.base;
  RecordingView* view = cached.view;
  view->setCamera(QvGePoint3d(0, 0, 1), QvGePoint3d(), QvGeVector3d(0, 1, 0), 1000, 1000, 0);
  base->setOutputRect(GsDeviceRect{0, 1000, 1000, 0});
  view->addDrawable(modelSpace.get(), cached.model.get());
  base->updateViews();

  const QvSmartPtr<QvDbObjectIterator> it = modelSpace->makeEntityIterator();
  const QvSmartPtr<QvDbEntity> insert = it->entity(kForRead);
  QvGeExtents3d recorded;
  ASSERT_TRUE(cached.cache->findNode(insert.get())->extents(recorded));
  expectNear(recorded.minPoint(), expected.minPoint(), 1e-9, "recorded minimum");
  expectNear(recorded.maxPoint(), expected.maxPoint(), 1e-9, "recorded maximum");
  // A plan view about the origin: its eye coordinates are world ones.
  QvGeExtents3d measured;
  ASSERT_TRUE(view->viewExtents(measured));
  expectNear(measured.minPoint(), expected.minPoint(), 1e-9, "view minimum");
  expectNear(measured.maxPoint(), expected.maxPoint(), 1e-9, "view maximum");

  view->removeAllDrawables();
  base->removeAllViews();
  context.bindDatabase(nullptr);
}

TEST_F(SampleCacheTest, SampleDrawingsRecordWholeAndDrawTheirExtents)
{
  for (const char* name : {"example_2000.dwg", "sample_2000.dwg"}) {
    SCOPED_TRACE(name);
    const QvSmartPtr<QvDbDatabase> drawing = read(name);
    const QvSmartPtr<QvDbBlockTableRecord> modelSpace(modelSpaceRecordId(drawing.get()).openObjectOrThrow(kForRead));
    QvStaticRxObject<QvGiContextForDbDatabase> context;
    context.bindDatabase(drawing.get());
    QvGeExtents3d expected;
    ASSERT_TRUE(drawnExtents(context, *modelSpace, expected));

    CachedDevice cached(context);
    QvGsBaseVectorizeDevice* base = cached.base;
    QvGsBaseModel* cache = cached.cache;
    RecordingView* view = cached.view;
    // A plan view of the drawing's box: eye coordinates are world ones less the box's
    // centre; no child is culled, and infinite lines are cut at the box.
    const QvGePoint3d centre = expected.minPoint() + (expected.maxPoint() - expected.minPoint()) * 0.5;
    const QvGeVector3d size = expected.maxPoint() - expected.minPoint();
    view->setCamera(centre + QvGeVector3d(0, 0, 1), centre, QvGeVector3d(0, 1, 0), size.x, size.y, 0);
    const QvGeVector3d toWorld = centre - QvGePoint3d();
    // The output has the box's proportions to a pixel, so the field grows by at most a
    // thousandth of the drawing's size.
    const long height = std::lround(1000.0 * size.y / size.x);
    base->setOutputRect(GsDeviceRect{0, std::int32_t(height), 1000, 0});
    const double tolerance = 1e-3 * std::max(size.x, size.y);
    view->addDrawable(modelSpace.get(), cached.model.get());

    base->updateViews();
    EXPECT_TRUE(base->allViewsValid());
    const std::size_t drawn = view->sink.size();
    EXPECT_GT(drawn, 0u);
    EXPECT_GT(view->recordings, 0);
    QvGeExtents3d box;
    ASSERT_TRUE(view->drawnExtents.extentsOut(box));
    expectNear(box.minPoint() + toWorld, expected.minPoint(), tolerance, "minimum");
    expectNear(box.maxPoint() + toWorld, expected.maxPoint(), tolerance, "maximum");
    // The container's index holds every child inside its node boxes.
    auto* container = dynamic_cast<QvGsContainerNode*>(cache->findNode(modelSpace.get()));
    ASSERT_NE(container, nullptr);
    QvGeExtents3d indexed;
    ASSERT_TRUE(container->extents(indexed));
    EXPECT_TRUE(QvSi::Extent3d(indexed).contains(expected, false));

    // The second frame plays back what the first recorded, and records nothing.
    const int recordings = view->recordings;
    view->sink.clear();
    view->drawnExtents.replaceExtents(QvGeExtents3d());
    base->invalidateAll();
    base->updateViews();
    EXPECT_EQ(view->recordings, recordings);
    EXPECT_EQ(view->sink.size(), drawn);
    ASSERT_TRUE(view->drawnExtents.extentsOut(box));
    expectNear(box.minPoint() + toWorld, expected.minPoint(), tolerance, "minimum again");
    expectNear(box.maxPoint() + toWorld, expected.maxPoint(), tolerance, "maximum again");

    view->removeAllDrawables();
    base->removeAllViews();
    context.bindDatabase(nullptr);
  }
}

} // namespace
