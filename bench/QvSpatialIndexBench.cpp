#include "graphics/gs/QvSiSpatialIndex.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

// Lines inserted into the graphics cache's spatial index: stacked on one spot (pasted in
// place, overlapping blocks) against spread over a grid. Reports inserts per second; the
// stacked ones should cost no more than the spread ones.

namespace {

struct Line : QvSiEntity
{
  QvGeExtents3d box;
  bool extents(QvGeExtents3d& out) const override
  {
    out = box;
    return true;
  }
};

std::vector<Line> makeLines(std::int64_t count, bool stacked)
{
  std::vector<Line> lines(static_cast<std::size_t>(count));
  for (std::int64_t i = 0; i < count; ++i) {
    const double x = stacked ? 0.0 : double(i % 1000) * 12.0;
    const double y = stacked ? 0.0 : double(i / 1000) * 12.0;
    lines[std::size_t(i)].box = QvGeExtents3d(QvGePoint3d(x, y, 0), QvGePoint3d(x + 10.0, y + 4.0, 0));
  }
  return lines;
}

void insertLines(benchmark::State& state, bool stacked)
{
  std::vector<Line> lines = makeLines(state.range(0), stacked);
  for (auto _ : state) {
    auto index = QvSiSpatialIndex::create(false, 30, 20);
    for (Line& line : lines)
      index->insert(&line);
    benchmark::DoNotOptimize(index.get());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_StackedLines(benchmark::State& state)
{
  insertLines(state, true);
}
void BM_SpreadLines(benchmark::State& state)
{
  insertLines(state, false);
}

} // namespace

BENCHMARK(BM_StackedLines)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpreadLines)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
