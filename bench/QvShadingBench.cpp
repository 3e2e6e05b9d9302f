#include "database/drawing/QvDbDatabase.h"
#include "database/graphics/QvGiContextForDbDatabase.h"
#include "database/host/QvDbHostAppServices.h"
#include "graphics/gi/QvGiBaseVectorizer.h"
#include "QvBenchToolkit.h"
#include "solids/brep/QvBrEntity.h"
#include "solids/entities/QvDb3dSolid.h"
#include "solids/modeler/QvModelerGeometryImpl.h"
#include "solids/render/QvAcisMeshRecords.h"
#include "solids/render/QvAcisRenderer.h"

#include <benchmark/benchmark.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

// Triangles of shaded meshes per second over 1,000 solids, a third each spheres, tori
// and cones, at FACETRES 0.5 and 10: the first build, in which each body's renderer
// meshes it into an empty cache while drawing, and the draw from the kept cache. A
// triangle is one face of a shell that reaches the end of the conveyor. The cache's
// bytes per triangle count its arrays (vertices, vertex and face normals, face list,
// edge visibility and neighbours): by their elements, and as held, with their spare
// room and the records of the faces' meshes.

namespace {

constexpr int kSolids = 1000;

class CountingShells : public QvGiEmptyGeometry
{
public:
  void emitShell(std::int32_t, const QvGePoint3d*, std::int32_t faceListSize, const std::int32_t*,
                 const EdgeAttributes*, const FaceAttributes*, const VertexAttributes*) override
  {
    triangles += std::uint64_t(faceListSize / 4);
  }
  std::uint64_t triangles = 0;
};

// The solids and their B-reps, which keep the models alive.
struct Bodies
{
  std::vector<QvSmartPtr<QvDb3dSolid>> solids;
  std::vector<QvBrBrep> breps;
};

Bodies makeBodies()
{
  Bodies bodies;
  for (int i = 0; i < kSolids; ++i) {
    QvSmartPtr<QvDb3dSolid> solid = QvDb3dSolid::makeObject();
    if (i % 3 == 0)
      solid->createSphere(2.0 + i % 7);
    else if (i % 3 == 1)
      solid->createTorus(5.0 + i % 5, 1.0);
    else
      solid->createFrustum(10.0 + i % 4, 3.0 + i % 3, 3.0 + i % 3, 0.0);
    QvBrBrep brep;
    solid->modelerGeometry()->getBrep(brep);
    bodies.breps.push_back(brep);
    bodies.solids.push_back(solid);
  }
  return bodies;
}

// The modeler's parameters with FACETRES on at the resolution, as the solids set them.
QvModelerTessellationParams atFacetRes(QvDb3dSolid& solid, double resolution)
{
  QvModelerTessellationParams params;
  params.facetResEnabled = 1;
  setModelerTessellationParams(&params);
  solid.modelerGeometry()->setFacetResolution(resolution);
  return modelerTessellationParams();
}

// Draws every body shaded through one vectorizer; the triangles drawn.
class ShadedFrame
{
public:
  explicit ShadedFrame(QvDbDatabase* drawing)
  {
    m_context.bindDatabase(drawing);
    m_vectorizer.setDrawContext(&m_context);
    m_vectorizer.outputPort().setTarget(m_counter);
  }
  ~ShadedFrame() { m_vectorizer.setDrawContext(nullptr); }

