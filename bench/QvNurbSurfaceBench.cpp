#include "geometry/QvGeNurbSurface.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

// NURBS surface evaluations and point inversions per second, on a rational bicubic
// surface of 12 × 12 control points (81 knot-span patches). The inversions run over
// 1,000 points of the surface: the first pass fills the sample cache, which later
// inversions reuse.

namespace {

QvGeKnotSequence clampedKnots(int count)
{
  QvGeDoubleArray knots;
  for (int k = 0; k < count + 4; ++k)
    knots.append(std::clamp(k - 3, 0, count - 3));
  return QvGeKnotSequence(knots);
}

QvGeNurbSurface benchSurface()
{
  const int n = 12;
  QvGePoint3dArray points;
  QvGeDoubleArray weights;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      points.append(QvGePoint3d(i, j, std::sin(0.9 * i) * std::cos(0.6 * j) + 0.05 * i * j));
      weights.append(1.0 + 0.25 * ((i + j) % 3));
    }
  QvGeNurbSurface surface;
  surface.set(3, 3, 0, 0, n, n, points, weights, clampedKnots(n), clampedKnots(n));
  return surface;
}

std::vector<QvGePoint2d> randomParameters(int count)
{
  std::mt19937 random(160);
  std::uniform_real_distribution<double> parameter(0.0, 9.0);
  std::vector<QvGePoint2d> params;
  for (int k = 0; k < count; ++k)
    params.emplace_back(parameter(random), parameter(random));
  return params;
}

void BM_NurbSurfaceEvaluations(benchmark::State& state)
{
  const QvGeNurbSurface surface = benchSurface();
  const std::vector<QvGePoint2d> params = randomParameters(1000);
  for (auto _ : state)
    for (const QvGePoint2d& uv : params)
      benchmark::DoNotOptimize(surface.evaluate(uv));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(params.size()));
}
BENCHMARK(BM_NurbSurfaceEvaluations);

void BM_NurbSurfaceInversions(benchmark::State& state)
{
  const QvGeNurbSurface surface = benchSurface();
  std::vector<QvGePoint3d> points;
  for (const QvGePoint2d& uv : randomParameters(1000))
    points.push_back(surface.evaluate(uv));
  for (auto _ : state)
    for (const QvGePoint3d& p : points)
      benchmark::DoNotOptimize(surface.paramAtPoint(p));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(points.size()));
}
BENCHMARK(BM_NurbSurfaceInversions)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
