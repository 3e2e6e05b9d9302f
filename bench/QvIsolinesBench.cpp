#include "database/drawing/QvDbDatabase.h"
#include "database/host/QvDbHostAppServices.h"
#include "database/tables/QvDbBlockTableRecord.h"
#include "QvBenchToolkit.h"
#include "QvCurveCounting.h"
#include "solids/entities/QvDb3dSolid.h"

#include <benchmark/benchmark.h>

#include <string>

// Iso-line segments per second over 1,000 solids, half spheres and half tori, at
// ISOLINES 4 and 16: the first draw, in which each solid computes its iso-lines and
// records them as wires, and the redraw, which replays the wires. A segment is one
// line, circle or arc that reaches the end of the conveyor; the solids' edges count too
// (a sphere and a torus have none).

namespace {

constexpr int kSolids = 1000;

QvSmartPtr<QvDbDatabase> solidsDrawing(QvDbHostAppServices& host, std::int16_t isolines)
{
  QvSmartPtr<QvDbDatabase> drawing = host.makeDatabase(true, 0);
  drawing->databaseImpl()->header().ISOLINES = isolines;
  const QvSmartPtr<QvDbBlockTableRecord> modelSpace(drawing->modelSpaceRecordId().openObjectOrThrow(kForWrite));
  for (int i = 0; i < kSolids; ++i) {
    QvSmartPtr<QvDb3dSolid> solid = QvDb3dSolid::makeObject();
    if (i % 2 == 0)
      solid->createSphere(2.0 + i % 7);
    else
      solid->createTorus(5.0 + i % 5, 1.0);
    modelSpace->appendEntity(solid.get());
  }
  return drawing;
}

void firstDraw(benchmark::State& state, QvDbHostAppServices& host, std::int16_t isolines)
{
  std::uint64_t segments = 0;
  for (auto _ : state) {
    state.PauseTiming();
    QvSmartPtr<QvDbDatabase> drawing = solidsDrawing(host, isolines);
    state.ResumeTiming();
    segments = drawModelSpaceCountingCurves(drawing.get());
    state.PauseTiming();
    drawing = nullptr;
    state.ResumeTiming();
  }
  state.counters["segments"] = double(segments);
  state.counters["segments/s"] = benchmark::Counter(double(segments), benchmark::Counter::kIsIterationInvariantRate);
}

void replay(benchmark::State& state, QvDbHostAppServices& host, std::int16_t isolines)
{
  QvSmartPtr<QvDbDatabase> drawing = solidsDrawing(host, isolines);
  drawModelSpaceCountingCurves(drawing.get());
  std::uint64_t segments = 0;
  for (auto _ : state)
    segments = drawModelSpaceCountingCurves(drawing.get());
  state.counters["segments"] = double(segments);
  state.counters["segments/s"] = benchmark::Counter(double(segments), benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

int main(int argc, char** argv)
{
  BenchDatabaseToolkit toolkit(&argc, argv);
  QvDbHostAppServices& host = toolkit.host();
  for (const std::int16_t isolines : {4, 16}) {
    const std::string count = std::to_string(isolines);
    benchmark::RegisterBenchmark(("isolines/first draw/" + count).c_str(),
                                 [&host, isolines](benchmark::State& s) { firstDraw(s, host, isolines); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark(("isolines/replay/" + count).c_str(), [&host, isolines](benchmark::State& s) {
      replay(s, host, isolines);
    })->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
