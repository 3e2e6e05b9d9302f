#include "database/classes/QvAcadModule.h"
#include "database/core/QvDbObjectIterator.h"
#include "database/dictionaries/QvDbDictionary.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/graphics/QvGiContextForDbDatabase.h"
#include "database/host/FileStreamBase.h"
#include "database/host/QvDbHostAppServices.h"
#include "database/tables/QvDbAbstractViewTableRecord.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbLayerTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"
#include "entities/QvDbCircle.h"
#include "entities/QvDbLine.h"
#include "entities/QvDbViewport.h"
#include "graphics/gs/gdi/ExGsGDIVectorizeDevice.h"
#include "graphics/gs/QvGsBaseVectorizeView.h"
#include "graphics/gs/SampleDeviceTestSupport.h"
#include "platform/win32/WinGdi.h"
#include "runtime/QvColorTable.h"
#include "runtime/QvRuntimeFixture.h"
#include "runtime/QvRxDynamicLinker.h"
#include "views/LayoutOnBitmapSupport.h"
#include "views/QvAbstractViewPE.h"
#include "views/QvDbLayout.h"
#include "views/QvGsLayoutHelper.h"
#include "views/QvGsPaperLayoutHelper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

// Layout helpers in front of the bitmap device, over whole sample drawings: the model
// layout draws what the device draws for model space by itself, paper layouts place one
// view per viewport where the viewport lies on the sheet, and the graphics model follows
// the database's changes.

