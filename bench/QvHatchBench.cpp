#include "database/drawing/QvDbDatabase.h"
#include "database/graphics/QvGiContextForDbDatabase.h"
#include "database/host/FileStreamBase.h"
#include "database/host/QvDbHostAppServices.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "database/tables/QvDbSymbolTable.h"
#include "entities/hatch/QvDbHatch.h"
#include "geometry/QvGeCircArc2d.h"
#include "geometry/QvGeLineSeg2d.h"
#include "graphics/gs/gdi/ExGsGDIVectorizeDevice.h"
#include "graphics/gs/QvGsBaseVectorizeView.h"
#include "graphics/gs/QvGsModule.h"
#include "QvBenchToolkit.h"
#include "QvTestSupport.h"
#include "runtime/QvBackgroundPalette.h"
#include "runtime/QvRuntime.h"
#include "runtime/QvRxDynamicLinker.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

// Hatch geometry built and drawn on a 1280 × 800 bitmap device: pattern strokes per
// second and fill triangles per second. Every frame empties the hatches' caches first, so
// that each frame sweeps every boundary again ("drawn"); "built" builds the caches alone. Two drawings: 10,000 generated hatches,
// ANSI31 and SOLID in turn, over loops of lines and arcs with a square island each, the
// whole grid in view; and the hatch of example_2000.dwg, zoomed in on it, as drawn
// (pattern ANGLE) and turned solid.

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 800;
constexpr int kGrid = 100;
constexpr double kPitch = 12.0;
const QvDbHandleValue kExampleHatch(0x24F);

// An outer loop of three lines and a half circle (or a polyline with a bulge), and a
// square island.
void addGeneratedHatch(QvDbBlockTableRecord* modelSpace, int i)
{
  const double x = (i % kGrid) * kPitch;
  const double y = (i / kGrid) * kPitch;
  QvSmartPtr<QvDbHatch> hatch = QvDbHatch::makeObject();
  modelSpace->appendEntity(hatch.get());
  hatch->putPatternByName(kHatchPredefined, i % 2 == 0 ? u"ANSI31" : u"SOLID");
  if (i % 4 < 2) {
    std::vector<std::unique_ptr<QvGeCurve2d>> edges;
    edges.push_back(std::make_unique<QvGeLineSeg2d>(QvGePoint2d(x, y), QvGePoint2d(x + 10, y)));
    edges.push_back(std::make_unique<QvGeLineSeg2d>(QvGePoint2d(x + 10, y), QvGePoint2d(x + 10, y + 5)));
    auto arc = std::make_unique<QvGeCircArc2d>();
    arc->assignArc(QvGePoint2d(x + 5, y + 5), 5.0, 0.0, kGePi, QvGeVector2d::xAxisVector, false);
    edges.push_back(std::move(arc));
    edges.push_back(std::make_unique<QvGeLineSeg2d>(QvGePoint2d(x, y + 5), QvGePoint2d(x, y)));
    hatch->appendEdgeLoop(1, std::move(edges));
  } else {
    hatch->addPolylineBoundary(1 | kHatchLoopPolyline,
                               QvGePoint2dArray{{x, y}, {x + 10, y}, {x + 10, y + 8}, {x, y + 8}},
                               QvGeDoubleArray{0.0, 0.4, 0.0, 0.0});
  }
  std::vector<std::unique_ptr<QvGeCurve2d>> island;
  const QvGePoint2d corners[] = {{x + 3, y + 2}, {x + 7, y + 2}, {x + 7, y + 5}, {x + 3, y + 5}};
  for (int k = 0; k < 4; ++k)
    island.push_back(std::make_unique<QvGeLineSeg2d>(corners[k], corners[(k + 1) % 4]));
  hatch->appendEdgeLoop(0, std::move(island));
}

// Strokes or triangles that the hatches' caches hold.
std::int64_t cachedItems(const std::vector<QvSmartPtr<QvDbHatch>>& hatches, bool solid)
{
  std::int64_t items = 0;
  for (const QvSmartPtr<QvDbHatch>& hatch : hatches) {
    const QvDbHatchImpl* d = hatch->impl();
    if (d->solidFill != solid)
      continue;
    items += solid ? (d->fillCache ? d->fillCache->faceList.length() / 4 : 0) : d->strokeStarts.length();
  }
  return items;
}

