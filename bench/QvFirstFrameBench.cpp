#include "database/drawing/QvDbDatabase.h"
#include "database/host/FileStreamBase.h"
#include "graphics/gi/QvGiBlockPool.h"
#include "platform/QvHugePageHeap.h"
#include "QvBenchMeasures.h"
#include "QvBitmapFrame.h"
#include "QvGeneratedDxf.h"
#include "runtime/QvRuntime.h"
#include "runtime/QvRxDynamicLinker.h"
#include "viewer/CPQDwgCtrl.h"
#include "viewer/ViewerHostAppServices.h"
#include "viewer/ViewerServices.h"

#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

// The first frame of generated drawings of 10,000 to 1,000,000 entities at 1280 × 800:
// read, the layout helper on the bitmap device fitted to the extents and its first
// update; a redraw after a pan to and fro, which plays back what the first frame
// recorded; and the same open (read, device, fit, first frame) through the viewer's
// drawing control, also of the drawings that mix entities as real ones do. Reports
// the wall seconds of each step and its CPU seconds (all threads together), the
// allocations per entity, the heap the read alone holds and the heap's peak up to the end
// of the first frame, also as a multiple of the former. Run with QT_QPA_PLATFORM=offscreen
// where no display is there.

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 800;

// A step's CPU and wall seconds and allocations, and the heap it left held.
struct Step
{
  double cpu = 0.0;
  double wall = 0.0;
  std::uint64_t allocations = 0;
  std::int64_t heldBytes = 0;
};

template <class Work>
Step measure(Work&& work)
{
  const std::int64_t live = heapLiveBytes();
  const std::uint64_t allocations = heapAllocations();
  const double started = processCpuSeconds();
  const double startedWall = wallSeconds();
  work();
  return Step{processCpuSeconds() - started, wallSeconds() - startedWall, heapAllocations() - allocations,
              heapLiveBytes() - live};
}

// The heap's peak from now on, above what is live now.
struct PeakMark
{
  std::int64_t base = 0;
  PeakMark() : base(heapLiveBytes()) { markHeapPeak(); }
  std::int64_t peakAbove() const { return heapPeakBytes() - base; }
};

double megabytes(std::int64_t bytes)
{
  return double(bytes) / 1e6;
}

// The generated drawing's file, written once and removed at the end.
struct GeneratedFile
{
  std::filesystem::path path;
  explicit GeneratedFile(std::uint32_t entities, GeneratedKind kind = GeneratedKind::Plain)
      : path(std::filesystem::temp_directory_path() /
             ("qvbench_frame_" + std::to_string(entities) + "." + std::to_string(getpid()) + ".dxf"))
  {
    writeGeneratedDxf(path, entities, false, kind);
  }
  ~GeneratedFile() { std::filesystem::remove(path); }
  QvString name() const { return QvString::fromUtf8(path.string()); }
};

QvSmartPtr<QvDbDatabase> readDrawing(ViewerServices& services, const GeneratedFile& file)
{
  return services.hostServices().readFile(file.name(), kShareDenyWrite, false, QvString());
}

void setCounters(benchmark::State& state, std::uint32_t entities, const Step& read, const Step& frame,
                 std::int64_t peakBytes, std::size_t pooledBytes)
{
  state.counters["readCpuS"] = read.cpu;
  state.counters["frameCpuS"] = frame.cpu;
  state.counters["readFrameCpuS"] = read.cpu + frame.cpu;
  // The goal's figure: the read and the first frame together, as long as the user waits.
  state.counters["readWallS"] = read.wall;
  state.counters["frameWallS"] = frame.wall;
  state.counters["readFrameWallS"] = read.wall + frame.wall;
  state.counters["readAllocsPerEntity"] = double(read.allocations) / entities;
  state.counters["frameAllocsPerEntity"] = double(frame.allocations) / entities;
  state.counters["readHeldMB"] = megabytes(read.heldBytes);
  state.counters["peakMB"] = megabytes(peakBytes);
  // The graphics cache's block pool, which the heap counts leave out, at the frame's end.
  state.counters["cachePoolMB"] = megabytes(std::int64_t(pooledBytes));
  state.counters["peakRssMB"] = peakResidentBytes() / 1e6;
  // The goal: a peak of at most twice what the read holds, the pool counted in.
  state.counters["peakPerReadHeld"] =
      read.heldBytes > 0 ? double(peakBytes + std::int64_t(pooledBytes)) / double(read.heldBytes) : 0.0;
}

// Read, helper, device, fit and first update, each iteration afresh; the drawing is let
// go with the clock stopped.
void firstFrameOnBitmap(benchmark::State& state, ViewerServices& services, std::uint32_t entities)
{
  const GeneratedFile file(entities);
  Step read, frame;
  std::int64_t peak = 0;
  std::size_t pooled = 0;
  for (auto _ : state) {
    const PeakMark mark;
    QvSmartPtr<QvDbDatabase> drawing;
    read = measure([&] { drawing = readDrawing(services, file); });
    std::unique_ptr<BitmapFrame> shown;
    frame = measure([&] {
      shown = std::make_unique<BitmapFrame>(drawing.get(), kWidth, kHeight);
      shown->helper->updateViews();
    });
    peak = mark.peakAbove();
    pooled = QvGiBlockPool::reservedBytes();
    state.PauseTiming();
    shown.reset();
    drawing = nullptr;
    state.ResumeTiming();
  }
  setCounters(state, entities, read, frame, peak, pooled);
}