namespace {

constexpr int kDeviceWidth = 400;
constexpr int kDeviceHeight = 300;

// The device's pixels, top-down.
std::vector<COLORREF> pixelsOf(const ExGsGDIBitmapVectorizeDevice& device)
{
  std::vector<COLORREF> pixels;
  for (int y = 0; y < kDeviceHeight; ++y)
    for (int x = 0; x < kDeviceWidth; ++x)
      pixels.push_back(GetPixel(device.dibSection().dc(), x, y));
  return pixels;
}

// Draws the paper layout with only model space (the sheet and the paper-space entities
// taken out, also from the view that draws them over the viewports) and counts the lit
// pixels where held says they may be, and the others.
std::pair<int, int> litModelSpacePixels(QvGsPaperLayoutHelperImpl& paper, const ExGsGDIBitmapVectorizeDevice& bitmap,
                                        const std::function<bool(int, int)>& held)
{
  paper.overallView()->removeAllDrawables();
  if (paper.paperBlockView())
    paper.paperBlockView()->removeAllDrawables();
  paper.invalidateAll();
  paper.updateViews();
  const std::vector<COLORREF> pixels = pixelsOf(bitmap);
  std::pair<int, int> counts{0, 0};
  for (int y = 0; y < kDeviceHeight; ++y)
    for (int x = 0; x < kDeviceWidth; ++x) {
      if (pixels[std::size_t(y * kDeviceWidth + x)] != 0)
        ++(held(x, y) ? counts.first : counts.second);
    }
  return counts;
}

// The drawing's layouts other than the model layout, in the dictionary's order.
std::vector<QvDbObjectId> paperLayoutsOf(QvDbDatabase* drawing)
{
  std::vector<QvDbObjectId> layouts;
  const QvSmartPtr<QvDbDictionary> dictionary(drawing->layoutDictionaryId(true).openObjectOrThrow(kForRead));
  for (const QvDbDictItem& entry : dictionary->entries()) {
    const QvSmartPtr<QvDbLayout> layout(entry.id.openObjectOrThrow(kForRead));
    if (layout->ownedBlockId() != drawing->modelSpaceRecordId())
      layouts.push_back(entry.id);
  }
  return layouts;
}

// Half away from zero, as device coordinates are rounded.
std::int32_t roundHalfAway(double value)
{
  return std::int32_t(value < 0 ? -std::floor(-value + 0.5) : std::floor(value + 0.5));
}

// The point through the matrix with the homogeneous divide, computed here by hand.
QvGePoint2d throughMatrix(const QvGeMatrix4x4& m, double x, double y)
{
  const double w = m(3, 0) * x + m(3, 1) * y + m(3, 3);
  return QvGePoint2d((m(0, 0) * x + m(0, 1) * y + m(0, 3)) / w, (m(1, 0) * x + m(1, 1) * y + m(1, 3)) / w);
}

// A floating viewport of the layout's block at the paper rectangle, showing the model
// around the centre with the view height.
QvDbObjectId addViewport(const QvDbObjectId& blockId, const QvGePoint2d& centre, double width, double height,
                         const QvGePoint2d& modelCentre, double viewHeight)
{
  const QvSmartPtr<QvDbViewport> viewport = QvDbViewport::makeObject();
  {
    const QvSmartPtr<QvDbBlockTableRecord> block(blockId.openObjectOrThrow(kForWrite));
    block->appendEntity(viewport.get());
  }
  viewport->setPaperCenter(QvGePoint3d(centre.x, centre.y, 0.0));
  viewport->setPaperWidth(width);
  viewport->setPaperHeight(height);
  viewport->setModelViewCenter(modelCentre);
  viewport->setModelViewHeight(viewHeight);
  return viewport->selfId();
}

class LayoutHelperTest : public LayoutOnBitmapTest
{
protected:
  std::unique_ptr<LayoutOnBitmap> showCurrentLayout(QvDbDatabase* drawing)
  {
    return LayoutOnBitmapTest::showCurrentLayout(drawing, kDeviceWidth, kDeviceHeight);
  }
};

TEST_F(LayoutHelperTest, ModelLayoutDrawsWhatTheDeviceDrawsForModelSpace)
{
  const QvSmartPtr<QvDbDatabase> drawing = read("example_2000.dwg");
  QvStaticRxObject<QvGiContextForDbDatabase> context;
  context.bindDatabase(drawing.get());
  context.enableGraphicsCache(true);

  // The device by itself: one view of the "*Active" viewport record, model space drawn
  // straight, without a graphics model.
  std::vector<COLORREF> direct;
  {
    QvSmartPtr<QvGsDevice> device = newBitmapDevice();
    auto& bitmap = dynamic_cast<ExGsGDIBitmapVectorizeDevice&>(*device);
    bitmap.setDrawingContext(&context);
    bitmap.setOutputRect(GsDeviceRect{0, kDeviceHeight, kDeviceWidth, 0});
    const QvSmartPtr<QvDbSymbolTable> table(drawing->viewportTableId().openObjectOrThrow(kForRead));
    const QvSmartPtr<QvDbSymbolTableRecord> active = table->getRecordByName(u"*Active", kForRead);
    ASSERT_TRUE(active);
    QvSmartPtr<QvGsBaseVectorizeView> view = bitmap.newView();
    bitmap.appendView(view.get());
    viewHostAs<QvAbstractViewPE>(view.get())->copyViewFrom(view.get(), active.get());
    view->setLineweightScale(0.0);
    const QvSmartPtr<QvDbObject> modelSpace = drawing->modelSpaceRecordId().openObjectOrThrow(kForRead);
    view->addDrawable(modelSpace.get(), nullptr);
    bitmap.updateViews();
    direct = pixelsOf(bitmap);
  }

  QvSmartPtr<QvGsDevice> device = newBitmapDevice();
  auto& bitmap = dynamic_cast<ExGsGDIBitmapVectorizeDevice&>(*device);
  const QvSmartPtr<QvGsLayoutHelper> helper = makeModelLayoutHelper(&bitmap, &context);
  ASSERT_TRUE(QvGsModelLayoutHelper::cast(helper.get()));
  ASSERT_EQ(helper->viewCount(), 1u);
  ASSERT_TRUE(helper->gsModel());
  EXPECT_EQ(attachedGraphicsModel(drawing.get()), helper->gsModel());
  EXPECT_EQ(helper->activeView().get(), helper->viewByIndex(0));
  helper->setOutputRect(GsDeviceRect{0, kDeviceHeight, kDeviceWidth, 0});
  // Twice: the second frame plays back what the model recorded in the first.
  for (int frame = 0; frame < 2; ++frame) {
    SCOPED_TRACE(frame);
    helper->invalidateAll();
    helper->updateViews();
    const std::vector<COLORREF> throughHelper = pixelsOf(bitmap);
    EXPECT_GT(std::count_if(direct.begin(), direct.end(), [](COLORREF c) { return c != 0; }), 500);
    EXPECT_TRUE(throughHelper == direct);
  }

  // A second helper over the same database makes no model of its own.
  QvSmartPtr<QvGsDevice> second = newBitmapDevice();
  const QvSmartPtr<QvGsLayoutHelper> other =
      makeModelLayoutHelper(&dynamic_cast<QvGsBaseVectorizeDevice&>(*second), &context);
  EXPECT_FALSE(other->gsModel());
}

TEST_F(LayoutHelperTest, GraphicsModelFollowsTheDatabase)
{
  const QvSmartPtr<QvDbDatabase> drawing = read("sample_2000.dwg");
  QvStaticRxObject<QvGiContextForDbDatabase> context;
  context.bindDatabase(drawing.get());
  context.enableGraphicsCache(true);
  QvSmartPtr<QvGsDevice> device = newBitmapDevice();
  auto& bitmap = dynamic_cast<ExGsGDIBitmapVectorizeDevice&>(*device);
  QvSmartPtr<QvGsLayoutHelper> helper = makeModelLayoutHelper(&bitmap, &context);
  helper->setOutputRect(GsDeviceRect{0, kDeviceHeight, kDeviceWidth, 0});
  const auto frame = [&] {
    helper->invalidateAll();
    helper->updateViews();
    return pixelsOf(bitmap);
  };
  const COLORREF green = RGB(0, 255, 0);
  const auto count = [](const std::vector<COLORREF>& pixels, COLORREF colour) {
    return std::count(pixels.begin(), pixels.end(), colour);
  };

  // The line of model space longest on the device, wholly on it, turns green.
  QvDbObjectId lineId;
  double longest = 0.0;
  {
    const QvGeMatrix4x4 toDevice = helper->activeView()->worldToDeviceMatrix();
    const auto onDevice = [&toDevice](QvGePoint3d point, QvGePoint3d& device) {
      device = point.applyMatrix(toDevice);
      return device.x >= 2 && device.y >= 2 && device.x <= kDeviceWidth - 2 && device.y <= kDeviceHeight - 2;
    };
    const QvSmartPtr<QvDbBlockTableRecord> modelSpace(drawing->modelSpaceRecordId().openObjectOrThrow(kForRead));
    for (QvSmartPtr<QvDbObjectIterator> it = modelSpace->makeEntityIterator(); !it->done(); it->step()) {
      const QvSmartPtr<QvDbLine> line = QvDbLine::cast(it->entity(kForRead).get());
      QvGePoint3d start;
      QvGePoint3d end;
      if (line && onDevice(line->startPoint(), start) && onDevice(line->endPoint(), end) &&
          start.distance(end) > longest) {
        longest = start.distance(end);
        lineId = it->objectId();
      }
    }
  }
  ASSERT_GT(longest, 40.0);
  ASSERT_FALSE(lineId.isNullId());
  const std::vector<COLORREF> before = frame();
  EXPECT_TRUE(frame() == before);
  {
    const QvSmartPtr<QvDbEntity> line(lineId.openObjectOrThrow(kForWrite));
    line->setColorIndex(3);
  }
  const std::vector<COLORREF> recoloured = frame();
  EXPECT_GT(count(recoloured, green), count(before, green) + longest / 2);

  // Erased, the line leaves the picture: its pixels show what lies below it.
  {
    const QvSmartPtr<QvDbEntity> line(lineId.openObjectOrThrow(kForWrite));
    line->setErased(true);
  }
  const std::vector<COLORREF> erased = frame();
  int linePixels = 0;
  int stillGreen = 0;
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (recoloured[i] != green || before[i] == green)
      continue;
    ++linePixels;
    stillGreen += erased[i] == green ? 1 : 0;
  }
  EXPECT_GT(linePixels, longest / 2);
  EXPECT_LE(stillGreen, linePixels / 10);