  std::uint64_t draw(std::deque<QvAcisRendererImpl>& renderers, const Bodies& bodies)
  {
    m_counter.triangles = 0;
    for (std::size_t i = 0; i < renderers.size(); ++i) {
      renderers[i].setBrep(&bodies.breps[i]);
      renderers[i].draw(&m_vectorizer, kAcisDrawShaded);
      renderers[i].setBrep(nullptr);
    }
    return m_counter.triangles;
  }

private:
  QvStaticRxObject<QvGiContextForDbDatabase> m_context;
  QvStaticRxObject<QvGiBaseVectorizer> m_vectorizer;
  CountingShells m_counter;
};

// One caching renderer per body, with the parameters.
std::deque<QvAcisRendererImpl> renderersFor(const QvModelerTessellationParams& params)
{
  std::deque<QvAcisRendererImpl> renderers(kSolids);
  for (QvAcisRendererImpl& renderer : renderers) {
    renderer.setTessellationParams(&params);
    renderer.enableCache();
  }
  return renderers;
}

template <class T> double elementBytes(const std::vector<T>& v)
{
  return double(v.size() * sizeof(T));
}
template <class T> double heldBytes(const std::vector<T>& v)
{
  return double(v.capacity() * sizeof(T));
}

// The triangles drawn, per second, and what the caches hold per triangle, by their
// elements and as held.
void report(benchmark::State& state, const std::deque<QvAcisRendererImpl>& renderers, std::uint64_t drawn)
{
  double triangles = 0.0, elements = 0.0, held = 0.0;
  for (const QvAcisRendererImpl& renderer : renderers) {
    if (!renderer.cache())
      continue;
    held += double(sizeof(MeshCache) + renderer.cache()->parts.capacity() * sizeof(MeshPart));
    for (const MeshPart& part : renderer.cache()->parts) {
      triangles += double(part.faceList.size() / 4);
      elements += elementBytes(part.vertices) + elementBytes(part.vertexNormals) + elementBytes(part.faceNormals) +
                  elementBytes(part.faceList) + elementBytes(part.edgeVisibility) + elementBytes(part.edgeNeighbors);
      held += heldBytes(part.vertices) + heldBytes(part.vertexNormals) + heldBytes(part.faceNormals) +
              heldBytes(part.faceList) + heldBytes(part.edgeVisibility) + heldBytes(part.edgeNeighbors);
    }
  }
  state.counters["normal tolerance"] = renderers.front().tessellationParams()->normalTolerance;
  state.counters["triangles"] = double(drawn);
  state.counters["triangles/s"] = benchmark::Counter(double(drawn), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["cached triangles"] = triangles;
  state.counters["cache bytes/triangle"] = elements / triangles;
  state.counters["cache bytes/triangle held"] = held / triangles;
}

void firstBuild(benchmark::State& state, QvDbDatabase* drawing, const Bodies& bodies,
                const QvModelerTessellationParams& params)
{
  ShadedFrame frame(drawing);
  std::deque<QvAcisRendererImpl> renderers;
  std::uint64_t triangles = 0;
  for (auto _ : state) {
    state.PauseTiming();
    renderers = renderersFor(params);
    state.ResumeTiming();
    triangles = frame.draw(renderers, bodies);
  }
  report(state, renderers, triangles);
}

void fromCache(benchmark::State& state, QvDbDatabase* drawing, const Bodies& bodies,
               const QvModelerTessellationParams& params)
{
  ShadedFrame frame(drawing);
  std::deque<QvAcisRendererImpl> renderers = renderersFor(params);
  frame.draw(renderers, bodies);
  std::uint64_t triangles = 0;
  for (auto _ : state)
    triangles = frame.draw(renderers, bodies);
  report(state, renderers, triangles);
}

} // namespace

int main(int argc, char** argv)
{
  BenchDatabaseToolkit toolkit(&argc, argv);
  QvDbHostAppServices& host = toolkit.host();
  const QvSmartPtr<QvDbDatabase> drawing = host.makeDatabase(true, 0);
  const Bodies bodies = makeBodies();
  std::deque<QvModelerTessellationParams> params;
  const std::pair<double, std::string> resolutions[] = {{0.5, "0.5"}, {10.0, "10"}};
  for (const auto& [resolution, name] : resolutions) {
    params.push_back(atFacetRes(*bodies.solids.front(), resolution));
    const QvModelerTessellationParams* at = &params.back();
    benchmark::RegisterBenchmark(
        ("shading/first build/FACETRES " + name).c_str(),
        [&drawing, &bodies, at](benchmark::State& s) { firstBuild(s, drawing.get(), bodies, *at); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark(("shading/from cache/FACETRES " + name).c_str(), [&drawing, &bodies,
                                                                                   at](benchmark::State& s) {
      fromCache(s, drawing.get(), bodies, *at);
    })->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
