#include "database/classes/QvAcadModule.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbObjectCounts.h"
#include "database/host/FileStreamBase.h"
#include "database/host/QvDbHostAppServices.h"
#include "DwgSamples.h"
#include "platform/QvHugePageHeap.h"
#include "QvBenchMeasures.h"
#include "QvGeneratedDxf.h"
#include "QvTestSupport.h"
#include "services/QvDatabaseToolkit.h"
#include "services/QvHostSystemServices.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

// Reads drawings in full, as the program opens a drawing: the R13 to 2007 DWG samples,
// every DXF sample, and DXF drawings of 10,000 to 1,000,000 entities that this program
// writes, text and binary, to show how load time and memory grow with size. Reports the
// objects read per second, the heap the loaded drawing holds and the process's peak
// resident size so far (the generated drawings run smallest first), and the heap
// allocations each read makes per object. Drawings that are converted to the current
// version (DXF, R12 and older) report the conversion's time and its share of the read.

namespace {

using Clock = std::chrono::steady_clock;

// Host services whose meter clocks the version conversion: from its start to its stop.
class ConversionClockHost : public QvDbHostAppServices
{
public:
  QvDbHostAppProgressMeter* acquireProgressMeter() override { return &m_meter; }
  double conversionSeconds() const { return m_meter.seconds; }

private:
  struct Meter : QvDbHostAppProgressMeter
  {
    void start(const QvString& text) override
    {
      timing = text == u"Database conversion : ";
      started = Clock::now();
    }
    void stop() override
    {
      if (timing)
        seconds += std::chrono::duration<double>(Clock::now() - started).count();
      timing = false;
    }
    bool timing = false;
    Clock::time_point started;
    double seconds = 0.0;
  } m_meter;
};

QvSmartPtr<QvDbDatabase> readDrawing(QvDbHostAppServices& host, const QvString& path)
{
  return host.readFile(path, kShareDenyWrite, false, QvString());
}

std::uint32_t objectCount(QvDbDatabase* drawing)
{
  std::uint32_t total = 0;
  for (const QvDbClassCount& entry : objectCountsByClass(drawing))
    total += entry.count;
  return total;
}

double heapInUse()
{
  const struct mallinfo2 heap = mallinfo2();
  return double(heap.uordblks + heap.hblkhd);
}

// Times each read; the drawing is let go with the clock stopped. The objects are
// counted in the drawing itself, or given for a generated one.
void loadDrawing(benchmark::State& state, const QvString& path, std::uint32_t objects)
{
  QvStaticRxObject<ConversionClockHost> host;
  double heldBytes = 0.0;
  std::uint64_t allocations = 0;
  double readSeconds = 0.0;
  double conversionSeconds = 0.0;
  try {
    if (objects == 0)
      objects = objectCount(readDrawing(host, path).get());
    for (auto _ : state) {
      const double before = heapInUse();
      const std::uint64_t allocationsBefore = heapAllocations();
      const double conversionBefore = host.conversionSeconds();
      const Clock::time_point started = Clock::now();
      QvSmartPtr<QvDbDatabase> drawing = readDrawing(host, path);
      state.PauseTiming();
      readSeconds += std::chrono::duration<double>(Clock::now() - started).count();
      conversionSeconds += host.conversionSeconds() - conversionBefore;
      allocations = heapAllocations() - allocationsBefore;
      heldBytes = heapInUse() - before;
      drawing.release();
      state.ResumeTiming();
    }
  }
  catch (const QvError& error) {
    state.SkipWithError(error.messageText().toUtf8().c_str());
    return;
  }
  state.counters["objects"] = objects;
  state.counters["objects/s"] = benchmark::Counter(objects, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["heldMB"] = heldBytes / 1e6;
  if (heapCounted())
    state.counters["allocs/object"] = double(allocations) / objects;
  state.counters["peakRssMB"] = peakResidentBytes() / 1e6;
  state.counters["fileMB"] = double(std::filesystem::file_size(path.toUtf8())) / 1e6;
  if (conversionSeconds > 0.0) {
    state.counters["conversionMs"] =
        benchmark::Counter(conversionSeconds * 1e3 / double(state.iterations()), benchmark::Counter::kDefaults);
    state.counters["conversionShare"] = conversionSeconds / readSeconds;
  }
}

void registerSample(const std::string& name)
{
  const QvString path = QvString::fromUtf8(sampleFile(name).string());
  benchmark::RegisterBenchmark(name.c_str(), [path](benchmark::State& state) { loadDrawing(state, path, 0); })
      ->Unit(benchmark::kMillisecond);
}

// The generated drawing's objects: its entities beside those of the drawing it grows from.
void registerGenerated(const std::filesystem::path& folder, std::uint32_t entities, bool binary)
{
  const std::string name = "generated_" + std::to_string(entities) + (binary ? ".dxfb" : ".dxf");
  const std::filesystem::path file = folder / name;
  const QvString path = QvString::fromUtf8(file.string());
  benchmark::RegisterBenchmark(name.c_str(),
                               [file, path, entities, binary](benchmark::State& state) {
                                 try {
                                   writeGeneratedDxf(file, entities, binary);
                                 }
                                 catch (const QvError& error) {
                                   state.SkipWithError(error.messageText().toUtf8().c_str());
                                   return;
                                 }
                                 loadDrawing(state, path, 0);
                                 std::filesystem::remove(file);
                               })
      ->Unit(benchmark::kMillisecond)
      ->Iterations(entities >= 1000000 ? 1 : 3);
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
  for (const auto* samples : {&kR13ToR2000Samples, &kR2004Samples, &kR2007Samples, &kDxfSamples})
    for (const std::string& name : *samples)
      registerSample(name);
  // A folder of this run's own: runs side by side must not remove each other's drawings.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("qvbench_loading." + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  for (const std::uint32_t entities : {10000u, 100000u, 1000000u})
    for (const bool binary : {false, true})
      registerGenerated(folder, entities, binary);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(folder);
  stopDatabaseToolkit();
  return 0;
}
