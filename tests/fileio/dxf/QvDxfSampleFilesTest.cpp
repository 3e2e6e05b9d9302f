#include "database/core/QvDxfGroupCodes.h"
#include "DxfTestSupport.h"
#include "fileio/dxf/QvDbAsciiDxfFilerImpl.h"
#include "fileio/dxf/QvDbBinaryDxfFilerImpl.h"
#include "QvTestSupport.h"
#include "runtime/QvMemoryStream.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>

namespace {

// Records of example_2000.dxf and example_2000.dxfb where both saves of the drawing hold
// the same groups: the block definitions after the first viewport, then a multiline and a
// light. Each file ends with group 0 "EOF".
std::string fileBytes(const char* name)
{
  std::ifstream file(testDataFile(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

using Items = std::vector<QvSmartPtr<QvResBuf>>;

Items readAll(QvDbDxfFiler* filer)
{
  Items items;
  for (;;) {
    items.push_back(filer->readItem());
    const QvResBuf* item = items.back().get();
    if (item->restype() == 0 && item->getString() == u"EOF")
      return items;
  }
}

// Equal codes and values; doubles to the sixteen digits the text form carries.
void expectSameItems(const Items& expected, const Items& actual)
{
  ASSERT_EQ(expected.size(), actual.size());
  auto near = [](double a, double b) { return std::fabs(a - b) <= 1e-12 * std::max(1.0, std::fabs(b)); };
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const QvResBuf* a = expected[i].get();
    const QvResBuf* b = actual[i].get();
    ASSERT_EQ(a->restype(), b->restype()) << "item " << i;
    switch (groupCodeValueType(a->restype())) {
    case kDxfReal:
    case kDxfAngle:
      EXPECT_TRUE(near(a->getDouble(), b->getDouble())) << "item " << i;
      break;
    case kDxfPoint:
      EXPECT_TRUE(near(a->getPoint().x, b->getPoint().x) && near(a->getPoint().y, b->getPoint().y) &&
                  near(a->getPoint().z, b->getPoint().z))
          << "item " << i;
      break;
    case kDxfBool:
      EXPECT_EQ(a->getBool(), b->getBool()) << "item " << i;
      break;
    case kDxfInt8:
    case kDxfInt16:
    case kDxfInt32:
      EXPECT_EQ(a->getInt32(), b->getInt32()) << "item " << i;
      break;
    case kDxfBinaryChunk:
      EXPECT_EQ(a->getBinary(), b->getBinary()) << "item " << i;
      break;
    case kDxfNoValue:
    case kDxfColor:
      break;
    default:
      if (isReferenceValueType(groupCodeValueType(a->restype())))
        EXPECT_EQ(a->getHandle().value(), b->getHandle().value()) << "item " << i;
      else
        EXPECT_EQ(a->getString(), b->getString()) << "item " << i;
      break;
    }
  }
}

class DxfSampleFilesTest : public DxfFilerTest
{
protected:
  void SetUp() override
  {
    DxfFilerTest::SetUp();
    m_database = makeDatabase();
  }
  void TearDown() override
  {
    m_database.release();
    DxfFilerTest::TearDown();
  }

  Items readText(const std::string& bytes, int version = kDwgR2000)
  {
    FilerOnStream<QvDbAsciiDxfFilerImpl> filer(controllerFor(streamOf(bytes).get(), version, m_database.get()),
                                               QvRxObjectImpl<QvDbAsciiDxfFilerImpl>::createObject());
    return readAll(filer.filer.get());
  }
  Items readBinary(const std::string& bytes, int version = kDwgR2000)
  {
    QvSmartPtr<QvStreamBuf> stream = streamOf(bytes);
    EXPECT_TRUE(QvDbBinaryDxfFilerImpl::isBinaryDxf(stream.get()));
    const int width = QvDbBinaryDxfFilerImpl::startOfGroups(stream.get());
    FilerOnStream<QvDbBinaryDxfFilerImpl> filer(controllerFor(stream.get(), version, m_database.get()),
                                                QvRxObjectImpl<QvDbBinaryDxfFilerImpl>::createObject(width));
    return readAll(filer.filer.get());
  }
  // The items written through a filer of the type, as bytes.
  template <class Filer>
  std::string writeAll(const Items& items, QvSmartPtr<Filer> filer, const std::string& header = std::string(),
                       int version = kDwgR2000)
  {
    QvSmartPtr<QvMemoryStream> stream = QvMemoryStream::makeStream();
    stream->writeBlock(header.data(), std::uint32_t(header.size()));
    FilerOnStream<Filer> output(controllerFor(stream.get(), version, m_database.get()), filer);
    for (const QvSmartPtr<QvResBuf>& item : items)
      output->writeItem(item.get());
    return bytesOf(stream.get());
  }

  QvSmartPtr<QvDbDatabase> m_database;
};

// A sample or fixture that is not there fails the test that asks for it, naming it.
TEST(TestFiles, AMissingFileFailsWithItsPath)
{
  EXPECT_TRUE(std::filesystem::is_regular_file(sampleFile("example_2000.dxfb")));
  try {
    sampleFile("r12/no such drawing.dxf");
    ADD_FAILURE() << "no error for a missing sample";
  }
  catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find("r12/no such drawing.dxf"), std::string::npos) << error.what();
  }
  EXPECT_THROW(testDataFile("no such fixture.dxf"), std::runtime_error);
}

TEST_F(DxfSampleFilesTest, TextAndBinaryFilesGiveTheSameGroups)
{
  const Items text = readText(fileBytes("example_2000_records.dxf"));
  const Items binary = readBinary(fileBytes("example_2000_records.dxfb"));
  EXPECT_GT(text.size(), 2000u);
  expectSameItems(text, binary);
}

TEST_F(DxfSampleFilesTest, GroupsWrittenInEitherFormReadBackTheSame)
{
  const std::string binaryBytes = fileBytes("example_2000_records.dxfb");
  const Items source = readBinary(binaryBytes);
  const std::string asText = writeAll(source, QvRxObjectImpl<QvDbAsciiDxfFilerImpl>::createObject());
  expectSameItems(source, readText(asText));
  const std::string asBinary =
      writeAll(source, QvRxObjectImpl<QvDbBinaryDxfFilerImpl>::createObject(2), binaryBytes.substr(0, 22));
  expectSameItems(source, readBinary(asBinary));
}

}

