#include "AcisSubtypeFixtures.h"

#include "AcisSamples.h"
#include "QvTestSupport.h"

#include "solids/acis/AcisStreams.h"

#include <gtest/gtest.h>

using namespace ACIS;

::testing::AssertionResult sameText(const std::string& a, const std::string& b)
{
  std::string difference;
  if (sameTokens(tokensOf(a), tokensOf(b), &difference))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << difference << "\n" << a;
}

std::string satOf(std::int32_t version, const std::string& records)
{
  std::string sat = std::to_string(version) + " 0 1 0\n";
  if (version >= 200)
    sat += "@1 a @1 b @1 c\n-1 1e-07 1e-10\n";
  return sat + records;
}

std::vector<std::string> recordsOf(const std::string& sat)
{
  std::vector<std::string> tokens = recordTokens(sat);
  if (!tokens.empty() && tokens.back() == "End-of-ACIS-data")
    tokens.pop_back();
  return tokens;
}

void expectRecordsRoundTrip(std::int32_t version, const std::string& records)
{
  const std::string sat = satOf(version, records + "\n");
  File model;
  ASSERT_EQ(readInto(model, sat), 0) << records;
  std::string difference;
  EXPECT_TRUE(sameTokens(recordsOf(written(model, std::uint32_t(version) | kTypeText)), recordsOf(sat), &difference))
      << records << " " << difference;
  File again;
  ASSERT_EQ(readInto(again, written(model, std::uint32_t(version) | kTypeBinary)), 0) << records;
  EXPECT_TRUE(sameTokens(recordsOf(written(again, std::uint32_t(version) | kTypeText)), recordsOf(sat), &difference))
      << records << " binary " << difference;
}

std::string subtypeText(SUBTYPE_OBJECT& subtype, std::int32_t version, int* code)
{
  subtype.model()->resetSubtypeNumbers();
  std::string text;
  AUXStreamOutTextOD out(text, version, 1e-7);
  const int result = errorCodeOf([&] { writeSubtype(subtype, out); });
  if (code)
    *code = result;
  return text;
}

SubtypeTrip subtypeTrip(File& model, const std::string& text, std::int32_t version, std::int32_t writeVersion)
{
  SubtypeTrip trip;
  const std::vector<std::uint8_t> bytes = bytesOf(text + " #");
  ByteSource source(bytes);
  AUXStreamInTextOD in(source, version);
  trip.code = errorCodeOf([&] { trip.subtype = readSubtype(model, in); });
  if (trip.code != 0 || !trip.subtype)
    return trip;
  const std::int32_t target = writeVersion ? writeVersion : version;
  trip.text = subtypeText(*trip.subtype, target, &trip.writeCode);
  if (trip.writeCode != 0)
    return trip;
  model.resetSubtypeNumbers();
  std::string binary;
  AUXStreamOutBinaryOD out(binary, target, 1e-7);
  writeSubtype(*trip.subtype, out);
  out.writeRecordEnd();
  const std::vector<std::uint8_t> binaryBytes = bytesOf(binary);
  ByteSource binarySource(binaryBytes);
  AUXStreamInBinaryOD binaryIn(binarySource, target);
  File again;
  SUBTYPE_OBJECT* read = readSubtype(again, binaryIn);
  if (read)
    trip.fromBinary = subtypeText(*read, target);
  return trip;
}
