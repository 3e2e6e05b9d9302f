// The parts of a drawing file read on their own: the 2004 and 2007 containers, and the
// preview and properties that the browser shows.
#include "fileio/dwg/QvDwgPagedContainer.h"
#include "fileio/dwg/QvDwgPreview.h"
#include "QvTestSupport.h"
#include "runtime/QvFlatMemStream.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> bytesOf(const char* name)
{
  std::ifstream in(sampleFile(name), std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The container of a drawing: file header, maps, and every section assembled.
void assembleSections(benchmark::State& state, const char* name)
{
  std::vector<std::uint8_t> bytes = bytesOf(name);
  for (auto _ : state) {
    QvSmartPtr<QvStreamBuf> stream = QvFlatMemStream::makeStream(bytes.data(), std::uint32_t(bytes.size()));
    const std::unique_ptr<QvDwgPagedContainer> container = openDwgPagedContainer(stream.get());
    for (const std::string& section : container->sectionNames())
      benchmark::DoNotOptimize(container->readSection(section.c_str()).data());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
}
BENCHMARK_CAPTURE(assembleSections, 2004, "example_2004.dwg");
BENCHMARK_CAPTURE(assembleSections, 2007, "example_2007.dwg");

// What the browser reads of a drawing: its preview and its properties.
void previewAndProperties(benchmark::State& state, const char* name)
{
  std::vector<std::uint8_t> bytes = bytesOf(name);
  for (auto _ : state) {
    QvSmartPtr<QvStreamBuf> stream = QvFlatMemStream::makeStream(bytes.data(), std::uint32_t(bytes.size()));
    benchmark::DoNotOptimize(readDwgPreviewImage(stream.get()).bitmap.data());
    benchmark::DoNotOptimize(readDwgSummaryInfo(stream.get()).created.day);
  }
}
BENCHMARK_CAPTURE(previewAndProperties, 2004, "example_2004.dwg");
BENCHMARK_CAPTURE(previewAndProperties, 2007, "example_2007.dwg");

}

BENCHMARK_MAIN();
