// Speed of the ACIS model's save files: a generated model of about 10 MB (the sample
// solid's records repeated as separate bodies) read and written as SAT and as SAB.
#include "AcisSamples.h"

#include "solids/acis/AcisFile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr std::size_t kModelBytes = 10 * 1024 * 1024;

// The records of one SAT without its header and end marker.
std::vector<std::string> recordsOf(const std::string& sat)
{
  std::vector<std::string> records;
  std::size_t start = 0;
  for (std::size_t end; (end = sat.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = sat.substr(start, end - start);
    if (line.ends_with("#"))
      records.push_back(line);
  }
  return records;
}

// References moved by an offset; "$-1" stays.
std::string shifted(const std::string& record, std::size_t offset)
{
  std::string out;
  for (std::size_t i = 0; i < record.size(); ++i) {
    out += record[i];
    if (record[i] == '$' && i + 1 < record.size() && record[i + 1] != '-') {
      char* end = nullptr;
      const long index = std::strtol(record.c_str() + i + 1, &end, 10);
      out += std::to_string(std::size_t(index) + offset);
      i = std::size_t(end - record.c_str()) - 1;
    }
  }
  return out;
}

const std::string& generatedSat()
{
  static const std::string sat = [] {
    const std::vector<AcisSample> samples = acisSamplesOf("example_2000.dxf");
    const std::vector<std::string> records = recordsOf(samples.at(1).sat);
    std::string text = "400 0 1 0\n@1 a @1 b @1 c\n-1 1e-07 1e-10\n";
    for (std::size_t offset = 0; text.size() < kModelBytes; offset += records.size())
      for (const std::string& record : records)
        text += shifted(record, offset) + "\n";
    return text + "End-of-ACIS-data\n";
  }();
  return sat;
}

const std::string& generatedSab()
{
  static const std::string sab = [] {
    ACIS::File model;
    model.readBytes(bytesOf(generatedSat()));
    std::string bytes;
    model.writeBytes(bytes, ACIS::kTypeBinary);
    return bytes;
  }();
  return sab;
}

void readData(benchmark::State& state, const std::string& data)
{
  const std::vector<std::uint8_t> bytes = bytesOf(data);
  for (auto _ : state) {
    ACIS::File model;
    if (model.readBytes(bytes) != 0)
      state.SkipWithError("the model does not read");
    benchmark::DoNotOptimize(model.entityCount());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(bytes.size()));
}

void writeData(benchmark::State& state, const std::string& data, std::uint32_t typeVersion)
{
  ACIS::File model;
  model.readBytes(bytesOf(data));
  std::size_t size = 0;
  for (auto _ : state) {
    std::string bytes;
    model.writeBytes(bytes, typeVersion);
    size = bytes.size();
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(size));
}

void BM_ReadSat(benchmark::State& state)
{
  readData(state, generatedSat());
}
void BM_ReadSab(benchmark::State& state)
{
  readData(state, generatedSab());
}
void BM_WriteSat(benchmark::State& state)
{
  writeData(state, generatedSat(), 0);
}
void BM_WriteSab(benchmark::State& state)
{
  writeData(state, generatedSat(), ACIS::kTypeBinary);
}

BENCHMARK(BM_ReadSat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSab)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteSat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteSab)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
