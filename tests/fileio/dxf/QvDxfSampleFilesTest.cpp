#include "DxfTestSupport.h"
#include "QvTestSupport.h"
#include "fileio/dxf/QvDbAsciiDxfFilerImpl.h"
#include "fileio/dxf/QvDbBinaryDxfFilerImpl.h"
#include "fileio/dxf/QvDxfGroupCodes.h"
#include "runtime/QvMemoryStream.h"

#include <cmath>
#include <fstream>
#include <iterator>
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

  Items readText(const std::string& bytes)
  {
    FilerOnStream<QvDbAsciiDxfFilerImpl> filer(controllerFor(streamOf(bytes).get(), kDwgR2000, m_database.get()),
                                               QvRxObjectImpl<QvDbAsciiDxfFilerImpl>::createObject());
    return readAll(filer.filer.get());
  }
  Items readBinary(const std::string& bytes)
  {
    QvSmartPtr<QvStreamBuf> stream = streamOf(bytes);
    EXPECT_TRUE(QvDbBinaryDxfFilerImpl::isBinaryDxf(stream.get()));
    const int width = QvDbBinaryDxfFilerImpl::startOfGroups(stream.get());
    FilerOnStream<QvDbBinaryDxfFilerImpl> filer(controllerFor(stream.get(), kDwgR2000, m_database.get()),
                                                QvRxObjectImpl<QvDbBinaryDxfFilerImpl>::createObject(width));
    return readAll(filer.filer.get());
  }
  // The items written through a filer of the type, as bytes.
  template <class Filer>
  std::string writeAll(const Items& items, QvSmartPtr<Filer> filer, const std::string& header = std::string())
  {
    QvSmartPtr<QvMemoryStream> stream = QvMemoryStream::makeStream();
    stream->writeBlock(header.data(), std::uint32_t(header.size()));
    FilerOnStream<Filer> output(controllerFor(stream.get(), kDwgR2000, m_database.get()), filer);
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

// Damaged files (bytes changed, files cut short) end in the toolkit's errors or read
// through, within the data, in either form.
TEST_F(DxfSampleFilesTest, DamagedFilesFailCleanly)
{
  std::uint32_t seed = 1214;
  const auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
  // The binary sentinel and its code-width probe stay whole.
  const std::size_t kKept = 32;
  for (const bool binary : {false, true}) {
    const std::string original = fileBytes(binary ? "example_2000_records.dxfb" : "example_2000_records.dxf");
    for (int round = 0; round < 40; ++round) {
      std::string damaged = original;
      for (int change = 0; change < 6; ++change)
        damaged[kKept + next() % (damaged.size() - kKept)] = char(next());
      if (round % 3 == 0)
        damaged.resize(kKept + next() % (damaged.size() - kKept));
      try {
        binary ? readBinary(damaged) : readText(damaged);
      }
      catch (const QvError&) {
      }
    }
  }
}
