// DWG drawings read in full, their object records taken out of the file on the loading
// thread alone and beside it on worker threads: the samples, and example_2000.dwg grown
// by 100,000 and 1,000,000 copies of a line. Reports the wall time of each read (the
// workers' time shows in the process's CPU time, not in the read's), and the objects
// read per second.
#include "database/classes/QvAcadModule.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/drawing/QvDbObjectCounts.h"
#include "database/host/FileStreamBase.h"
#include "database/host/QvDbHostAppServices.h"
#include "DwgFileTestSupport.h"
#include "fileio/dwg/QvDwgCrc.h"
#include "fileio/dwg/QvDwgFileLoader.h"
#include "QvTestSupport.h"
#include "services/QvDatabaseToolkit.h"
#include "services/QvHostSystemServices.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr std::uint32_t kLineType = 19;
constexpr std::uint32_t kHandleBytes = 3;

// Eight bits at the bit position, most significant bit first.
void setBits(std::vector<std::uint8_t>& bytes, std::size_t position, std::uint8_t value)
{
  for (std::size_t i = 0; i < 8; ++i) {
    const std::size_t bit = position + i;
    const std::uint8_t mask = std::uint8_t(0x80 >> bit % 8);
    if (value >> (7 - i) & 1)
      bytes[bit / 8] |= mask;
    else
      bytes[bit / 8] &= std::uint8_t(~mask);
  }
}

void putLittleEndian(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value)
{
  for (std::size_t i = 0; i < 4; ++i)
    bytes[at + i] = std::uint8_t(value >> 8 * i);
}

// A generated R2000 drawing: example_2000.dwg with copies of one of its lines, each a
// record of its own under a new handle, written after the file's end with an object
// map that lists the drawing's objects and the copies. The copies stay out of their
// block's entity chain: they are read and made as every object, not drawn.
std::vector<std::uint8_t> generatedDwg(std::uint32_t copies)
{
  DwgSampleFile file("example_2000.dwg");
  std::vector<DwgMapEntry> map = objectMapOf(file);
  std::uint64_t lastHandle = 0;
  const DwgMapEntry* line = nullptr;
  for (const DwgMapEntry& entry : map) {
    lastHandle = std::max(lastHandle, entry.handle);
    if (!line && DwgObjectRecordBits(file.bytes, entry.address).type() == kLineType)
      line = &entry;
  }
  if (!line)
    throw QvError(eInvalidInput);
  DwgObjectRecordBits record(file.bytes, line->address);
  // The own handle after the type and the data size: code and byte count, the bytes.
  const std::size_t handleAt = record.typeEnd() + 32;
  const std::uint32_t oldCount = record.valueAt(handleAt + 4, 4);
  record.bits.erase(record.bits.begin() + std::ptrdiff_t(handleAt + 8),
                    record.bits.begin() + std::ptrdiff_t(handleAt + 8 + 8 * oldCount));
  record.bits.insert(record.bits.begin() + std::ptrdiff_t(handleAt + 8), 8 * kHandleBytes, false);
  record.setValueAt(handleAt + 4, 4, kHandleBytes);
  record.setDataBits(record.dataBits() + 8 * (kHandleBytes - oldCount));
  std::vector<std::uint8_t> data(record.bits.size() / 8);
  for (std::size_t i = 0; i < data.size(); ++i)
    data[i] = std::uint8_t(record.valueAt(8 * i, 8));
  // New handles leave room for those the database makes after the read.
  std::uint64_t handle = lastHandle + 0x10000;
  std::vector<std::uint8_t> bytes = file.bytes;
  for (std::uint32_t i = 0; i < copies; ++i, ++handle) {
    map.push_back({handle, std::uint32_t(bytes.size())});
    for (std::uint32_t b = 0; b < kHandleBytes; ++b)
      setBits(data, handleAt + 8 + 8 * b, std::uint8_t(handle >> 8 * (kHandleBytes - 1 - b)));
    const std::size_t start = bytes.size();
    bytes.push_back(std::uint8_t(data.size()));
    bytes.push_back(std::uint8_t(data.size() >> 8));
    bytes.insert(bytes.end(), data.begin(), data.end());
    const std::uint16_t check = dwgCrc8(kDwgSectionCrcSeed, bytes.data() + start, bytes.size() - start);
    bytes.push_back(std::uint8_t(check));
    bytes.push_back(std::uint8_t(check >> 8));
  }
  // The map after the records, its locator and the file header's check value anew.
  std::sort(map.begin(), map.end(), [](const DwgMapEntry& a, const DwgMapEntry& b) { return a.handle < b.handle; });
  const std::vector<std::uint8_t> mapBytes = objectMapBytes(map, dwgCrc8);
  const std::uint32_t mapAddress = std::uint32_t(bytes.size());
  bytes.insert(bytes.end(), mapBytes.begin(), mapBytes.end());
  for (std::size_t i = 0; i < file.locators.size(); ++i) {
    if (file.locators[i].number != 2)
      continue;
    putLittleEndian(bytes, 0x19 + 9 * i + 1, mapAddress);
    putLittleEndian(bytes, 0x19 + 9 * i + 5, std::uint32_t(mapBytes.size()));
  }
  const std::uint16_t check =
      dwgCrc8(0, bytes.data(), file.fileHeaderCrcOffset) ^ dwgLocatorCountMix(std::uint32_t(file.locators.size()));
  bytes[file.fileHeaderCrcOffset] = std::uint8_t(check);
  bytes[file.fileHeaderCrcOffset + 1] = std::uint8_t(check >> 8);
  return bytes;
}

