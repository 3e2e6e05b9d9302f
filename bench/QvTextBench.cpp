#include "database/classes/QvAcadModule.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/graphics/QvGiContextForDbDatabase.h"
#include "database/host/QvDbHostAppServices.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "entities/text/QvDbMText.h"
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
//
// Fragments per second of an MText of 1,000 formatted paragraphs (heights, colours,
// underlines, a font change, a tab, an indent, a stack and a word wrap in each), in a new
// drawing's standard style: "mtext/layout" measures and places the text alone;
// "mtext/first" lays it out and draws it on the same device; "mtext/cached" draws it
// again from the layout it keeps. A fragment is one placed run of one line.
//
// "mtext/words/N" lays out an MText of N characters of two-letter words ("ab ab ..."), as
// a DWF text of one long line comes in: the time of one layout, which grows with N alone
// once the runs' texts grow in amortised steps.
//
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
  return font->createFont(QvString(), arial) == eOk ? QvSmartPtr<QvFont>(font) : QvSmartPtr<QvFont>();
}

// A 1280 × 800 bitmap device on black over a new drawing, with one view.
class Screen
{
public:
  Screen()
  {
    drawing = m_host->makeDatabase(true, 0);
    context.bindDatabase(drawing.get());
    const QvSmartPtr<QvRxModule> gdi = moduleRegistry()->obtainModule(QvString(u"WinGDI"), true);
    m_device = dynamic_cast<QvGsBaseModule&>(*gdi).newBitmapDevice();
    auto& bitmap = dynamic_cast<ExGsGDIBitmapVectorizeDevice&>(*m_device);
    bitmap.setPalette(paletteForBackground(0), 256);
    bitmap.setBackground(0);
    bitmap.setDrawingContext(&context);
    bitmap.setOutputRect(GsDeviceRect{0, kHeight, kWidth, 0});
    view = bitmap.newView();
    bitmap.appendView(view.get());
  }
  ~Screen()
  {
    view = nullptr;
    m_device = nullptr;
    context.bindDatabase(nullptr);
  }
  // Centred on the point, the height shown.
  void look(const QvGePoint3d& at, double height)
  {
    view->setCamera(at + QvGeVector3d(0, 0, 1), at, QvGeVector3d(0, 1, 0), height * kWidth / kHeight, height, 0);
  }
  void drawFrame()
  {
    auto& bitmap = dynamic_cast<ExGsGDIBitmapVectorizeDevice&>(*m_device);
    bitmap.invalidateAll();
    bitmap.updateViews();
  }

private:
  const QvSmartPtr<QvDbHostAppServices> m_host = QvRxObjectImpl<QvDbHostAppServices>::createObject();

public:
  QvSmartPtr<QvDbDatabase> drawing;
  QvStaticRxObject<QvGiContextForDbDatabase> context;
  QvSmartPtr<QvGsBaseVectorizeView> view;

private:
  QvSmartPtr<QvGsDevice> m_device;
};

void drawGlyphs(benchmark::State& state, bool trueType, bool cached)
{
  // The view lets its drawables go when the screen closes.
  QvStaticRxObject<TextBlock> block;
  Screen screen;
  screen.look(QvGePoint3d(100, -100, 0), 220.0 * kHeight / kWidth);
  block.style.putTextSize(4.0);
  block.style.font = newFont(trueType);
  block.style.markShxFont(!trueType);
  block.style.markFontsLoaded(true);
  if (!block.style.font) {
    state.SkipWithError("no font");
    return;
  }
  screen.view->addDrawable(&block, nullptr);
  for (auto _ : state) {
    if (!cached) {
      state.PauseTiming();
      block.style.font = newFont(trueType);
      state.ResumeTiming();
    }
    screen.drawFrame();
  }
  state.SetItemsProcessed(state.iterations() * kLines * std::int64_t(kLine.size()));
}

constexpr int kParagraphs = 1000;

QvString generatedContents()
{
  std::u16string text;
  for (int i = 0; i < kParagraphs; ++i) {
    const std::u16string n = QvString::format(u"%d", i).text();
    const std::u16string color = QvString::format(u"%d", 1 + i % 7).text();
    text += u"\\pxi1,l2,t8;Paragraph " + n + u"\t{\\H1.5x;\\C" + color + u";tall and coloured} \\Lunderlined words\\l" +
            u" with {\\fArial|b1;a face} and \\S" + n + u"/16; of a stack, then enough words to wrap once at the" +
            u" reference width.\\P";
  }
  return QvString(text.c_str());
}

