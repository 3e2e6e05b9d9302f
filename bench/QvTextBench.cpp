#include "database/classes/QvAcadModule.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/graphics/QvGiContextForDbDatabase.h"
#include "database/host/QvDbHostAppServices.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"
#include "entities/text/QvDbText.h"
#include "fonts/QvBuiltinStrokeFont.h"
#include "fonts/QvStrokeFont.h"
#include "fonts/QvTrueTypeFont.h"
#include "graphics/gi/QvGiCommonDraw.h"
#include "graphics/gi/QvGiDrawableTraits.h"
#include "graphics/gi/QvGiGeometry.h"
#include "graphics/gi/QvGiTextStyle.h"
#include "graphics/gs/gdi/ExGsGDIVectorizeDevice.h"
#include "graphics/gs/QvGsBaseVectorizeView.h"
#include "graphics/gs/QvGsModule.h"
#include "runtime/QvBackgroundPalette.h"
#include "runtime/QvRuntime.h"
#include "runtime/QvRxDynamicLinker.h"
#include "services/QvDatabaseToolkit.h"
#include "services/QvHostSystemServices.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

// Glyphs per second drawn on a 1280 × 800 bitmap device through the drawing context, as
// an entity's text draws: with the built-in stroke font and with a TrueType face (the
// stand-in for Arial). "first" draws with fonts made anew for each frame, so that every
// glyph's shape is run or its outline converted; "cached" draws with the same fonts, whose
// glyphs are kept. The view keeps no graphics cache: every frame draws every glyph.
// "texts" draws the model space of a generated drawing of 100,000 TEXT entities (five
// characters each in the "Standard" style, on a grid filling the view): TEXT entities per
// second.

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 800;
constexpr int kLines = 40;
const std::u16string kLine = u"The quick brown fox jumps over the lazy dog 0123456";

// Lines of text in one style.
class TextBlock : public QvGiDrawable
{
public:
  std::uint32_t setDrawableAttributes(QvGiDrawableTraits*) const override { return 0; }
  bool drawInWorld(QvGiWorldDraw* worldDraw) const override
  {
    worldDraw->traitsInterface().setColorIndex(2);
    for (int i = 0; i < kLines; ++i)
      worldDraw->geometryInterface().drawTextStyled(QvGePoint3d(0, -5.0 * i, 0), QvGeVector3d::zAxisVector,
                                                    QvGeVector3d::xAxisVector, kLine.c_str(), -1, false, style);
    return true;
  }
  void drawInViewport(QvGiViewportDraw*) const override {}
  bool hasDatabaseId() const override { return false; }

  QvGiTextStyle style;
};

QvSmartPtr<QvFont> newFont(bool trueType)
{
  if (!trueType)
    return loadStrokeFont(kBuiltinStrokeFontText);
  QvFontDescriptor arial;
  arial.typeface = QvString(u"Arial");
  const QvSmartPtr<QvTrueTypeFont> font = QvRxObjectImpl<QvTrueTypeFont>::createObject();
  return font->createFont(QvString(), arial) ? QvSmartPtr<QvFont>(font) : QvSmartPtr<QvFont>();
}

void drawGlyphs(benchmark::State& state, bool trueType, bool cached)
{
  const QvSmartPtr<QvDbHostAppServices> host = QvRxObjectImpl<QvDbHostAppServices>::createObject();
  const QvSmartPtr<QvDbDatabase> drawing = host->makeDatabase(true, 0);
  QvStaticRxObject<QvGiContextForDbDatabase> context;
  context.bindDatabase(drawing.get());
  const QvSmartPtr<QvRxModule> gdi = moduleRegistry()->obtainModule(QvString(u"WinGDI"), true);
  QvSmartPtr<QvGsDevice> device = dynamic_cast<QvGsBaseModule&>(*gdi).newBitmapDevice();
  auto& bitmap = dynamic_cast<ExGsGDIBitmapVectorizeDevice&>(*device);
  bitmap.setPalette(paletteForBackground(0), 256);
  bitmap.setBackground(0);
  bitmap.setDrawingContext(&context);
  bitmap.setOutputRect(GsDeviceRect{0, kHeight, kWidth, 0});
  QvSmartPtr<QvGsBaseVectorizeView> view = bitmap.newView();
  bitmap.appendView(view.get());
  view->setCamera(QvGePoint3d(100, -100, 1), QvGePoint3d(100, -100, 0), QvGeVector3d(0, 1, 0), 220, 220.0 * kHeight / kWidth,
                  0);
  QvStaticRxObject<TextBlock> block;
  block.style.putTextSize(4.0);
  block.style.font = newFont(trueType);
  block.style.markShxFont(!trueType);
  block.style.markFontsLoaded(true);
  if (!block.style.font) {
    state.SkipWithError("no font");
    return;
  }
  view->addDrawable(&block, nullptr);
  for (auto _ : state) {
    if (!cached) {
      state.PauseTiming();
      block.style.font = newFont(trueType);
      state.ResumeTiming();
    }
    bitmap.invalidateAll();
    bitmap.updateViews();
  }
  state.SetItemsProcessed(state.iterations() * kLines * std::int64_t(kLine.size()));
  view = nullptr;
  device = nullptr;
  context.bindDatabase(nullptr);
}

