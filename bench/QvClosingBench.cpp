#include "database/classes/QvAcadModule.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/graphics/QvGiContextForDbDatabase.h"
#include "database/host/FileStreamBase.h"
#include "database/host/QvDbHostAppServices.h"
#include "graphics/gs/gdi/ExGsGDIVectorizeDevice.h"
#include "graphics/gs/QvGsModel.h"
#include "graphics/gs/QvGsModule.h"
#include "platform/QvHugePageHeap.h"
#include "QvBenchMeasures.h"
#include "QvGeneratedDxf.h"
#include "runtime/QvBackgroundPalette.h"
#include "runtime/QvRuntime.h"
#include "runtime/QvRxDynamicLinker.h"
#include "services/QvDatabaseToolkit.h"
#include "services/QvHostSystemServices.h"
#include "views/QvGsLayoutHelper.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

// Closes generated DXF drawings of 10,000 to 1,000,000 entities as the drawing control
// drops one: each drawing is read and drawn once on a 1280 x 800 bitmap device, so its
// graphics model holds every entity, then the layout helper (with the model), the
// drawing context and the database are released, in that order. The timed part is the
// release; the counters give the process CPU seconds of each step, the read and the
// first frame beside them. A second benchmark opens the drawing again after it was
// shown: the first is released, the second read and drawn.

namespace {

// A drawing shown through the helper of its current layout on a bitmap device.
struct ShownDrawing
{
  QvSmartPtr<QvDbDatabase> database;
  QvSmartPtr<QvGiContextForDbDatabase> context;
  QvSmartPtr<QvGsLayoutHelper> helper;
};

// Seconds of process CPU time the step takes.
template <class Step>
double cpuSecondsOf(Step&& step)
{
  const double start = processCpuSeconds();
  step();
  return processCpuSeconds() - start;
}

struct OpenTimes
{
  double read = 0.0;
  double firstFrame = 0.0;
  // The nodes of the graphics model after the first frame: one per entity drawn.
  std::uint32_t modelNodes = 0;
};

ShownDrawing openAndDraw(QvDbHostAppServices& host, const QvString& path, OpenTimes& times)
{
  ShownDrawing shown;
  times.read = cpuSecondsOf([&] { shown.database = host.readFile(path, kShareDenyWrite, false, QvString()); });
  times.firstFrame = cpuSecondsOf([&] {
    shown.context = QvGiContextForDbDatabase::makeThroughClass();
    shown.context->bindDatabase(shown.database.get());
    shown.context->enableGraphicsCache(true);
    const QvSmartPtr<QvRxModule> gdi = moduleRegistry()->obtainModule(QvString(u"WinGDI"), true);
    const QvSmartPtr<QvGsDevice> device = dynamic_cast<QvGsBaseModule&>(*gdi).newBitmapDevice();
    auto& bitmap = dynamic_cast<QvGsBaseVectorizeDevice&>(*device);
    bitmap.setPalette(paletteForBackground(0), 256);
    bitmap.setBackground(0);
    bitmap.setOutputRect(GsDeviceRect{0, 800, 1280, 0});
    shown.helper = makeActiveLayoutHelper(device.get(), shown.context.get());
    shown.helper->updateViews();
  });
  if (const auto* model = dynamic_cast<const QvGsBaseModel*>(shown.helper->gsModel()))
    times.modelNodes = model->nodeCount();
  return shown;
}

struct CloseTimes
{
  double helper = 0.0;
  double context = 0.0;
  double database = 0.0;
};

// Releases in the order the drawing control does.
CloseTimes close(ShownDrawing& shown)
{
  CloseTimes times;
  times.helper = cpuSecondsOf([&] { shown.helper = nullptr; });
  times.context = cpuSecondsOf([&] { shown.context = nullptr; });
  times.database = cpuSecondsOf([&] { shown.database = nullptr; });
  return times;
}

void setCounters(benchmark::State& state, const OpenTimes& opened, const CloseTimes& closed)
{
  state.counters["readS"] = opened.read;
  state.counters["firstFrameS"] = opened.firstFrame;
  state.counters["modelNodes"] = opened.modelNodes;
  state.counters["helperCloseS"] = closed.helper;
  state.counters["contextCloseS"] = closed.context;
  state.counters["databaseCloseS"] = closed.database;
}

// Each iteration opens and draws the drawing with the clock stopped, then times its
// close and, with reopen, the open and first frame of the same drawing after it.
void closeDrawing(benchmark::State& state, const std::filesystem::path& file, std::uint32_t entities, bool reopen)
{
  const QvString path = QvString::fromUtf8(file.string());
  QvStaticRxObject<QvDbHostAppServices> host;
  OpenTimes opened;
  CloseTimes closed;
  try {
    writeGeneratedDxf(file, entities, true);
    for (auto _ : state) {
      state.PauseTiming();
      ShownDrawing first = openAndDraw(host, path, opened);
      state.ResumeTiming();
      closed = close(first);
      if (reopen) {
        ShownDrawing second = openAndDraw(host, path, opened);
        state.PauseTiming();
        close(second);
        state.ResumeTiming();
      }
    }
  }
  catch (const QvError& error) {
    state.SkipWithError(error.messageText().toUtf8().c_str());
  }
  std::filesystem::remove(file);
  setCounters(state, opened, closed);
}

void registerGenerated(const std::filesystem::path& folder, std::uint32_t entities)
{
  const std::string name = "generated_" + std::to_string(entities) + ".dxfb";
  const std::filesystem::path file = folder / name;
  for (const bool reopen : {false, true})
    benchmark::RegisterBenchmark(((reopen ? "reopen_" : "close_") + name).c_str(),
                                 [file, entities, reopen](benchmark::State& state) {
                                   closeDrawing(state, file, entities, reopen);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(entities >= 100000 ? 1 : 3);
}

}

int main(int argc, char** argv)
{
  // Measures the toolkit as the window program runs it: with its heap of huge pages,
  // faulted in ahead of its use.
  warmHeapAhead();
  benchmark::Initialize(&argc, argv);
  QvStaticRxObject<QvHostSystemServices> system;
  startDatabaseToolkit(&system, &createDatabaseModule);
  const std::filesystem::path folder = std::filesystem::temp_directory_path();
  for (const std::uint32_t entities : {10000u, 100000u, 1000000u})
    registerGenerated(folder, entities);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  stopDatabaseToolkit();
  return 0;
}