// Draws the MText, kept open, as a drawable without an id of its own.
class MTextBlock : public QvGiDrawable
{
public:
  std::uint32_t setDrawableAttributes(QvGiDrawableTraits*) const override { return 0; }
  bool drawInWorld(QvGiWorldDraw* worldDraw) const override { return text->drawInWorld(worldDraw); }
  void drawInViewport(QvGiViewportDraw*) const override {}
  bool hasDatabaseId() const override { return false; }

  QvSmartPtr<QvDbMText> text;
};

enum class MTextPass
{
  Layout,
  First,
  Cached
};

void layOutMText(benchmark::State& state, MTextPass pass)
{
  QvStaticRxObject<MTextBlock> block;
  Screen screen;
  block.text = QvDbMText::makeObject();
  block.text->putTextHeight(2.5);
  block.text->putWidth(150.0);
  block.text->putContents(generatedContents());
  QvSmartPtr<QvDbBlockTableRecord>(screen.drawing->modelSpaceRecordId().openObjectOrThrow(kForWrite))
      ->appendEntity(block.text.get());
  block.text->computeActualSize();
  const double height = block.text->actualHeight();
  screen.look(QvGePoint3d(75, -height / 2, 0), height);
  screen.view->addDrawable(&block, nullptr);
  std::vector<QvMTextPlacedFragment>& cache = block.text->mtextImpl()->fragmentCache;
  const std::int64_t fragments = std::int64_t(cache.size());
  for (auto _ : state) {
    if (pass != MTextPass::Cached)
      cache.clear();
    if (pass == MTextPass::Layout)
      block.text->computeActualSize();
    else
      screen.drawFrame();
  }
  state.SetItemsProcessed(state.iterations() * fragments);
  state.counters["fragments"] = double(fragments);
  // Closed while its drawing is there.
  block.text = nullptr;
}

void layOutWords(benchmark::State& state)
{
  Screen screen;
  std::u16string words;
  while (words.size() < std::size_t(state.range(0)))
    words += u"ab ";
  words.resize(std::size_t(state.range(0)));
  const QvSmartPtr<QvDbMText> text = QvDbMText::makeObject();
  text->putTextHeight(2.5);
  text->putContents(QvString(words.c_str()));
  QvSmartPtr<QvDbBlockTableRecord>(screen.drawing->modelSpaceRecordId().openObjectOrThrow(kForWrite))
      ->appendEntity(text.get());
  std::vector<QvMTextPlacedFragment>& cache = text->mtextImpl()->fragmentCache;
  for (auto _ : state) {
    cache.clear();
    text->computeActualSize();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

constexpr int kTexts = 100000;
constexpr int kTextColumns = 400;

void drawTexts(benchmark::State& state)
{
  Screen screen;
  {
    const QvSmartPtr<QvDbBlockTableRecord> space(screen.drawing->modelSpaceRecordId().openObjectOrThrow(kForWrite));
    for (int i = 0; i < kTexts; ++i) {
      const QvSmartPtr<QvDbText> text = QvDbText::makeObject();
      space->appendEntity(text.get());
      text->putPosition(QvGePoint3d(6.0 * (i % kTextColumns), 2.0 * (i / kTextColumns), 0.0));
      text->putTextString(QvString::fromUtf8(std::to_string(10000 + i % 90000)));
    }
  }
  const QvSmartPtr<QvDbBlockTableRecord> modelSpace(screen.drawing->modelSpaceRecordId().openObjectOrThrow(kForRead));
  const double width = 6.0 * kTextColumns;
  const double height = 2.0 * kTexts / kTextColumns;
  screen.look(QvGePoint3d(width / 2.0, height / 2.0, 0.0), width * kHeight / kWidth);
  screen.view->addDrawable(modelSpace.get(), nullptr);
  for (auto _ : state)
    screen.drawFrame();
  state.SetItemsProcessed(state.iterations() * kTexts);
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
  for (const auto& [name, pass] : {std::pair{"mtext/layout", MTextPass::Layout}, std::pair{"mtext/first", MTextPass::First},
                                   std::pair{"mtext/cached", MTextPass::Cached}})
    benchmark::RegisterBenchmark(name, [pass](benchmark::State& state) { layOutMText(state, pass); })
        ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("mtext/words", layOutWords)
      ->Arg(25000)
      ->Arg(50000)
      ->Arg(100000)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("texts/100000", drawTexts)->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  stopDatabaseToolkit();
  return 0;
}
