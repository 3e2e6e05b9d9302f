#include "runtime/QvError.h"
#include "QvTestSupport.h"
#include "runtime/QvFlatMemStream.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>

namespace {

class FlatMemStreamTest : public ::testing::Test
{
protected:
  std::string text() const { return std::string(block.begin(), block.end()); }

  std::array<std::uint8_t, 16> block{'0', '1', '2', '3', '4', '5', '6', '7',
                                     '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
  // Usable bytes 8 to 11.
  QvSmartPtr<QvStreamBuf> stream = QvFlatMemStream::makeStream(block.data(), 4, 8);
};

TEST_F(FlatMemStreamTest, OffsetsCountFromTheBlockStart)
{
  EXPECT_EQ(stream->size(), 12u);
  EXPECT_EQ(stream->position(), 8u);
  EXPECT_EQ(stream->readByte(), '8');
  stream->toStart();
  EXPECT_EQ(stream->position(), 0u);
  EXPECT_EQ(stream->readByte(), '0');
  EXPECT_EQ(stream->moveTo(-2, kSeekFromEnd), 10u);
  EXPECT_EQ(stream->readByte(), 'a');
}

TEST_F(FlatMemStreamTest, ReadsAndWritesStopAtTheEnd)
{
  std::uint8_t buffer[4] = {};
  stream->moveTo(10, kSeekFromStart);
  EXPECT_EQ(errorCodeOf([&] { stream->readBlock(buffer, 3); }), eEndOfFile);
  // Counts whose 32-bit sum with the position wraps to a small value.
  EXPECT_EQ(errorCodeOf([&] { stream->readBlock(buffer, 0xFFFFFFFFu); }), eEndOfFile);
  EXPECT_EQ(errorCodeOf([&] { stream->writeBlock(buffer, 0xFFFFFFFFu); }), eEndOfFile);
  EXPECT_EQ(errorCodeOf([&] { stream->writeBlock(buffer, 3); }), eEndOfFile);
  EXPECT_EQ(stream->position(), 10u);
  stream->writeBlock("XY", 2);
  EXPECT_TRUE(stream->atEnd());
  EXPECT_EQ(errorCodeOf([&] { stream->readByte(); }), eEndOfFile);
  EXPECT_EQ(errorCodeOf([&] { stream->writeByte('Z'); }), eEndOfFile);
  EXPECT_EQ(errorCodeOf([&] { stream->moveTo(1, kSeekFromPosition); }), eEndOfFile);
  EXPECT_EQ(errorCodeOf([&] { stream->moveTo(0, 7); }), eInvalidInput);
  EXPECT_EQ(text(), "0123456789XYcdef");
}

TEST_F(FlatMemStreamTest, CannotCutOrName)
{
  EXPECT_EQ(errorCodeOf([&] { stream->cutAtPosition(); }), eNotApplicable);
  EXPECT_EQ(errorCodeOf([&] { stream->streamName(); }), eNotApplicable);
}

TEST_F(FlatMemStreamTest, CopyIntoTheSameBlockMayOverlap)
{
  QvSmartPtr<QvStreamBuf> whole = QvFlatMemStream::makeStream(block.data(), 16);
  QvSmartPtr<QvStreamBuf> shifted = QvFlatMemStream::makeStream(block.data(), 8, 2);
  whole->moveTo(5, kSeekFromStart);
  whole->copyRangeTo(shifted.get(), 0, 6);
  EXPECT_EQ(text(), "0101234589abcdef");
  EXPECT_EQ(whole->position(), 5u);
  EXPECT_EQ(shifted->position(), 8u);
  whole->copyRangeTo(shifted.get(), 6, 2);
  EXPECT_EQ(shifted->position(), 8u);
  EXPECT_EQ(errorCodeOf([&] { whole->copyRangeTo(shifted.get(), 0, 17); }), eEndOfFile);
  EXPECT_EQ(errorCodeOf([&] { whole->copyRangeTo(shifted.get(), 17, 0); }), eEndOfFile);
}

TEST(FlatMemStream, RangesBeyondThirtyTwoBitsAreRefused)
{
  std::uint8_t byte = 0;
  EXPECT_EQ(errorCodeOf([&] { QvFlatMemStream::makeStream(&byte, 0xFFFFFFFFu, 2); }), eInvalidInput);
  EXPECT_EQ(errorCodeOf([&] { QvFlatMemStream::makeStream(nullptr, 1); }), eInvalidInput);
  QvSmartPtr<QvStreamBuf> empty = QvFlatMemStream::makeStream(nullptr, 0);
  EXPECT_TRUE(empty->atEnd());
  empty->readBlock(nullptr, 0);
}

}