// Draws the pattern hatches (counting their strokes) or the solid ones (counting their
// triangles) in the view, frame after frame.
void drawHatches(benchmark::State& state, QvDbDatabase* drawing, const std::vector<QvSmartPtr<QvDbHatch>>& hatches,
                 const QvGePoint3d& target, double field, bool solid)
{
  QvStaticRxObject<QvGiContextForDbDatabase> context;
  context.bindDatabase(drawing);
  const QvSmartPtr<QvRxModule> gdi = moduleRegistry()->obtainModule(QvString(u"WinGDI"), true);
  QvSmartPtr<QvGsDevice> device = dynamic_cast<QvGsBaseModule&>(*gdi).newBitmapDevice();
  auto& bitmap = dynamic_cast<ExGsGDIBitmapVectorizeDevice&>(*device);
  bitmap.setPalette(paletteForBackground(0), 256);
  bitmap.setBackground(0);
  bitmap.setDrawingContext(&context);
  bitmap.setOutputRect(GsDeviceRect{0, kHeight, kWidth, 0});
  QvSmartPtr<QvGsBaseVectorizeView> view = bitmap.newView();
  bitmap.appendView(view.get());
  view->setCamera(target + QvGeVector3d(0, 0, 1), target, QvGeVector3d(0, 1, 0), field, field * kHeight / kWidth, 0);
  for (const QvSmartPtr<QvDbHatch>& hatch : hatches)
    if (hatch->isSolidFill() == solid)
      view->addDrawable(hatch.get(), nullptr);
  std::int64_t items = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (const QvSmartPtr<QvDbHatch>& hatch : hatches)
      hatch->impl()->clearCaches();
    state.ResumeTiming();
    bitmap.invalidateAll();
    bitmap.updateViews();
    state.PauseTiming();
    items += cachedItems(hatches, solid);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(items);
  view = nullptr;
  device = nullptr;
  context.bindDatabase(nullptr);
}

// Builds the caches alone, at the deviation a view of the field would ask for.
void buildHatches(benchmark::State& state, const std::vector<QvSmartPtr<QvDbHatch>>& hatches, double field, bool solid)
{
  const double deviation = field / kWidth / 2.0;
  std::int64_t items = 0;
  for (auto _ : state) {
    for (const QvSmartPtr<QvDbHatch>& hatch : hatches) {
      QvDbHatchImpl* d = hatch->impl();
      if (d->solidFill != solid)
        continue;
      d->cacheDeviation = deviation;
      d->generateHatchGeometry(1000000, hatch->patternOrigin());
    }
    state.PauseTiming();
    items += cachedItems(hatches, solid);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(items);
}

struct Drawing
{
  QvSmartPtr<QvDbDatabase> database;
  std::vector<QvSmartPtr<QvDbHatch>> hatches;
};

Drawing generatedDrawing(QvDbHostAppServices* host)
{
  Drawing drawing;
  drawing.database = host->makeDatabase(true, 0);
  const QvSmartPtr<QvDbBlockTableRecord> modelSpace(
      modelSpaceRecordId(drawing.database.get()).openObjectOrThrow(kForWrite));
  for (int i = 0; i < kGrid * kGrid; ++i)
    addGeneratedHatch(modelSpace.get(), i);
  for (QvSmartPtr<QvDbObjectIterator> it = modelSpace->makeEntityIterator(); !it->done(); it->step())
    drawing.hatches.push_back(QvDbHatch::cast(it->entity(kForRead).get()));
  return drawing;
}

} // namespace

int main(int argc, char** argv)
{
  BenchDatabaseToolkit toolkit(&argc, argv);
  QvDbHostAppServices& host = toolkit.host();
  Drawing generated = generatedDrawing(&host);
  const double side = kGrid * kPitch;
  for (const bool solid : {false, true}) {
    const std::string name = solid ? "hatches/generated/fill-triangles" : "hatches/generated/pattern-strokes";
    benchmark::RegisterBenchmark((name + "/drawn").c_str(), [&, solid](benchmark::State& state) {
      drawHatches(state, generated.database.get(), generated.hatches, QvGePoint3d(side / 2, side / 2, 0), side * 1.05,
                  solid);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((name + "/built").c_str(), [&, solid](benchmark::State& state) {
      buildHatches(state, generated.hatches, side * 1.05, solid);
    })->Unit(benchmark::kMillisecond);
  }

  Drawing example;
  example.database =
      host.readFile(QvString::fromUtf8(sampleFile("example_2000.dwg").string()), kShareDenyWrite, false, QvString());
  example.hatches.push_back(
      QvDbHatch::cast(example.database->idFromHandle(kExampleHatch).openObjectOrThrow(kForWrite).get()));
  // The hatch's loop spans about 1020 to 1405 in x and 1075 to 1505 in y.
  const QvGePoint3d centre(1211, 1290, 0);
  for (const bool solid : {false, true}) {
    const std::string name = solid ? "hatches/example_2000/fill-triangles" : "hatches/example_2000/pattern-strokes";
    // The solid runs come last and turn the hatch solid first.
    const auto form = [&example, solid] {
      if (solid != example.hatches[0]->isSolidFill())
        example.hatches[0]->putPatternByName(kHatchPredefined, u"SOLID");
    };
    benchmark::RegisterBenchmark((name + "/drawn").c_str(), [&, solid, form](benchmark::State& state) {
      form();
      drawHatches(state, example.database.get(), example.hatches, centre, 520, solid);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((name + "/built").c_str(), [&, solid, form](benchmark::State& state) {
      form();
      buildHatches(state, example.hatches, 520, solid);
    })->Unit(benchmark::kMillisecond);
  }

  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
