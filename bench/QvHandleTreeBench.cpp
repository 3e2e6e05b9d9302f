#include "database/core/QvStubBTree.h"
#include "database/ids/QvDbObjectId.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

// The handle tree of a drawing of 10,000 to 1,000,000 objects: stubs made in ascending
// handles, as a read makes them, then looked up in a scattered order, as the references
// between objects resolve. Reports the time of a lookup.

namespace {

void findScattered(benchmark::State& state)
{
  const auto count = std::uint64_t(state.range(0));
  QvStubBTree tree;
  for (std::uint64_t handle = 1; handle <= count; ++handle)
    tree.newStub(nullptr, handle);
  // A step prime to the count visits every handle once, far from the one before.
  constexpr std::uint64_t kStep = 7919;
  std::uint64_t at = 0;
  std::uint64_t found = 0;
  for (auto _ : state) {
    at = (at + kStep) % count;
    found += tree.find(at + 1) != nullptr;
  }
  benchmark::DoNotOptimize(found);
}

}

BENCHMARK(findScattered)->ArgName("objects")->Arg(10000)->Arg(100000)->Arg(1000000);

BENCHMARK_MAIN();
