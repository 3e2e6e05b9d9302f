// Laws: the expression text with its data items read and written back as they are.
#include "AcisSamples.h"
#include "QvTestSupport.h"

#include "solids/acis/AcisError.h"
#include "solids/acis/AcisLaws.h"

#include <gtest/gtest.h>

using namespace ACIS;

namespace {

// Reads a law at a version; on success writes it back as text, and through SAB.
int lawTrip(LawDef& law, const std::string& text, std::int32_t version, std::string& back, std::string& viaBinary)
{
  const std::vector<std::uint8_t> bytes = bytesOf(text + " #");
  ByteSource source(bytes);
  AUXStreamInTextOD in(source, version);
  const int code = errorCodeOf([&] { law.read(in); });
  if (code != 0)
    return code;
  AUXStreamOutTextOD out(back, version, 1e-7);
  law.write(out);
  std::string binary;
  AUXStreamOutBinaryOD binaryOut(binary, version, 1e-7);
  law.write(binaryOut);
  binaryOut.writeRecordEnd();
  const std::vector<std::uint8_t> binaryBytes = bytesOf(binary);
  ByteSource binarySource(binaryBytes);
  AUXStreamInBinaryOD binaryIn(binarySource, version);
  LawDef again(law.model());
  again.read(binaryIn);
  AUXStreamOutTextOD textOut(viaBinary, version, 1e-7);
  again.write(textOut);
  return 0;
}

} // namespace

TEST(AcisLawTest, RecordsRoundTripWithTheirData)
{
  struct Case
  {
    std::int32_t version;
    std::string text;
    std::int32_t count;
  };
  const Case cases[] = {
      {700, "@8 NULL_LAW", 0},
      {400, "3 X+1 0", 0},
      {700, "@4 X*X1 -2", -2},
      {700, "@6 VEC(X) 1 @5 TRANS 1 0 0 0 1 0 0 0 1 5 6 7 2 rotate no_reflect shear", 1},
      {700, "@4 F(X) 1 @4 EDGE straight 0 0 0 1 0 0 F 0 F 1 0.5 2", 1},
      {700, "@6 S(X,Y) 2 @4 SURF plane 0 0 0 0 0 1 1 0 0 forward_v I I I I F 0 F 1 I I @4 EDGE null_curve 0 1", 2},
      {300, "4 F(X) 1 4 EDGE straight 0 0 0 1 0 0 F 0 F 1 0.5 2", 1},
  };
  for (const Case& c : cases) {
    File model;
    LawDef law(&model);
    std::string back, viaBinary;
    ASSERT_EQ(lawTrip(law, c.text, c.version, back, viaBinary), 0) << c.text;
    EXPECT_EQ(tokensOf(back), tokensOf(c.text)) << c.text;
    EXPECT_EQ(tokensOf(viaBinary), tokensOf(c.text)) << c.text;
    EXPECT_EQ(law.dataCount(), c.count) << c.text;
    EXPECT_EQ(law.data().size(), std::size_t(std::max(c.count, 0))) << c.text;
  }
  // A null law is its text alone; a count of 0 is the text, 0 and two line breaks.
  File model;
  LawDef law(&model);
  std::string back, viaBinary;
  ASSERT_EQ(lawTrip(law, "@8 NULL_LAW 7", 700, back, viaBinary), 0);
  EXPECT_EQ(back, "@8 NULL_LAW \r\n");
  ASSERT_EQ(lawTrip(law, "@1 X 0", 700, back = "", viaBinary), 0);
  EXPECT_EQ(back, "@1 X \r\n0 \r\n");
}

TEST(AcisLawTest, DataNamesAndCountsAreChecked)
{
  struct Case
  {
    const char* text;
    int code;
  };
  const Case cases[] = {
      {"@1 X 1 @4 edge straight 0 0 0 1 0 0 F 0 F 1 0.5 2", kAcisInconsistent},
      {"@1 X 1 @5 Trans 1 0 0 0 1 0 0 0 1 5 6 7 2 rotate no_reflect shear", kAcisInconsistent},
      {"@1 X 1 @4 EDGE planar 0 0 0", kAcisInconsistent},
      {"@1 X 2000000000 @4 EDGE", kAcisMalformed},
      {"@1 X 3 @5 TRANS 1 0 0 0 1 0 0 0 1 5 6 7 2 rotate no_reflect shear", kAcisMalformed},
      {"@1 X 1 @5 TRANS 1 0 0 0 1 0 0 0 1 5 6 7 2 spin no_reflect shear", kAcisMalformed},
  };
  for (const Case& c : cases) {
    File model;
    LawDef law(&model);
    std::string back, viaBinary;
    EXPECT_EQ(lawTrip(law, c.text, 700, back, viaBinary), c.code) << c.text;
  }
}

TEST(AcisLawTest, SettersChangeOnlyTheText)
{
  File model;
  LawDef law(&model);
  std::string back, viaBinary;
  ASSERT_EQ(lawTrip(law, "@4 F(X) 1 @4 EDGE straight 0 0 0 1 0 0 F 0 F 1 0.5 2", 700, back, viaBinary), 0);
  law.setVector(1, 2.5, -3);
  EXPECT_EQ(law.text(), "VEC(1,2.5,-3)");
  EXPECT_EQ(law.data().size(), 1u);
  law.setNumber(0.1);
  EXPECT_EQ(law.text(), "0.1");
  law.setNumber(1234567.0);
  EXPECT_EQ(law.text(), "1.23457e+06");
  law.setNullText();
  EXPECT_EQ(law.text(), "null_law");
  law.clearData();
  EXPECT_EQ(law.data().size(), 0u);
  EXPECT_EQ(law.dataCount(), 0);
  // The numbers do not follow the process's locale.
  NumericLocale locale("de_DE.UTF-8");
  law.setVector(0.5, 0, 0);
  EXPECT_EQ(law.text(), "VEC(0.5,0,0)");
}