// One R12 drawing's groups in text and in binary form (one-byte codes, 255 escaping the
// codes past 255), with extended-data points whose Y and Z groups repeat as R12 writes
// them: both forms read as the same items, each point whole.
TEST_F(DxfSampleFilesTest, R12TextAndBinaryFormsGiveTheSameGroups)
{
  enum Kind { kText, kShort, kLong, kReal };
  struct Group
  {
    int code;
    Kind kind;
    std::string value;
  };
  const Group groups[] = {
      {0, kText, "SECTION"}, {2, kText, "ENTITIES"}, {0, kText, "LINE"},   {8, kText, "0"},
      {62, kShort, "1"},     {10, kReal, "1.5"},     {20, kReal, "2.5"},   {30, kReal, "0.0"},
      {11, kReal, "4.0"},    {21, kReal, "5.0"},     {31, kReal, "6.0"},   {1001, kText, "APP"},
      {1000, kText, "note"}, {1010, kReal, "7.0"},   {1020, kReal, "8.0"}, {1030, kReal, "9.0"},
      {1020, kReal, "8.0"},  {1030, kReal, "9.0"},   {1013, kReal, "-1.0"}, {1023, kReal, "-2.0"},
      {1033, kReal, "-3.0"}, {1023, kReal, "-2.0"},  {1033, kReal, "-3.0"}, {1040, kReal, "0.5"},
      {1070, kShort, "3"},   {1071, kLong, "70000"}, {0, kText, "ENDSEC"}, {0, kText, "EOF"},
  };
  std::string text;
  std::string binary = std::string("AutoCAD Binary DXF\r\n\x1a", 21) + '\0';
  for (const Group& group : groups) {
    text += std::to_string(group.code) + "\r\n" + group.value + "\r\n";
    if (group.code < 255) {
      binary += char(group.code);
    }
    else {
      binary += '\xff';
      binary += std::string{char(group.code & 0xFF), char(group.code >> 8)};
    }
    const auto append = [&binary](auto value) { binary.append(reinterpret_cast<const char*>(&value), sizeof value); };
    switch (group.kind) {
    case kText:
      binary += group.value + '\0';
      break;
    case kShort:
      append(std::int16_t(std::stoi(group.value)));
      break;
    case kLong:
      append(std::int32_t(std::stol(group.value)));
      break;
    case kReal:
      append(std::stod(group.value));
      break;
    }
  }

  const Items fromText = readText(text, kDwgR12);
  const Items fromBinary = readBinary(binary, kDwgR12);
  ASSERT_EQ(fromText.size(), 16u);
  EXPECT_EQ(fromText[9]->restype(), 1010);
  const auto coordinates = [](const QvGePoint3d& p) { return std::vector<double>{p.x, p.y, p.z}; };
  EXPECT_EQ(coordinates(fromText[9]->getPoint()), (std::vector<double>{7.0, 8.0, 9.0}));
  EXPECT_EQ(coordinates(fromText[10]->getPoint()), (std::vector<double>{-1.0, -2.0, -3.0}));
  EXPECT_EQ(fromText[11]->restype(), 1040);
  expectSameItems(fromText, fromBinary);

  // Written again in binary R12 form, the points keep their repeated groups.
  const std::string written =
      writeAll(fromText, QvRxObjectImpl<QvDbBinaryDxfFilerImpl>::createObject(1), binary.substr(0, 22), kDwgR12);
  EXPECT_EQ(written, binary);
  expectSameItems(fromText, readBinary(written, kDwgR12));
}

