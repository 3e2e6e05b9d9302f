#include "database/classes/QvAcadModule.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbObjectCounts.h"
#include "database/host/FileStreamBase.h"
#include "database/host/QvDbHostAppServices.h"
#include "DwgSamples.h"
#include "QvGeneratedDxf.h"
#include "QvTestSupport.h"
#include "services/QvDatabaseToolkit.h"
#include "services/QvHostSystemServices.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

// Reads drawings in full, as the program opens a drawing: the R13 to 2007 DWG samples,
// every DXF sample, and DXF drawings of 10,000 to 1,000,000 entities that this program
// writes, text and binary, to show how load time and memory grow with size. Reports the
// objects read per second, the heap the loaded drawing holds and the process's peak
// resident size so far (the generated drawings run smallest first), and the heap
// allocations each read makes per object.

// The allocation counter: the C library's allocation calls are replaced by forwarders
// that count them (operator new allocates through malloc). A build with the address
// sanitizer keeps the sanitizer's own allocator and counts nothing.
#if !defined(__SANITIZE_ADDRESS__)
#define QV_COUNTS_ALLOCATIONS 1
namespace {
std::atomic<std::uint64_t> g_allocations{0};
}
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* block, std::size_t size);
void* __libc_memalign(std::size_t alignment, std::size_t size);

void* malloc(std::size_t size)
{
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size)
{
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(count, size);
}

void* realloc(void* block, std::size_t size)
{
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(block, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size)
{
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_memalign(alignment, size);
}

int posix_memalign(void** block, std::size_t alignment, std::size_t size)
{
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  *block = __libc_memalign(alignment, size);
  return *block || size == 0 ? 0 : ENOMEM;
}
}
#endif

namespace {

std::uint64_t allocationsSoFar()
{
#ifdef QV_COUNTS_ALLOCATIONS
  return g_allocations.load(std::memory_order_relaxed);
#else
  return 0;
#endif
}

QvSmartPtr<QvDbDatabase> readDrawing(QvDbHostAppServices& host, const QvString& path)
{
  return host.readFile(path, kShareDenyWrite, false, QvString());
}

std::uint32_t objectCount(QvDbDatabase* drawing)
{
  std::uint32_t total = 0;
  for (const QvDbClassCount& entry : objectCountsByClass(drawing))
    total += entry.count;
  return total;
}

double heapInUse()
{
  const struct mallinfo2 heap = mallinfo2();
  return double(heap.uordblks + heap.hblkhd);
}

double peakResidentBytes()
{
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_maxrss) * 1024.0;
}

// Times each read; the drawing is let go with the clock stopped. The objects are
// counted in the drawing itself, or given for a generated one.
void loadDrawing(benchmark::State& state, const QvString& path, std::uint32_t objects)
{
  QvStaticRxObject<QvDbHostAppServices> host;
  double heldBytes = 0.0;
  [[maybe_unused]] std::uint64_t allocations = 0;
  try {
    if (objects == 0)
      objects = objectCount(readDrawing(host, path).get());
    for (auto _ : state) {
      const double before = heapInUse();
      const std::uint64_t allocationsBefore = allocationsSoFar();
      QvSmartPtr<QvDbDatabase> drawing = readDrawing(host, path);
      state.PauseTiming();
      allocations = allocationsSoFar() - allocationsBefore;
      heldBytes = heapInUse() - before;
      drawing.release();
      state.ResumeTiming();
    }
  }
  catch (const QvError& error) {
    state.SkipWithError(error.messageText().toUtf8().c_str());
    return;
  }
  state.counters["objects"] = objects;
  state.counters["objects/s"] = benchmark::Counter(objects, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["heldMB"] = heldBytes / 1e6;
#ifdef QV_COUNTS_ALLOCATIONS
  state.counters["allocs/object"] = double(allocations) / objects;
#endif
  state.counters["peakRssMB"] = peakResidentBytes() / 1e6;
  state.counters["fileMB"] = double(std::filesystem::file_size(path.toUtf8())) / 1e6;
}

void registerSample(const std::string& name)
{
  const QvString path = QvString::fromUtf8(sampleFile(name).string());
  benchmark::RegisterBenchmark(name.c_str(), [path](benchmark::State& state) { loadDrawing(state, path, 0); })
      ->Unit(benchmark::kMillisecond);
}

// The generated drawing's objects: its entities beside those of the drawing it grows from.
void registerGenerated(const std::filesystem::path& folder, std::uint32_t entities, bool binary)
{
  const std::string name = "generated_" + std::to_string(entities) + (binary ? ".dxfb" : ".dxf");
  const std::filesystem::path file = folder / name;
  const QvString path = QvString::fromUtf8(file.string());
  benchmark::RegisterBenchmark(name.c_str(),
                               [file, path, entities, binary](benchmark::State& state) {
                                 try {
                                   writeGeneratedDxf(file, entities, binary);
                                 }
                                 catch (const QvError& error) {
                                   state.SkipWithError(error.messageText().toUtf8().c_str());
                                   return;
                                 }
                                 loadDrawing(state, path, 0);
                                 std::filesystem::remove(file);
                               })
      ->Unit(benchmark::kMillisecond)
      ->Iterations(entities >= 1000000 ? 1 : 3);
}

}

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  QvStaticRxObject<QvHostSystemServices> system;
  startDatabaseToolkit(&system, &createDatabaseModule);
  for (const auto* samples : {&kR13ToR2000Samples, &kR2004Samples, &kR2007Samples, &kDxfSamples})
    for (const std::string& name : *samples)
      registerSample(name);
  // A folder of this run's own: runs side by side must not remove each other's drawings.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("qvbench_loading." + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  for (const std::uint32_t entities : {10000u, 100000u, 1000000u})
    for (const bool binary : {false, true})
      registerGenerated(folder, entities, binary);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(folder);
  stopDatabaseToolkit();
  return 0;
}