  // Released, the helper takes its model off the database.
  helper = nullptr;
  EXPECT_FALSE(attachedGraphicsModel(drawing.get()));
}

// The sample's one line lies on layer 0 with colour and linetype by layer, as most
// entities of a drawing do: a change of the layer shows in the next frame, recorded
// anew and played back, though every entity drawn meanwhile had the same layer.
TEST_F(LayoutHelperTest, TheOneLayersColourAndLinetypeShowInTheNextFrame)
{
  const QvSmartPtr<QvDbDatabase> drawing = read("2007/Line.dxf");
  const std::unique_ptr<LayoutOnBitmap> shown = showCurrentLayout(drawing.get());
  QvGsLayoutHelper* helper = shown->helper.get();
  ASSERT_TRUE(helper->gsModel());
  // Close enough for the linetype's shortest gaps to show: 43 pixels to the unit.
  ASSERT_TRUE(helper->activeView()->zoomExtents());
  helper->activeView()->scaleField(2.0);
  // The lit pixels of a frame, and how many of them have the colour.
  const auto frame = [&](COLORREF colour) {
    helper->invalidateAll();
    helper->updateViews();
    const std::vector<COLORREF> pixels = pixelsOf(*shown->bitmap);
    const auto lit = std::count_if(pixels.begin(), pixels.end(), [](COLORREF c) { return c != 0; });
    return std::pair{lit, std::count(pixels.begin(), pixels.end(), colour)};
  };
  const auto changeLayer = [&](std::int16_t colour, const QvDbObjectId& linetype) {
    const QvSmartPtr<QvDbLayerTableRecord> layer(drawing->layerZeroId().openObjectOrThrow(kForWrite));
    QvCmColor colourIndex;
    colourIndex.setColorIndex(colour);
    layer->setColor(colourIndex);
    layer->setLinetypeObjectId(linetype);
  };
  const auto rgbOfIndex = [](int index) {
    const std::uint32_t rgb = colorOfIndex(index);
    return RGB(BYTE(rgb >> 16), BYTE(rgb >> 8), BYTE(rgb));
  };
  const QvSmartPtr<QvDbSymbolTable> linetypes(drawing->linetypeTableId().openObjectOrThrow(kForRead));
  const QvDbObjectId phantom = linetypes->getAt(u"PHANTOM2");
  ASSERT_FALSE(phantom.isNullId());

  const auto [solid, white] = frame(rgbOfIndex(7));
  EXPECT_GT(solid, 200);
  EXPECT_EQ(white, solid);
  changeLayer(1, drawing->continuousLinetypeId());
  EXPECT_EQ(frame(rgbOfIndex(1)), std::pair(solid, solid));
  // Long dashes and short ones with gaps between: fewer pixels, all red, each frame.
  changeLayer(1, phantom);
  const auto dashed = frame(rgbOfIndex(1));
  EXPECT_LT(dashed.first, solid * 9 / 10);
  EXPECT_GT(dashed.first, solid / 2);
  EXPECT_EQ(dashed.second, dashed.first);
  EXPECT_EQ(frame(rgbOfIndex(1)), dashed);
  changeLayer(3, drawing->continuousLinetypeId());
  EXPECT_EQ(frame(rgbOfIndex(3)), std::pair(solid, solid));
}

TEST_F(LayoutHelperTest, WithoutCacheNoModelIsMade)
{
  const QvSmartPtr<QvDbDatabase> drawing = read("example_2000.dwg");
  QvStaticRxObject<QvGiContextForDbDatabase> context;
  context.bindDatabase(drawing.get());
  QvSmartPtr<QvGsDevice> device = newBitmapDevice();
  const QvSmartPtr<QvGsLayoutHelper> helper =
      makeModelLayoutHelper(&dynamic_cast<QvGsBaseVectorizeDevice&>(*device), &context);
  EXPECT_FALSE(helper->gsModel());
  EXPECT_FALSE(attachedGraphicsModel(drawing.get()));
  EXPECT_EQ(errorCodeOf([&] { helper->makeViewActive(nullptr); }), eInvalidInput);
  EXPECT_FALSE(helper->makeViewActiveByViewportId(drawing->layerZeroId()));
}