constexpr int kTexts = 100000;
constexpr int kTextColumns = 400;

void drawTexts(benchmark::State& state)
{
  const QvSmartPtr<QvDbHostAppServices> host = QvRxObjectImpl<QvDbHostAppServices>::createObject();
  const QvSmartPtr<QvDbDatabase> drawing = host->makeDatabase(true, 0);
  {
    const QvSmartPtr<QvDbBlockTableRecord> space(modelSpaceRecordId(drawing.get()).openObjectOrThrow(kForWrite));
    for (int i = 0; i < kTexts; ++i) {
      const QvSmartPtr<QvDbText> text = QvDbText::makeObject();
      space->appendEntity(text.get());
      text->putPosition(QvGePoint3d(6.0 * (i % kTextColumns), 2.0 * (i / kTextColumns), 0.0));
      text->putTextString(QvString::fromUtf8(std::to_string(10000 + i % 90000)));
    }
  }
  const QvSmartPtr<QvDbBlockTableRecord> modelSpace(modelSpaceRecordId(drawing.get()).openObjectOrThrow(kForRead));
  QvStaticRxObject<QvGiContextForDbDatabase> context;
  context.bindDatabase(drawing.get());
  const QvSmartPtr<QvRxModule> gdi = moduleRegistry()->obtainModule(QvString(u"WinGDI"), true);
  QvSmartPtr<QvGsDevice> device = dynamic_cast<QvGsBaseModule&>(*gdi).newBitmapDevice();
  auto& bitmap = dynamic_cast<ExGsGDIBitmapVectorizeDevice&>(*device);
  bitmap.setPalette(paletteForBackground(0), 256);
  bitmap.setBackground(0);
  bitmap.setDrawingContext(&context);
  bitmap.setOutputRect(GsDeviceRect{0, kHeight, kWidth, 0});
  QvSmartPtr<QvGsBaseVectorizeView> view = bitmap.newView();
  bitmap.appendView(view.get());
  const double width = 6.0 * kTextColumns;
  const double height = 2.0 * kTexts / kTextColumns;
  const QvGePoint3d middle(width / 2.0, height / 2.0, 0.0);
  view->setCamera(middle + QvGeVector3d(0, 0, 1), middle, QvGeVector3d(0, 1, 0), width, width * kHeight / kWidth, 0);
  view->addDrawable(modelSpace.get(), nullptr);
  for (auto _ : state) {
    bitmap.invalidateAll();
    bitmap.updateViews();
  }
  state.SetItemsProcessed(state.iterations() * kTexts);
  view = nullptr;
  device = nullptr;
  context.bindDatabase(nullptr);
}

}

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  QvStaticRxObject<QvHostSystemServices> system;
  startDatabaseToolkit(&system, &createDatabaseModule);
  for (const bool trueType : {false, true}) {
    for (const bool cached : {false, true}) {
      const std::string name = std::string("glyphs/") + (trueType ? "truetype/" : "stroke/") + (cached ? "cached" : "first");
      benchmark::RegisterBenchmark(name.c_str(), [trueType, cached](benchmark::State& state) {
        drawGlyphs(state, trueType, cached);
      })->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::RegisterBenchmark("texts/100000", drawTexts)->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  stopDatabaseToolkit();
  return 0;
}
