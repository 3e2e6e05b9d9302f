#include "database/classes/QvAcadModule.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbObjectCounts.h"
#include "database/host/FileStreamBase.h"
#include "database/host/QvDbHostAppServices.h"
#include "DwgSamples.h"
#include "QvTestSupport.h"
#include "services/QvDatabaseToolkit.h"
#include "services/QvHostSystemServices.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

// Reads each R13 to 2007 sample drawing in full, as the program opens a drawing, and
// reports the objects read per second.

namespace {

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

void loadDrawing(benchmark::State& state, const QvString& path)
{
  QvStaticRxObject<QvDbHostAppServices> host;
  std::uint32_t objects = 0;
  try {
    objects = objectCount(readDrawing(host, path).get());
    for (auto _ : state) {
      QvSmartPtr<QvDbDatabase> drawing = readDrawing(host, path);
      benchmark::DoNotOptimize(drawing.get());
    }
  }
  catch (const QvError& error) {
    state.SkipWithError(error.messageText().toUtf8().c_str());
    return;
  }
  state.counters["objects"] = objects;
  state.counters["objects/s"] = benchmark::Counter(objects, benchmark::Counter::kIsIterationInvariantRate);
}

}

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  QvStaticRxObject<QvHostSystemServices> system;
  startDatabaseToolkit(&system, &createDatabaseModule);
  std::vector<std::string> names = kR13ToR2000Samples;
  names.insert(names.end(), kR2004Samples.begin(), kR2004Samples.end());
  names.insert(names.end(), kR2007Samples.begin(), kR2007Samples.end());
  for (const std::string& name : names) {
    const QvString path = QvString::fromUtf8(sampleFile(name).string());
    benchmark::RegisterBenchmark(name.c_str(), [path](benchmark::State& state) { loadDrawing(state, path); })
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  stopDatabaseToolkit();
  return 0;
}