TEST_F(LayoutHelperTest, HelperLetsGoWhenTheDatabaseGoes)
{
  QvSmartPtr<QvDbDatabase> drawing = read("sample_2000.dwg");
  QvStaticRxObject<QvGiContextForDbDatabase> context;
  context.bindDatabase(drawing.get());
  context.enableGraphicsCache(true);
  QvSmartPtr<QvGsDevice> device = newBitmapDevice();
  const QvSmartPtr<QvGsLayoutHelper> helper =
      makeModelLayoutHelper(&dynamic_cast<QvGsBaseVectorizeDevice&>(*device), &context);
  ASSERT_TRUE(helper->gsModel());
  ASSERT_FALSE(helper->layoutId().isNullId());
  drawing = nullptr;
  EXPECT_FALSE(helper->gsModel());
  EXPECT_TRUE(helper->layoutId().isNullId());
  EXPECT_FALSE(helper->underlyingDevice());
  EXPECT_FALSE(helper->activeView());
}

TEST_F(LayoutHelperTest, PaperLayoutWithoutOverallViewportGetsOne)
{
  const QvSmartPtr<QvDbDatabase> drawing = read("example_2000.dwg");
  const QvSmartPtr<QvDbBlockTableRecord> paperSpace(drawing->paperSpaceRecordId().openObjectOrThrow(kForRead));
  const QvDbObjectId layoutId = paperSpace->linkedLayoutId();
  QvDbObjectId erased;
  {
    const QvSmartPtr<QvDbLayout> layout(layoutId.openObjectOrThrow(kForRead));
    erased = layout->firstViewportId();
    const QvSmartPtr<QvDbEntity> overall(erased.openObjectOrThrow(kForWrite));
    overall->setErased(true);
  }
  QvStaticRxObject<QvGiContextForDbDatabase> context;
  context.bindDatabase(drawing.get());
  QvSmartPtr<QvGsDevice> device = newBitmapDevice();
  auto& bitmap = dynamic_cast<ExGsGDIBitmapVectorizeDevice&>(*device);
  bitmap.setOutputRect(GsDeviceRect{0, kDeviceHeight, kDeviceWidth, 0});
  const QvSmartPtr<QvGsLayoutHelper> helper = makePaperLayoutHelper(&bitmap, layoutId, &context);
  ASSERT_EQ(helper->viewCount(), 1u);
  const QvDbObjectId made = helper->viewportIdOf(helper->viewByIndex(0));
  EXPECT_FALSE(made.isNullId());
  EXPECT_NE(made, erased);
  const QvSmartPtr<QvDbViewport> viewport(made.openObjectOrThrow(kForRead));
  EXPECT_EQ(viewport->ownerIdChecked(), paperSpace->selfId());
  EXPECT_EQ(errorCodeOf([&] { helper->updateViews(); }), eOk);
}

