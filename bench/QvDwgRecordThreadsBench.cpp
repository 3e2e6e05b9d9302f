// DWG drawings of the samples read in full, their object records taken out of the file
// on the loading thread alone and beside it on worker threads: the wall time of each
// read (the workers' time shows in the process's CPU time, not in the read's), and the
// objects read per second.
#include "database/classes/QvAcadModule.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbObjectCounts.h"
#include "database/host/FileStreamBase.h"
#include "database/host/QvDbHostAppServices.h"
#include "fileio/dwg/QvDwgFileLoader.h"
#include "QvTestSupport.h"
#include "services/QvDatabaseToolkit.h"
#include "services/QvHostSystemServices.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

QvSmartPtr<QvDbDatabase> readDrawing(QvDbHostAppServices& host, const QvString& path)
{
  return host.readFile(path, kShareDenyWrite, false, QvString());
}

// Threads 0 is the automatic choice, by the drawing's count of objects.
void readWithThreads(benchmark::State& state, const std::string& name)
{
  const unsigned threads = unsigned(state.range(0));
  const QvString path = QvString::fromUtf8(sampleFile(name).string());
  QvStaticRxObject<QvDbHostAppServices> host;
  const unsigned before = dwgRecordThreads();
  setDwgRecordThreads(threads);
  std::uint32_t objects = 0;
  try {
    for (const QvDbClassCount& entry : objectCountsByClass(readDrawing(host, path).get()))
      objects += entry.count;
    for (auto _ : state) {
      QvSmartPtr<QvDbDatabase> drawing = readDrawing(host, path);
      state.PauseTiming();
      drawing.release();
      state.ResumeTiming();
    }
  } catch (const QvError& error) {
    state.SkipWithError(error.messageText().toUtf8().c_str());
  }
  setDwgRecordThreads(before);
  state.counters["objects"] = objects;
  state.counters["objects/s"] = benchmark::Counter(objects, benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  QvStaticRxObject<QvHostSystemServices> system;
  startDatabaseToolkit(&system, &createDatabaseModule);
  for (const std::string name :
       {"example_r13.dwg", "example_r14.dwg", "example_2000.dwg", "example_2004.dwg", "example_2007.dwg"}) {
    benchmark::RegisterBenchmark(name.c_str(), [name](benchmark::State& state) { readWithThreads(state, name); })
        ->ArgName("threads")
        ->Arg(1)
        ->Arg(2)
        ->Arg(4)
        ->Arg(0)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  stopDatabaseToolkit();
  return 0;
}
