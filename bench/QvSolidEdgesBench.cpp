#include "QvBenchMeasures.h"
#include "QvCurveCounting.h"
#include "QvTestSupport.h"
#include "database/classes/QvAcadModule.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/host/FileStreamBase.h"
#include "database/host/QvDbHostAppServices.h"
#include "graphics/QvGraphicsInterfaceClasses.h"
#include "runtime/QvRuntime.h"
#include "runtime/QvRxDynamicLinker.h"
#include "services/QvHostSystemServices.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// Edges of 3D solids drawn per second over a generated DXF of 10,000 copies of the
// sample solid of example_2000.dxf: the first frame, in which each solid reads its
// model and records its wires, and a redraw; and the heap a solid holds after the read
// and after its first draw. Times are CPU seconds of one draw of every solid.

namespace {

constexpr int kCopies = 10000;

// example_2000.dxf with its entities replaced by copies of its 3D solid, each with a
// handle of its own above the drawing's.
std::string solidsDxf()
{
  std::ifstream in(sampleFile("example_2000.dxf"), std::ios::binary);
  std::stringstream read;
  read << in.rdbuf();
  std::string text = read.str();
  std::erase(text, '\r');
  const std::size_t entities = text.find("ENTITIES\n");
  const std::size_t entitiesEnd = text.find("\n  0\nENDSEC\n", entities);
  const std::size_t solid = text.find("  0\n3DSOLID\n", entities);
  const std::size_t solidEnd = text.find("\n  0\n", solid + 4);
  std::string record = text.substr(solid, solidEnd + 1 - solid);
  const std::size_t handle = record.find("\n  5\n") + 5;
  const std::size_t handleEnd = record.find('\n', handle);
  std::string copies;
  for (int i = 0; i < kCopies; ++i) {
    char number[16];
    std::snprintf(number, sizeof number, "%X", 0x100000 + i);
    copies += record.substr(0, handle) + number + record.substr(handleEnd);
  }
  text = text.substr(0, entities + 9) + copies + text.substr(entitiesEnd + 1);
  const std::size_t seed = text.find("$HANDSEED\n");
  const std::size_t seedValue = text.find('\n', text.find('\n', seed) + 1) + 1;
  text.replace(seedValue, text.find('\n', seedValue) - seedValue, "200000");
  return text;
}

class Toolkit
{
public:
  Toolkit()
  {
    runtimeInit(m_services.get(), graphicsInterfaceClasses());
    obtainStaticModule(QvString(u"QV_Db"), &createDatabaseModule);
    m_host = QvRxObjectImpl<QvDbHostAppServices>::createObject();
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "qvbench_solids.dxf";
    std::ofstream(path, std::ios::binary) << solidsDxf();
    m_path = path;
  }
  ~Toolkit()
  {
    std::filesystem::remove(m_path);
    m_host = nullptr;
    while (runtimeIsRunning())
      runtimeShutdown();
  }
  QvSmartPtr<QvDbDatabase> read() const
  {
    return m_host->readFile(QvString::fromUtf8(m_path.string()), kShareDenyWrite, false, QvString());
  }

private:
  QvSmartPtr<QvHostSystemServices> m_services = QvRxObjectImpl<QvHostSystemServices>::createObject();
  QvSmartPtr<QvDbHostAppServices> m_host;
  std::filesystem::path m_path;
};

Toolkit& toolkit()
{
  static Toolkit instance;
  return instance;
}

void firstFrame(benchmark::State& state)
{
  std::uint64_t edges = 0;
  double seconds = 0.0;
  std::int64_t readHeld = 0, drawnHeld = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::int64_t before = heapLiveBytes();
    QvSmartPtr<QvDbDatabase> drawing = toolkit().read();
    readHeld = heapLiveBytes() - before;
    state.ResumeTiming();
    const double started = processCpuSeconds();
    edges = drawModelSpaceCountingCurves(drawing.get());
    seconds = processCpuSeconds() - started;
    state.PauseTiming();
    drawnHeld = heapLiveBytes() - before;
    drawing = nullptr;
    state.ResumeTiming();
  }
  state.counters["edges"] = double(edges);
  state.counters["edges/s"] = double(edges) / seconds;
  state.counters["bytes/solid read"] = double(readHeld) / kCopies;
  state.counters["bytes/solid drawn"] = double(drawnHeld) / kCopies;
}

void redraw(benchmark::State& state)
{
  QvSmartPtr<QvDbDatabase> drawing = toolkit().read();
  drawModelSpaceCountingCurves(drawing.get());
  std::uint64_t edges = 0;
  double seconds = 0.0;
  for (auto _ : state) {
    const double started = processCpuSeconds();
    edges = drawModelSpaceCountingCurves(drawing.get());
    seconds = processCpuSeconds() - started;
  }
  state.counters["edges"] = double(edges);
  state.counters["edges/s"] = double(edges) / seconds;
}

} // namespace

BENCHMARK(firstFrame)->Name("solid edges, first frame")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(redraw)->Name("solid edges, redraw")->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
