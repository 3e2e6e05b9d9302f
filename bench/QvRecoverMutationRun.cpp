// Damaged copies of the DWG samples, made from fixed seeds, each read plainly and with
// recovery until the time cap: every read must end with a drawing or a result code,
// never a crash or a hang (run it under the sanitizers). Not run by CTest. The closing
// lines give, per release, the copies made, those the plain read opened, and the share
// of those it refused that recovery opened.
//
//   qvbench_recovermutations [seconds] [seed]

#include "database/classes/QvAcadModule.h"
#include "database/core/QvDbAuditInfo.h"
#include "database/drawing/QvDbDatabase.h"
#include "database/host/QvDbHostAppServices.h"
#include "QvTestSupport.h"
#include "runtime/QvFlatMemStream.h"
#include "services/QvDatabaseToolkit.h"
#include "services/QvHostSystemServices.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

const char* const kSamples[] = {"example_2000.dwg",    "sample_2000.dwg",     "example_r14.dwg",  "example_2004.dwg",
                                "example_2007.dwg",    "r11/entities-2d.dwg", "r11/entities-3d.dwg", "r10/entities.dwg",
                                "r9/entities.dwg",     "r2.6/dim.dwg"};

// The mutations: bytes changed at random places, a run of bytes zeroed, the file cut, a
// run of bytes copied over another place.
const char* const kMutations[] = {"flip", "zero", "cut", "copy"};

std::vector<std::uint8_t> mutated(const std::vector<std::uint8_t>& original, int kind, std::mt19937& random)
{
  std::vector<std::uint8_t> bytes = original;
  const auto place = [&](std::size_t size) { return std::uniform_int_distribution<std::size_t>(0, size - 1)(random); };
  switch (kind) {
  case 0:
    for (int i = 1 + int(random() % 8); i > 0; --i)
      bytes[place(bytes.size())] ^= std::uint8_t(1 + random() % 255);
    break;
  case 1: {
    const std::size_t at = place(bytes.size());
    const std::size_t length = std::min<std::size_t>(bytes.size() - at, 1 + random() % 4096);
    std::fill(bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(at + length), 0);
    break;
  }
  case 2:
    bytes.resize(place(bytes.size()));
    break;
  default: {
    const std::size_t from = place(bytes.size());
    const std::size_t to = place(bytes.size());
    const std::size_t length = std::min<std::size_t>({bytes.size() - from, bytes.size() - to, 1 + random() % 2048});
    std::copy_n(original.begin() + std::ptrdiff_t(from), length, bytes.begin() + std::ptrdiff_t(to));
    break;
  }
  }
  return bytes;
}

std::vector<std::uint8_t> readSample(const char* name)
{
  std::ifstream in(sampleFile(name), std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The result code of a read of the bytes, with recovery when asked.
int readCode(QvDbHostAppServices& host, std::vector<std::uint8_t>& bytes, bool recover)
{
  QvDbAuditInfo audit;
  try {
    QvSmartPtr<QvStreamBuf> stream = QvFlatMemStream::makeStream(bytes.data(), std::uint32_t(bytes.size()));
    if (recover) {
      host.recoverDrawingStream(stream.get(), &audit, QvString());
    }
    else {
      QvSmartPtr<QvDbDatabase> drawing = host.makeDatabase(false, 0);
      drawing->readFromStream(stream.get(), false, nullptr, QvString());
    }
  }
  catch (const QvError& error) {
    return error.resultCode();
  }
  return 0;
}

}

int main(int argc, char** argv)
{
  using Clock = std::chrono::steady_clock;
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 120;
  const unsigned seed = argc > 2 ? unsigned(std::strtoul(argv[2], nullptr, 10)) : 56u;
  static QvStaticRxObject<QvHostSystemServices> system;
  startDatabaseToolkit(&system, &createDatabaseModule);
  {
    QvStaticRxObject<QvDbHostAppServices> host;
    std::vector<std::vector<std::uint8_t>> originals;
    for (const char* name : kSamples)
      originals.push_back(readSample(name));
    std::mt19937 random(seed);
    const Clock::time_point start = Clock::now();
    const Clock::time_point end = start + std::chrono::seconds(seconds);
    std::map<std::string, int> outcomes;
    // Per release (the file's version text): copies made, copies the plain read opened,
    // copies it refused, and of them those that recovery opened.
    struct Release
    {
      int copies = 0;
      int plain = 0;
      int refused = 0;
      int recovered = 0;
    };
    std::map<std::string, Release> releases;
    double slowest = 0;
    int count = 0;
    while (Clock::now() < end) {
      const std::size_t sample = std::size_t(count) % originals.size();
      const int kind = int(std::size_t(count) / originals.size() % std::size(kMutations));
      std::vector<std::uint8_t> bytes = mutated(originals[sample], kind, random);
      Release& release = releases[std::string(originals[sample].begin(), originals[sample].begin() + 6)];
      ++release.copies;
      int plainCode = 0;
      for (const bool recover : {false, true}) {
        const Clock::time_point before = Clock::now();
        const int code = readCode(host, bytes, recover);
        slowest = std::max(slowest, std::chrono::duration<double>(Clock::now() - before).count());
        ++outcomes[std::string(kSamples[sample]) + " " + kMutations[kind] + (recover ? " recover " : " plain ") +
                   std::to_string(code)];
        if (!recover) {
          plainCode = code;
          release.plain += code == 0 ? 1 : 0;
        }
        else if (plainCode != 0) {
          ++release.refused;
          release.recovered += code == 0 ? 1 : 0;
        }
      }
      ++count;
    }
    std::printf("seed %u, %d mutated copies in %.0f s, slowest read %.2f s\n", seed, count,
                std::chrono::duration<double>(Clock::now() - start).count(), slowest);
    for (const auto& [outcome, times] : outcomes)
      std::printf("%6d  %s\n", times, outcome.c_str());
    for (const auto& [name, release] : releases)
      std::printf("%s: %d copies, %d opened plainly; %d refused plainly, %d of them opened with recovery (%.0f %%)\n",
                  name.c_str(), release.copies, release.plain, release.refused, release.recovered,
                  release.refused ? 100.0 * release.recovered / release.refused : 0.0);
  }
  stopDatabaseToolkit();
  return 0;
}
