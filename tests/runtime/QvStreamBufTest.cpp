#include "runtime/QvError.h"
#include "QvTestSupport.h"
#include "runtime/QvFlatMemStream.h"
#include "runtime/QvMemoryStream.h"
#include "runtime/QvRxClass.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

TEST(StreamBuf, OperationsAStreamDoesNotProvideAreNotApplicable)
{
  QvStaticRxObject<QvStreamBuf> bare;
  std::uint8_t byte = 0;
  const std::function<void()> operations[] = {
      [&] { bare.streamName(); },
      [&] { bare.size(); },
      [&] { bare.position(); },
      [&] { bare.atEnd(); },
      [&] { bare.cutAtPosition(); },
      [&] { bare.toStart(); },
      [&] { bare.moveTo(0, kSeekFromStart); },
      [&] { bare.readByte(); },
      [&] { bare.readBlock(&byte, 1); },
      [&] { bare.writeByte(1); },
      [&] { bare.writeBlock(&byte, 1); },
  };
  for (const auto& operation : operations)
    EXPECT_EQ(errorCodeOf(operation), eNotApplicable);
}

// Registers the two stream classes unless the runtime already has, and undoes only
// what it did.
class StreamClassesTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    if (!QvStreamBuf::classDescriptor()) {
      QvStreamBuf::registerClass();
      m_registeredStreamBuf = true;
    }
    if (!QvMemoryStream::classDescriptor()) {
      QvMemoryStream::registerClass();
      m_registeredMemoryStream = true;
    }
  }
  void TearDown() override
  {
    if (m_registeredMemoryStream)
      QvMemoryStream::unregisterClass();
    if (m_registeredStreamBuf)
      QvStreamBuf::unregisterClass();
  }

private:
  bool m_registeredStreamBuf = false;
  bool m_registeredMemoryStream = false;
};

TEST_F(StreamClassesTest, StreamsAnswerTheirDescriptors)
{
  QvRxClass* streamBuf = QvStreamBuf::classDescriptor();
  QvRxClass* memoryStream = QvMemoryStream::classDescriptor();
  EXPECT_EQ(std::u16string(streamBuf->className().text()), u"QvStreamBuf");
  EXPECT_EQ(std::u16string(memoryStream->className().text()), u"QvMemoryStream");
  EXPECT_EQ(memoryStream->parentClass(), streamBuf);
  EXPECT_EQ(streamBuf->parentClass(), QvRxObject::classDescriptor());

  QvSmartPtr<QvMemoryStream> memory = QvMemoryStream::makeStream();
  EXPECT_EQ(memory->classOf(), memoryStream);
  EXPECT_EQ(QvStreamBuf::cast(memory.get()).get(), memory.get());

  // The flat stream has no descriptor of its own, and is no memory stream.
  std::uint8_t block[4] = {};
  QvSmartPtr<QvStreamBuf> flat = QvFlatMemStream::makeStream(block, 4);
  EXPECT_EQ(flat->classOf(), streamBuf);
  EXPECT_TRUE(QvMemoryStream::cast(flat.get()).isNull());
}

class CopyRangeTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    for (std::size_t i = 0; i < bytes.size(); ++i)
      bytes[i] = std::uint8_t(i * 13 + 1);
    source->writeBlock(bytes.data(), std::uint32_t(bytes.size()));
  }
  std::vector<std::uint8_t> copied()
  {
    std::vector<std::uint8_t> result(target->size());
    target->toStart();
    target->readBlock(result.data(), std::uint32_t(result.size()));
    return result;
  }
  // Larger than the copy buffer, over pages that do not divide it.
  std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(10000);
  QvSmartPtr<QvMemoryStream> source = QvMemoryStream::makeStream(1000);
  QvSmartPtr<QvMemoryStream> target = QvMemoryStream::makeStream(333);
};

TEST_F(CopyRangeTest, CopiesARangeInChunks)
{
  source->copyRangeTo(target.get(), 17, 9017);
  EXPECT_EQ(copied(), std::vector<std::uint8_t>(bytes.begin() + 17, bytes.begin() + 9017));
  EXPECT_EQ(source->position(), 9017u);
}

TEST_F(CopyRangeTest, ZeroToZeroCopiesFromThePositionToTheEnd)
{
  source->moveTo(9990, kSeekFromStart);
  source->copyRangeTo(target.get(), 0, 0);
  EXPECT_EQ(copied(), std::vector<std::uint8_t>(bytes.begin() + 9990, bytes.end()));
  EXPECT_TRUE(source->atEnd());
}

TEST_F(CopyRangeTest, EmptyRangeOnlyMoves)
{
  source->copyRangeTo(target.get(), 5, 5);
  EXPECT_EQ(source->position(), 5u);
  EXPECT_EQ(target->size(), 0u);
}

TEST_F(CopyRangeTest, BadRangesFailBeforeAnythingIsWritten)
{
  source->moveTo(3, kSeekFromStart);
  EXPECT_EQ(errorCodeOf([&] { source->copyRangeTo(target.get(), 20, 10); }), eInvalidInput);
  EXPECT_EQ(errorCodeOf([&] { source->copyRangeTo(target.get(), 100, 10001); }), eEndOfFile);
  EXPECT_EQ(errorCodeOf([&] { source->copyRangeTo(nullptr, 0, 10); }), eInvalidInput);
  EXPECT_EQ(source->position(), 3u);
  EXPECT_EQ(target->size(), 0u);
}

}