// Pans and redraws the first frame's view: the graphics cache plays back what it holds.
void panRedrawOnBitmap(benchmark::State& state, ViewerServices& services, std::uint32_t entities)
{
  const GeneratedFile file(entities);
  QvSmartPtr<QvDbDatabase> drawing = readDrawing(services, file);
  auto shown = std::make_unique<BitmapFrame>(drawing.get(), kWidth, kHeight);
  shown->helper->updateViews();
  const std::uint64_t before = heapAllocations();
  for (auto _ : state) {
    shown->pan();
    shown->helper->updateViews();
  }
  state.counters["allocsPerRedraw"] =
      benchmark::Counter(double(heapAllocations() - before), benchmark::Counter::kAvgIterations);
  // The last frame's pixels, hashed, so that a change to the redraw can show it draws the same.
  auto& bitmap = dynamic_cast<ExGsGDIBitmapVectorizeDevice&>(*shown->device);
  std::vector<std::uint8_t> rows(std::size_t(bitmap.scanLineSize()) * bitmap.pixelHeight());
  bitmap.copyScanLines(rows.data(), 0, bitmap.pixelHeight());
  std::uint64_t hash = 14695981039346656037u;
  for (const std::uint8_t byte : rows)
    hash = (hash ^ byte) * 1099511628211u;
  std::fprintf(stderr, "pan_redraw/%u: frame after %lld pans hashes to %016llx\n", unsigned(entities),
               static_cast<long long>(state.iterations()), static_cast<unsigned long long>(hash));
  shown.reset();
  drawing = nullptr;
}

// The viewer's open of the drawing into a shown control, and a pan with its repaint.
void openInControl(benchmark::State& state, std::uint32_t entities, GeneratedKind kind)
{
  const GeneratedFile file(entities, kind);
  const QString path = QString::fromStdString(file.path.string());
  Step open;
  std::int64_t peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto control = std::make_unique<CPQDwgCtrl>();
    control->resize(kWidth, kHeight);
    control->show();
    // Exposed, so that the open's repaint paints at once.
    QCoreApplication::processEvents();
    state.ResumeTiming();
    const PeakMark mark;
    open = measure([&] {
      if (control->OpenDwg(path) != 1)
        state.SkipWithError(control->lastOpenError().toStdString().c_str());
    });
    peak = mark.peakAbove();
    const Step pan = measure([&] {
      control->panByPixels(kWidth / 10, 0);
      control->repaint();
    });
    state.counters["panRedrawCpuS"] = pan.cpu;
    state.PauseTiming();
    control.reset();
    state.ResumeTiming();
  }
  state.counters["openCpuS"] = open.cpu;
  state.counters["openAllocsPerEntity"] = double(open.allocations) / entities;
  state.counters["peakMB"] = megabytes(peak);
}

}

int main(int argc, char** argv)
{
  // Measures the toolkit as the window program runs it: with its heap of huge pages,
  // faulted in ahead of its use.
  warmHeapAhead();
  benchmark::Initialize(&argc, argv);
  QApplication application(argc, argv);
  // Holds the toolkit started for the whole program, as the viewer does.
  auto services = std::make_unique<ViewerServices>();
  // QV_PAN_ITERATIONS pans more often, for a profile of the redraw alone.
  const char* pans = std::getenv("QV_PAN_ITERATIONS");
  const int panIterations = pans && std::atoi(pans) > 0 ? std::atoi(pans) : 10;
  for (const std::uint32_t entities : {10000u, 100000u, 1000000u}) {
    const std::string size = std::to_string(entities);
    const int iterations = entities >= 100000 ? 1 : 3;
    benchmark::RegisterBenchmark(("first_frame/bitmap/" + size).c_str(),
                                 [&services, entities](benchmark::State& state) {
                                   firstFrameOnBitmap(state, *services, entities);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(iterations);
    benchmark::RegisterBenchmark(("pan_redraw/bitmap/" + size).c_str(),
                                 [&services, entities](benchmark::State& state) {
                                   panRedrawOnBitmap(state, *services, entities);
                                 })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(panIterations);
    benchmark::RegisterBenchmark(
        ("first_frame/control/" + size).c_str(),
        [entities](benchmark::State& state) { openInControl(state, entities, GeneratedKind::Plain); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(iterations);
    benchmark::RegisterBenchmark(
        ("first_frame/control_mixed/" + size).c_str(),
        [entities](benchmark::State& state) { openInControl(state, entities, GeneratedKind::Mixed); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(iterations);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  services.reset();
  return 0;
}
