// Damaged copies of the samples' SAT and SAB data: every read ends with a result code,
// never a crash, a hang or memory out of proportion.
#include "AcisSamples.h"
#include "FinishesInTime.h"

#include "solids/acis/AcisError.h"

#include <gtest/gtest.h>

#include <map>
#include <random>

using namespace ACIS;

namespace {

std::string le32(std::int32_t value)
{
  std::string bytes;
  for (int i = 0; i < 4; ++i)
    bytes += char(std::uint32_t(value) >> (8 * i) & 0xff);
  return bytes;
}

// One damaged copy: a flipped bit, a cut, a huge count or length in binary, a huge
// record number, string length or count in text.
std::string mutated(const std::string& data, bool binary, std::mt19937& random)
{
  std::string copy = data;
  const auto at = [&](std::size_t size) { return std::uniform_int_distribution<std::size_t>(0, size - 1)(random); };
  const std::int32_t huge[] = {2000000000, -2000000000, 0x7fffffff, -1, 65536};
  const std::int32_t value = huge[at(std::size(huge))];
  switch (at(5)) {
  case 0:
    copy[at(copy.size())] ^= char(1 << at(8));
    break;
  case 1:
    copy.resize(at(copy.size()));
    break;
  case 2:
    if (binary) {
      // A count after a string, text-run or long tag.
      const char tags[] = {9, 18, 4, 12};
      const std::size_t where = copy.find(tags[at(4)], at(copy.size()));
      if (where != std::string::npos && where + 5 <= copy.size())
        copy.replace(where + 1, 4, le32(value));
    } else {
      const std::size_t where = copy.find('@', at(copy.size()));
      if (where != std::string::npos)
        copy.insert(where + 1, std::to_string(value));
    }
    break;
  case 3:
    if (binary) {
      copy.replace(15 + 4 * at(4), 4, le32(value));
    } else {
      const std::size_t line = copy.find('\n', at(copy.size()));
      if (line != std::string::npos)
        copy.insert(line + 1, std::to_string(value) + " ");
    }
    break;
  default:
    if (!binary) {
      const std::size_t where = copy.find('$', at(copy.size()));
      if (where != std::string::npos)
        copy.insert(where + 1, std::to_string(value));
    } else {
      copy.insert(at(copy.size()), std::string(1, char(at(22))));
    }
    break;
  }
  return copy;
}

} // namespace

TEST(AcisMutationTest, DamagedSamplesEndWithAResultCode)
{
  std::vector<std::pair<std::string, bool>> inputs;
  for (const AcisSample& sample : readableAcisSamples()) {
    File model;
    ASSERT_EQ(readInto(model, sample.sat), 0) << sample.name;
    inputs.emplace_back(sample.sat, false);
    inputs.emplace_back(written(model, kTypeBinary), true);
  }
  finishesInTime(
      [&] {
        std::mt19937 random(77);
        std::map<int, int> results;
        for (const auto& [data, binary] : inputs)
          for (int round = 0; round < 120; ++round) {
            const std::string copy = mutated(data, binary, random);
            File model;
            const int result = readInto(model, copy);
            ++results[result];
            // A model that reads writes again.
            if (result == 0) {
              std::string bytes;
              const int writeResult = model.writeBytes(bytes, binary ? kTypeBinary : 0);
              EXPECT_TRUE(writeResult == 0 || writeResult == kAcisMalformed) << writeResult;
            }
          }
        for (const auto& [result, count] : results)
          EXPECT_TRUE(result == 0 || result == kAcisMalformed || result == kAcisUnsupported)
              << "result " << result << " in " << count << " reads";
        EXPECT_GT(results[0], 0);
        EXPECT_GT(results[kAcisMalformed], 0);
      },
      "the mutation run");
}