QvSmartPtr<QvDbDatabase> readDrawing(QvDbHostAppServices& host, const QvString& path)
{
  return host.readFile(path, kShareDenyWrite, false, QvString());
}

// Threads 0 is the automatic choice, by the drawing's count of objects.
void readWithThreads(benchmark::State& state, const std::filesystem::path& file)
{
  const unsigned threads = unsigned(state.range(0));
  const QvString path = QvString::fromUtf8(file.string());
  QvStaticRxObject<QvDbHostAppServices> host;
  const unsigned before = dwgRecordThreads();
  setDwgRecordThreads(threads);
  std::uint32_t objects = 0;
  try {
    for (const QvDbClassCount& entry : objectCountsByClass(readDrawing(host, path).get()))
      objects += entry.count;
    for (auto _ : state) {
      QvSmartPtr<QvDbDatabase> drawing = readDrawing(host, path);
      state.PauseTiming();
      drawing.release();
      state.ResumeTiming();
    }
  } catch (const QvError& error) {
    state.SkipWithError(error.messageText().toUtf8().c_str());
  }
  setDwgRecordThreads(before);
  state.counters["objects"] = objects;
  state.counters["objects/s"] = benchmark::Counter(objects, benchmark::Counter::kIsIterationInvariantRate);
}

void registerRead(const std::string& name, const std::filesystem::path& file, int iterations)
{
  benchmark::internal::Benchmark* read =
      benchmark::RegisterBenchmark(name.c_str(), [file](benchmark::State& state) { readWithThreads(state, file); });
  // One thread first and again last: the first reads of a run also grow the heap.
  read->ArgName("threads")->Arg(1)->Arg(2)->Arg(4)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);
  if (iterations)
    read->Iterations(iterations);
}

} // namespace

int main(int argc, char** argv)
{
  benchmark::Initialize(&argc, argv);
  QvStaticRxObject<QvHostSystemServices> system;
  startDatabaseToolkit(&system, &createDatabaseModule);
  for (const std::string name :
       {"example_r13.dwg", "example_r14.dwg", "example_2000.dwg", "example_2004.dwg", "example_2007.dwg"})
    registerRead(name, sampleFile(name), 0);
  // A folder of this run's own: runs side by side must not remove each other's drawings.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("qvbench_dwgrecordthreads." + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  for (const std::uint32_t copies : {100000u, 1000000u}) {
    const std::string name = "generated_" + std::to_string(copies) + ".dwg";
    const std::vector<std::uint8_t> bytes = generatedDwg(copies);
    std::ofstream(folder / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    registerRead(name, folder / name, copies >= 1000000 ? 2 : 5);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(folder);
  stopDatabaseToolkit();
  return 0;
}