TEST_F(LayoutHelperTest, PaperLayoutsPlaceOneViewPerViewport)
{
  int layoutsSeen = 0;
  std::size_t viewportViews = 0;
  for (const char* name : {"example_2000.dwg", "sample_2000.dwg"}) {
    const QvSmartPtr<QvDbDatabase> drawing = read(name);
    const std::vector<QvDbObjectId> layouts = paperLayoutsOf(drawing.get());
    // The samples' layouts hold only their overall viewports: the first layout of the
    // example gets floating ones, over the middle of the sheet, showing the model as its
    // active viewport does, wholly and zoomed in; one is switched off, one has no view.
    if (std::string(name) == "example_2000.dwg") {
      const QvSmartPtr<QvDbLayout> layout(layouts.front().openObjectOrThrow(kForRead));
      const QvSmartPtr<QvDbViewport> overall(layout->firstViewportId().openObjectOrThrow(kForRead));
      const QvGePoint2d c(overall->paperCenter().x, overall->paperCenter().y);
      const double w = overall->paperWidth();
      const double h = overall->paperHeight();
      const QvSmartPtr<QvDbSymbolTable> table(drawing->viewportTableId().openObjectOrThrow(kForRead));
      const QvSmartPtr<QvDbAbstractViewTableRecord> active(table->getRecordByName(u"*Active", kForRead));
      const QvGePoint2d model = active->viewCenter();
      const QvDbObjectId blockId = layout->ownedBlockId();
      addViewport(blockId, c + QvGeVector2d(-w / 4, 0), w / 3, h / 2, model, active->viewHeight());
      addViewport(blockId, c + QvGeVector2d(w / 4, -h / 8), w / 4, h / 3, model, active->viewHeight() / 3);
      const QvSmartPtr<QvDbViewport> off(
          addViewport(blockId, c + QvGeVector2d(w / 4, h / 4), w / 8, h / 8, model, 1.0).openObjectOrThrow(kForWrite));
      off->switchOff();
      addViewport(blockId, c + QvGeVector2d(-w / 4, h / 4), w / 8, h / 8, model, 0.0);
    }
    for (const QvDbObjectId& layoutId : layouts) {
      SCOPED_TRACE(std::string(name) + " " + QvSmartPtr<QvDbLayout>(layoutId.openObjectOrThrow(kForRead))->getLayoutName().toUtf8());
      drawing->setCurrentLayoutById(layoutId);
      const std::unique_ptr<LayoutOnBitmap> onBitmap = showCurrentLayout(drawing.get());
      auto& bitmap = *onBitmap->bitmap;
      QvSmartPtr<QvGsLayoutHelper>& helper = onBitmap->helper;
      auto* paper = dynamic_cast<QvGsPaperLayoutHelperImpl*>(helper.get());
      ASSERT_TRUE(paper);
      EXPECT_EQ(helper->layoutId(), layoutId);

      // The viewports that get a view: switched on, with a view height, not the overall
      // one, up to MAXACTVP less one.
      std::vector<QvSmartPtr<QvDbViewport>> shown;
      const QvSmartPtr<QvDbLayout> layout(layoutId.openObjectOrThrow(kForRead));
      for (QvSmartPtr<LayoutVpIter> it = layout->listViewportsByActivity(); !it->done(); it->step()) {
        QvSmartPtr<QvDbViewport> viewport = QvDbViewport::cast(it->entity(kForRead).get());
        if (viewport && it->objectId() != layout->firstViewportId() && viewport->isSwitchedOn() &&
            std::abs(viewport->modelViewHeight()) > 1e-10 && int(shown.size()) + 1 < drawing->currentMAXACTVP())
          shown.push_back(viewport);
      }
      ASSERT_EQ(helper->viewCount(), shown.size() + 1);
      EXPECT_EQ(helper->viewportIdOf(paper->overallView().get()), layout->firstViewportId());

      helper->updateViews();
      // The view drawing the paper-space entities over the viewports is gone again.
      EXPECT_EQ(helper->viewCount(), shown.size() + 1);
      EXPECT_EQ(paper->viewportRecords().length(), helper->viewCount());
      const QvGeMatrix4x4 m = paper->overallView()->worldToDeviceMatrix();
      std::vector<GsDeviceRect> rects;
      for (std::uint32_t i = 1; i < helper->viewCount(); ++i) {
        const QvDbViewport* viewport = shown[i - 1].get();
        EXPECT_EQ(helper->viewportIdOf(helper->viewByIndex(i)), viewport->selfId());
        const QvGePoint3d c = viewport->paperCenter();
        const double w = viewport->paperWidth();
        const double h = viewport->paperHeight();
        const QvGePoint2d a = throughMatrix(m, c.x - w * 0.5, c.y - h * 0.5);
        const QvGePoint2d b = throughMatrix(m, c.x + w * 0.5, c.y + h * 0.5);
        const GsDeviceRect expected{roundHalfAway(a.x), roundHalfAway(a.y), roundHalfAway(b.x), roundHalfAway(b.y)};
        const GsDeviceRect& rect = helper->viewByIndex(i)->deviceRect();
        EXPECT_EQ(rect.x1, expected.x1);
        EXPECT_EQ(rect.y1, expected.y1);
        EXPECT_EQ(rect.x2, expected.x2);
        EXPECT_EQ(rect.y2, expected.y2);
        rects.push_back(rect);
        // Model units per paper unit scale the linetypes while the layout asks for it.
        QvGsBaseVectorizeView* view = helper->viewByIndex(i);
        EXPECT_DOUBLE_EQ(view->linetypeScaleMultiplier(), layout->psLtScale() ? view->viewFieldWidth() / w : 1.0);
        EXPECT_EQ(view->lineweightScale(), paper->overallView()->lineweightScale());
      }
      // Not plotting, lineweights are hundredths of a millimetre on the sheet: the paper
      // height over the limits' height gives millimetres per drawing unit.
      {
        double paperWidth = 0.0;
        double paperHeight = 0.0;
        layout->getPaperSize(paperWidth, paperHeight);
        const bool turned = layout->getPlotRotation() % 2 == 1;
        const double limitsHeight = layout->limitsMax().y - layout->limitsMin().y;
        const double ratio = std::abs(limitsHeight) > 1e-10 ? (turned ? paperWidth : paperHeight) / limitsHeight : 0.0;
        const double pixels = std::max(m(0, 0), m(1, 1));
        const double shown = std::abs(ratio) > 1e-10 ? 0.01 / ratio * pixels : 0.0;
        // Lineweights switched off give every view a scale of 0.
        const bool display = drawing->currentLWDISPLAY();
        for (const bool lineweights : {display, !display}) {
          SCOPED_TRACE(lineweights);
          drawing->updateLWDISPLAY(lineweights);
          helper->updateViews();
          EXPECT_NEAR(paper->overallView()->lineweightScale(), lineweights ? shown : 0.0, 1e-12);
          for (std::uint32_t i = 1; i < helper->viewCount(); ++i)
            EXPECT_EQ(helper->viewByIndex(i)->lineweightScale(), paper->overallView()->lineweightScale());
        }
        drawing->updateLWDISPLAY(display);
        helper->updateViews();
        EXPECT_EQ(paper->overallView()->linetypeScaleMultiplier(), 1.0);
      }
      // A point in a viewport's rectangle activates its view; one outside them all, the
      // overall view.
      for (std::uint32_t i = 1; i < helper->viewCount(); ++i) {
        const GsDeviceRect& r = rects[i - 1];
        EXPECT_TRUE(helper->makeViewActiveAt(QvGePoint2d((r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2)));
        EXPECT_EQ(helper->activeView().get(), helper->viewByIndex(i));
      }
      EXPECT_TRUE(helper->makeViewActiveAt(QvGePoint2d(kDeviceWidth - 1, kDeviceHeight - 1)));
      EXPECT_EQ(helper->activeView(), paper->overallView());
      if (!shown.empty()) {
        EXPECT_TRUE(helper->makeViewActiveByViewportId(shown.back()->selfId()));
        EXPECT_EQ(helper->activeView().get(), helper->viewByIndex(helper->viewCount() - 1));
      }

      // A clip outline stored for a viewport view reaches the view in device points.
      if (!shown.empty()) {
        const QvGePoint3d c = shown[0]->paperCenter();
        const double r = shown[0]->paperHeight() / 3;
        QvArray<QvGePoint3d> diamond{{c.x - r, c.y, 0}, {c.x, c.y - r, 0}, {c.x + r, c.y, 0}, {c.x, c.y + r, 0}};
        QvArray<std::int32_t> sizes{4, 99};
        paper->storeClipLoops(1, 1, sizes, diamond);
        EXPECT_EQ(paper->viewportRecords()[1].loopCount, 1);
        EXPECT_EQ(paper->viewportRecords()[1].loopSizes.length(), 1u);
        EXPECT_EQ(errorCodeOf([&] { paper->storeClipLoops(1, 2, sizes, diamond); }), eInvalidInput);
        helper->updateViews();
        const std::vector<QvGePoint2d>& points = helper->viewByIndex(1)->clipPoints();
        ASSERT_EQ(points.size(), 4u);
        for (std::uint32_t k = 0; k < 4; ++k) {
          const QvGePoint2d expected = throughMatrix(m, diamond[k].x, diamond[k].y);
          EXPECT_EQ(points[k].x, roundHalfAway(expected.x));
          EXPECT_EQ(points[k].y, roundHalfAway(expected.y));
        }
        const QvGePoint2d centre = throughMatrix(m, c.x, c.y);
        const QvGePoint2d corner = throughMatrix(m, c.x - r * 0.9, c.y - r * 0.9);
        EXPECT_TRUE(helper->viewByIndex(1)->pointInView(centre));
        EXPECT_FALSE(helper->viewByIndex(1)->pointInView(corner));
      }

      // With the sheet and the paper-space entities taken out (from the view that draws
      // them over the viewports too), only model space is drawn, and only inside the
      // viewports' rectangles.
      EXPECT_EQ(paper->paperBlockView() != nullptr, shown.size() > 0 && layout->getDrawViewportsFirst());
      const auto [inside, outside] = litModelSpacePixels(*paper, bitmap, [&rects](int x, int y) {
        return std::any_of(rects.begin(), rects.end(), [x, y](const GsDeviceRect& r) {
          return std::min(r.x1, r.x2) <= x && x <= std::max(r.x1, r.x2) && std::min(r.y1, r.y2) <= y &&
                 y <= std::max(r.y1, r.y2);
        });
      });
      EXPECT_EQ(outside, 0);
      if (!shown.empty()) {
        EXPECT_GT(inside, 0);
      }
      ++layoutsSeen;
      viewportViews += shown.size();
      helper = nullptr;
    }
  }
  EXPECT_GE(layoutsSeen, 2);
  EXPECT_EQ(viewportViews, 2u);
}

// A viewport clipped by a circle of the sheet shows model space only inside the circle.
TEST_F(LayoutHelperTest, ViewportClippedByAnEntityShowsModelSpaceOnlyInsideIt)
{
  const QvSmartPtr<QvDbDatabase> drawing = read("example_2000.dwg");
  QvDbObjectId layoutId;
  {
    const QvSmartPtr<QvDbDictionary> dictionary(drawing->layoutDictionaryId(true).openObjectOrThrow(kForRead));
    layoutId = dictionary->getAt(u"Layout1");
    ASSERT_FALSE(layoutId.isNullId());
  }
  const QvSmartPtr<QvDbLayout> layout(layoutId.openObjectOrThrow(kForRead));
  QvGePoint2d c;
  double radius = 0.0;
  QvDbObjectId viewportId;
  {
    const QvSmartPtr<QvDbViewport> overall(layout->firstViewportId().openObjectOrThrow(kForRead));
    c = QvGePoint2d(overall->paperCenter().x, overall->paperCenter().y);
    radius = std::min(overall->paperWidth(), overall->paperHeight()) / 4;
    const QvSmartPtr<QvDbSymbolTable> table(drawing->viewportTableId().openObjectOrThrow(kForRead));
    const QvSmartPtr<QvDbAbstractViewTableRecord> active(table->getRecordByName(u"*Active", kForRead));
    // The viewport's rectangle reaches well past the circle, and the model fills it.
    viewportId = addViewport(layout->ownedBlockId(), c, radius * 3, radius * 3, active->viewCenter(),
                             active->viewHeight() / 3);
  }
  QvDbObjectId circleId;
  {
    QvSmartPtr<QvDbCircle> circle = QvDbCircle::instantiate();
    circle->putCenter(QvGePoint3d(c.x, c.y, 0.0));
    circle->putRadius(radius);
    QvSmartPtr<QvDbBlockTableRecord>(layout->ownedBlockId().openObjectOrThrow(kForWrite))->appendEntity(circle.get());
    circleId = circle->selfId();
  }
  QvSmartPtr<QvDbViewport>(viewportId.openObjectOrThrow(kForWrite))->setClipEntityId(circleId);
  drawing->setCurrentLayoutById(layoutId);

  const std::unique_ptr<LayoutOnBitmap> shown = showCurrentLayout(drawing.get());
  auto& bitmap = *shown->bitmap;
  const QvSmartPtr<QvGsLayoutHelper>& helper = shown->helper;
  auto* paper = dynamic_cast<QvGsPaperLayoutHelperImpl*>(helper.get());
  ASSERT_TRUE(paper);
  ASSERT_EQ(helper->viewCount(), 2u);
  ASSERT_EQ(helper->viewportIdOf(helper->viewByIndex(1)), viewportId);
  EXPECT_EQ(paper->viewportRecords()[1].loopCount, 1);

  // Only model space is drawn: the sheet and the paper-space entities are taken out.
  helper->updateViews();
  const QvGeMatrix4x4 m = paper->overallView()->worldToDeviceMatrix();
  const QvGePoint2d centre = throughMatrix(m, c.x, c.y);
  const double deviceRadius = throughMatrix(m, c.x + radius, c.y).distance(centre);
  ASSERT_GT(deviceRadius, 10.0);
  const auto [inside, outside] = litModelSpacePixels(*paper, bitmap, [&](int x, int y) {
    return QvGePoint2d(x, y).distance(centre) <= deviceRadius + 1.0;
  });
  EXPECT_EQ(outside, 0);
  EXPECT_GT(inside, 0);
}

// A viewport's frame, made visible, draws in the border colour and the border width: a
// pen of that width centred on the rectangle's edge, of which the view, clipped to its
// rectangle, shows the edge pixel and the half inside.
TEST_F(LayoutHelperTest, ViewportFrameDrawsInTheBorderColourAndWidth)
{
  const QvSmartPtr<QvDbDatabase> drawing = read("example_2000.dwg");
  const QvDbObjectId layoutId = paperLayoutsOf(drawing.get()).front();
  {
    const QvSmartPtr<QvDbLayout> layout(layoutId.openObjectOrThrow(kForRead));
    const QvSmartPtr<QvDbViewport> overall(layout->firstViewportId().openObjectOrThrow(kForRead));
    const QvGePoint2d c(overall->paperCenter().x, overall->paperCenter().y);
    addViewport(layout->ownedBlockId(), c, overall->paperWidth() / 3, overall->paperHeight() / 2, c, 10.0);
  }
  drawing->setCurrentLayoutById(layoutId);
  const std::unique_ptr<LayoutOnBitmap> shown = showCurrentLayout(drawing.get());
  auto* paper = dynamic_cast<QvGsPaperLayoutHelperImpl*>(shown->helper.get());
  ASSERT_TRUE(paper);
  ASSERT_EQ(paper->viewCount(), 2u);
  QvGsBaseVectorizeView* view = paper->viewByIndex(1);
  // The first drawing places the views, and the one of the paper-space entities.
  paper->updateViews();
  const std::vector<std::uint8_t> table = view->lineweightTable();
  QvGePoint2d a;
  QvGePoint2d b;
  view->viewDeviceRect(a, b);
  const int left = int(std::min(a.x, b.x));
  const int top = int(std::min(a.y, b.y));
  const int middleX = int(a.x + b.x) / 2;
  const int middleY = int(a.y + b.y) / 2;
  ASSERT_GT(std::abs(b.x - a.x), 40);
  for (const int width : {1, 3, 5}) {
    SCOPED_TRACE(width);
    // Only the frames draw.
    view->removeAllDrawables();
    view->setBorderVisible(true);
    view->setBorderProperties(RGB(0, 255, 0), width);
    EXPECT_GT(litModelSpacePixels(*paper, *shown->bitmap, [](int, int) { return true; }).first, 0);
    const std::vector<COLORREF> pixels = pixelsOf(*shown->bitmap);
    const auto green = [&](int x, int y) {
      return x >= 0 && y >= 0 && x < kDeviceWidth && y < kDeviceHeight && pixels[std::size_t(y * kDeviceWidth + x)] == RGB(0, 255, 0);
    };
    int across = 0;
    int down = 0;
    for (int k = -8; k <= 8; ++k) {
      across += green(left + k, middleY) ? 1 : 0;
      down += green(middleX, top + k) ? 1 : 0;
    }
    EXPECT_EQ(across, (width + 1) / 2);
    EXPECT_EQ(down, (width + 1) / 2);
    EXPECT_EQ(view->lineweightTable(), table);
  }
}

// Every paper layout of the samples renders, and the sheet lies where the layout's paper
// and the overall view put it: its fill just inside each corner, the background just
// outside the upper-left one (the shadow falls to the lower right).
TEST_F(LayoutHelperTest, PaperLayoutsOfTheSamplesDrawTheirSheet)
{
  int layoutsSeen = 0;
  int pixelsChecked = 0;
  for (const char* name : {"example_2000.dwg", "sample_2000.dwg", "example_2004.dwg", "example_2007.dwg",
                           "example_r14.dwg", "example_r12.dxf"}) {
    const QvSmartPtr<QvDbDatabase> drawing = read(name);
    const std::vector<QvDbObjectId> layouts = paperLayoutsOf(drawing.get());
    EXPECT_FALSE(layouts.empty()) << name;
    for (const QvDbObjectId& layoutId : layouts) {
      const QvSmartPtr<QvDbLayout> layout(layoutId.openObjectOrThrow(kForRead));
      SCOPED_TRACE(std::string(name) + " " + layout->getLayoutName().toUtf8());
      drawing->setCurrentLayoutById(layoutId);
      const std::unique_ptr<LayoutOnBitmap> onBitmap = showCurrentLayout(drawing.get());
      auto* paper = dynamic_cast<QvGsPaperLayoutHelperImpl*>(onBitmap->helper.get());
      ASSERT_TRUE(paper);
      ASSERT_EQ(errorCodeOf([&] { paper->updateViews(); }), eOk);
      const std::vector<COLORREF> pixels = pixelsOf(*onBitmap->bitmap);
      const std::uint32_t fill = onBitmap->context.paletteBackground();
      const COLORREF sheet = RGB(BYTE(fill >> 16), BYTE(fill >> 8), BYTE(fill));
      const QvGeMatrix4x4 m = paper->overallView()->worldToDeviceMatrix();
      QvGePoint3d sheetCorners[4];
      QvGePoint3d printable[4];
      layout->computePaperRectangles(sheetCorners, printable);
      QvGePoint2d a = throughMatrix(m, sheetCorners[0].x, sheetCorners[0].y);
      QvGePoint2d b = throughMatrix(m, sheetCorners[2].x, sheetCorners[2].y);
      const double left = std::min(a.x, b.x);
      const double right = std::max(a.x, b.x);
      const double top = std::min(a.y, b.y);
      const double bottom = std::max(a.y, b.y);
      ++layoutsSeen;
      // Made current, a layout has paper, also one of an old drawing without page set-up
      // (example_r12's paper space is drawn in millimetres, its default sheet in inches:
      // the sheet is small, but there).
      double paperWidth = 0.0;
      double paperHeight = 0.0;
      layout->getPaperSize(paperWidth, paperHeight);
      ASSERT_GT(paperWidth, 0.0);
      ASSERT_GT(paperHeight, 0.0);
      ASSERT_GT(right - left, 6.0);
      ASSERT_GT(bottom - top, 6.0);
      const auto pixelAt = [&](double x, double y) -> COLORREF {
        const int px = roundHalfAway(x);
        const int py = roundHalfAway(y);
        if (px < 0 || py < 0 || px >= kDeviceWidth || py >= kDeviceHeight)
          return CLR_INVALID;
        return pixels[std::size_t(py * kDeviceWidth + px)];
      };
      const double in = 2.0;
      for (const auto& [x, y, dx, dy] : {std::tuple{left, top, in, in}, std::tuple{right, top, -in, in},
                                         std::tuple{left, bottom, in, -in}, std::tuple{right, bottom, -in, -in}}) {
        const COLORREF colour = pixelAt(x + dx, y + dy);
        if (colour != CLR_INVALID) {
          EXPECT_EQ(colour, sheet) << x << "," << y;
          ++pixelsChecked;
        }
      }
      const COLORREF outside = pixelAt(left - in - 1, top - in - 1);
      if (outside != CLR_INVALID) {
        EXPECT_EQ(outside, COLORREF(0));
        ++pixelsChecked;
      }
    }
  }
  EXPECT_GE(layoutsSeen, 6);
  EXPECT_GE(pixelsChecked, layoutsSeen * 4);
}

TEST(PaperDeviceRect, CornersRoundHalfAwayFromZeroWithinThirtyTwoBits)
{
  // A scaling matrix puts paper x·s at device x·s; y likewise.
  const struct
  {
    double scale;
    double x;
    int code;
    std::int32_t expected;
  } cases[] = {
      {1.0, 2.5, eOk, 3},
      {1.0, -2.5, eOk, -3},
      {1.0, 2.4999, eOk, 2},
      {1.0, -0.4, eOk, 0},
      {1.0, 2147483647.0, eOk, 2147483647},
      {1.0, -2147483648.0, eOk, -2147483647 - 1},
      {1.0, 2147483647.5, eArithmeticOverflow, 0},
      {1.0, 2147483648.0, eArithmeticOverflow, 0},
      {1.0, -2147483648.5, eArithmeticOverflow, 0},
      {2.0, 1.25, eOk, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    QvGeMatrix4x4 m;
    m(0, 0) = c.scale;
    m(1, 1) = c.scale;
    GsDeviceRect rect;
    EXPECT_EQ(errorCodeOf([&] { rect = deviceRectOfPaper(m, QvGePoint2d(c.x, 0.0), QvGePoint2d(0.0, c.x)); }), c.code);
    if (c.code == eOk) {
      EXPECT_EQ(rect.x1, c.expected);
      EXPECT_EQ(rect.y1, 0);
      EXPECT_EQ(rect.x2, 0);
      EXPECT_EQ(rect.y2, c.expected);
    }
  }
}

}
