#include "database/drawing/QvDbDatabase.h"
#include "database/graphics/QvGiContextForDbDatabase.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "entities/QvDbLine.h"
#include "graphics/gi/QvGiDrawable.h"
#include "graphics/gs/gdi/ExGsGDIVectorizeDevice.h"
#include "graphics/gs/QvGsBaseVectorizeView.h"
#include "graphics/gs/QvGsModel.h"
#include "graphics/gs/SampleDeviceTestSupport.h"
#include "platform/win32/GdiCanvas.h"
#include "platform/win32/WinGdi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The foreground colour, index 7, drawn by the bitmap device on black: white, whatever
// way an entity comes to it and whichever frame draws it.

namespace {

using ColorRenderTest = SampleDeviceTest;

// A drawable with no traits of its own whose one line asks for index 7 before any other
// colour: the traits it starts from already mean the foreground.
class ForegroundLine : public QvStaticRxObject<QvGiDrawable>
{
public:
  static constexpr double kY = -20;

  std::uint32_t setDrawableAttributes(QvGiDrawableTraits*) const override { return 0; }
  bool drawInWorld(QvGiWorldDraw* draw) const override
  {
    draw->traitsInterface().setColorIndex(kColorIndexForeground);
    const QvGePoint3d points[] = {{-20, kY, 0}, {20, kY, 0}};
    draw->worldGeometry().drawPolyline(2, points);
    return true;
  }
  void drawInViewport(QvGiViewportDraw*) const override {}
  bool hasDatabaseId() const override { return false; }
};

TEST_F(ColorRenderTest, ForegroundEntitiesDrawWhiteOnBlackInEveryFrameDirectOrCached)
{
  // Lines in a new drawing, whose layer "0" has colour 7: by layer first, index 7, by
  // block (the foreground in model space), red, and index 7 again after the red.
  const QvSmartPtr<QvDbDatabase> drawing = host->makeDatabase(true, 0);
  struct Row
  {
    double y;
    std::int16_t color;
    COLORREF expected;
  };
  const Row rows[] = {{16, kColorIndexByLayer, kWhite},
                      {8, kColorIndexForeground, kWhite},
                      {0, kColorIndexByBlock, kWhite},
                      {-8, 1, kRed},
                      {-16, kColorIndexForeground, kWhite}};
  {
    QvSmartPtr<QvDbBlockTableRecord> space(modelSpaceRecordId(drawing.get()).openObjectOrThrow(kForWrite));
    for (const Row& row : rows) {
      QvSmartPtr<QvDbLine> line = QvDbLine::makeObject();
      line->setPropertiesFromDatabase(drawing.get());
      line->putStartPoint(QvGePoint3d(-20, row.y, 0));
      line->putEndPoint(QvGePoint3d(20, row.y, 0));
      line->setColorIndex(row.color);
      space->appendEntity(line.get());
    }
  }
  const QvSmartPtr<QvDbBlockTableRecord> modelSpace(modelSpaceRecordId(drawing.get()).openObjectOrThrow(kForRead));
  QvStaticRxObject<QvGiContextForDbDatabase> context;
  context.bindDatabase(drawing.get());
  ForegroundLine foregroundLine;
  for (const bool cached : {false, true}) {
    SCOPED_TRACE(cached ? "cached" : "direct");
    const QvSmartPtr<QvGsDevice> device = newBitmapDevice();
    auto& bitmap = dynamic_cast<ExGsGDIBitmapVectorizeDevice&>(*device);
    bitmap.setDrawingContext(&context);
    bitmap.setOutputRect(GsDeviceRect{0, 64, 64, 0});
    const QvSmartPtr<QvGsModel> model = cached ? bitmap.newModel() : nullptr;
    if (model)
      dynamic_cast<QvGsBaseModel&>(*model).setOpenDrawableFn(&openForCache);
    const QvSmartPtr<QvGsBaseVectorizeView> view = bitmap.newView();
    bitmap.appendView(view.get());
    view->setLineweightScale(0.0);
    view->setCamera(QvGePoint3d(0, 0, 1), QvGePoint3d(), QvGeVector3d(0, 1, 0), 64, 64, 0);
    view->addDrawable(&foregroundLine, model.get());
    view->addDrawable(modelSpace.get(), model.get());
    ASSERT_EQ(view->cachedDrawableCount(), cached ? 2 : 0);
    for (int frame = 1; frame <= 2; ++frame) {
      SCOPED_TRACE(frame);
      bitmap.invalidateAll();
      bitmap.updateViews();
      // World y is pixel row 32 - y; each line's colour, as "y:colour".
      const auto colorAt = [&](double y) {
        return std::to_string(int(y)) + ":" + std::to_string(GetPixel(bitmap.dibSection().dc(), 32, int(32 - y)));
      };
      std::vector<std::string> drawn{colorAt(ForegroundLine::kY)};
      std::vector<std::string> expected{std::to_string(int(ForegroundLine::kY)) + ":" + std::to_string(kWhite)};
      for (const Row& row : rows) {
        drawn.push_back(colorAt(row.y));
        expected.push_back(std::to_string(int(row.y)) + ":" + std::to_string(row.expected));
      }
      EXPECT_EQ(drawn, expected);
    }
  }
  context.bindDatabase(nullptr);
}

} // namespace