// Damaged files end in the error their damage calls for, in either form: a file cut
// short in eEndOfFile, a code line that is no code in eInvalidGroupCode; bytes changed
// at random in one of the reader's errors, or read through.
TEST_F(DxfSampleFilesTest, DamagedFilesFailCleanly)
{
  std::uint32_t seed = 1214;
  const auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
  // The binary sentinel and its code-width probe stay whole; a cut takes at least the
  // final "EOF" group.
  const std::size_t kKept = 32;
  const std::size_t kLastGroup = 16;
  const std::set<int> kDamageErrors = {eOk, eEndOfFile, eInvalidGroupCode, eOutOfRange};
  for (const bool binary : {false, true}) {
    SCOPED_TRACE(binary ? "binary" : "text");
    const std::string original = fileBytes(binary ? "example_2000_records.dxfb" : "example_2000_records.dxf");
    const auto read = [&](const std::string& bytes) {
      return errorCodeOf([&] { binary ? readBinary(bytes) : readText(bytes); });
    };
    for (int round = 0; round < 10; ++round) {
      const std::size_t size = kKept + next() % (original.size() - kKept - kLastGroup);
      EXPECT_EQ(read(original.substr(0, size)), eEndOfFile) << size;
    }
    for (int round = 0; round < 30; ++round) {
      std::string damaged = original;
      for (int change = 0; change < 6; ++change)
        damaged[kKept + next() % (damaged.size() - kKept)] = char(next());
      if (round % 3 == 0)
        damaged.resize(kKept + next() % (damaged.size() - kKept));
      EXPECT_EQ(kDamageErrors.count(read(damaged)), 1u) << round;
    }
  }

  // The second group of each form is the handle, group 5: "x5" is no code, nor is 85.
  std::string text = fileBytes("example_2000_records.dxf");
  const std::size_t handleLine = text.find("ENDBLK\r\n  5\r\n");
  ASSERT_EQ(handleLine, 5u);
  text.insert(handleLine + 10, "x");
  EXPECT_EQ(errorCodeOf([&] { readText(text); }), eInvalidGroupCode);
  std::string binaryBytes = fileBytes("example_2000_records.dxfb");
  const std::size_t handleCode = binaryBytes.find(std::string("ENDBLK\0\x05\0", 9));
  ASSERT_EQ(handleCode, 24u);
  binaryBytes[handleCode + 7] = char(85);
  EXPECT_EQ(errorCodeOf([&] { readBinary(binaryBytes); }), eInvalidGroupCode);
}
