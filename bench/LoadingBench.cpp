#include "database/classes/QvAcadModule.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/host/FileStreamBase.h"
#include "database/host/QvDbHostAppServices.h"
#include "fileio/dwg/QvDwgPreview.h"
#include "fileio/dwg/QvDwgR18Container.h"
#include "QvTestSupport.h"
#include "runtime/QvFlatMemStream.h"
#include "services/QvDatabaseToolkit.h"
#include "services/QvHostSystemServices.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace {

const char* const kDrawings[] = {"example_r14.dwg", "example_2000.dwg", "example_2004.dwg", "2004/Leader.dwg"};

std::vector<std::uint8_t> bytesOf(const char* name)
{
  std::ifstream in(sampleFile(name), std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The host services of the program's run, which main starts and stops around them.
QvDbHostAppServices* g_host = nullptr;

QvDbHostAppServices& host()
{
  return *g_host;
}

// A whole drawing read from memory: structure, every object, completion.
void loadDrawing(benchmark::State& state)
{
  const char* name = kDrawings[state.range(0)];
  std::vector<std::uint8_t> bytes = bytesOf(name);
  QvDbHostAppServices& services = host();
  for (auto _ : state) {
    QvSmartPtr<QvDbDatabase> drawing = services.makeDatabase(false, 0);
    drawing->readFromStream(QvFlatMemStream::makeStream(bytes.data(), std::uint32_t(bytes.size())).get(), false,
                            nullptr, QvString());
    benchmark::DoNotOptimize(drawing.get());
  }
  state.SetLabel(name);
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
}
BENCHMARK(loadDrawing)->DenseRange(0, 3);

// The 2004 container of a drawing: file header, maps, and every section assembled.
void assemble2004Sections(benchmark::State& state)
{
  std::vector<std::uint8_t> bytes = bytesOf("example_2004.dwg");
  for (auto _ : state) {
    QvSmartPtr<QvStreamBuf> stream = QvFlatMemStream::makeStream(bytes.data(), std::uint32_t(bytes.size()));
    QvDwgR18Container container;
    container.open(stream.get());
    for (const QvDwgR18Section& section : container.sections())
      benchmark::DoNotOptimize(container.readSection(section.name.c_str()).data());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
}
BENCHMARK(assemble2004Sections);

// What the browser reads of a 2004 drawing: its preview and its properties.
void previewAndProperties(benchmark::State& state)
{
  std::vector<std::uint8_t> bytes = bytesOf("example_2004.dwg");
  for (auto _ : state) {
    QvSmartPtr<QvStreamBuf> stream = QvFlatMemStream::makeStream(bytes.data(), std::uint32_t(bytes.size()));
    benchmark::DoNotOptimize(readDwgPreviewImage(stream.get()).bitmap.data());
    benchmark::DoNotOptimize(readDwgSummaryInfo(stream.get()).created.day);
  }
}
BENCHMARK(previewAndProperties);

}

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  static QvStaticRxObject<QvHostSystemServices> system;
  startDatabaseToolkit(&system, &createDatabaseModule);
  {
    QvStaticRxObject<QvDbHostAppServices> services;
    g_host = &services;
    benchmark::RunSpecifiedBenchmarks();
    g_host = nullptr;
  }
  stopDatabaseToolkit();
  benchmark::Shutdown();
  return 0;
}
