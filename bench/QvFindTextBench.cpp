// Find text over every DWG and DXF under the samples, subfolders included: each drawing
// is read whole and its layouts walked, since the text searched for is in none of them.
#include "QvTestSupport.h"
#include "viewer/ViewerHostAppServices.h"
#include "viewer/ViewerServices.h"
#include "viewer/browser/TextFinder.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

namespace {

void searchTheSamples(benchmark::State& state, ViewerServices& services)
{
  std::int64_t drawings = 0;
  for (auto _ : state) {
    TextFinder finder;
    finder.searchText = QStringLiteral("no drawing holds this text");
    finder.includeSubfolders = true;
    finder.collectFolder(QString::fromUtf8(samplesFolder()));
    drawings += finder.foundPaths.size();
    finder.searchFiles(services.hostServices());
    benchmark::DoNotOptimize(finder.foundPaths.size());
  }
  state.counters["drawings/s"] = benchmark::Counter(double(drawings), benchmark::Counter::kIsRate);
}

} // namespace

int main(int argc, char** argv)
{
  QCoreApplication application(argc, argv);
  ViewerServices services;
  benchmark::RegisterBenchmark("FindText/samples", searchTheSamples, std::ref(services))
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
