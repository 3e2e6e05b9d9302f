// The parts of a drawing file read on their own: the 2004 container, and the preview and
// properties that the browser shows.
#include "fileio/dwg/QvDwgPreview.h"
#include "fileio/dwg/QvDwgR18Container.h"
#include "QvTestSupport.h"
#include "runtime/QvFlatMemStream.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace {

std::vector<std::uint8_t> bytesOf(const char* name)
{
  std::ifstream in(sampleFile(name), std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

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

BENCHMARK_MAIN();
