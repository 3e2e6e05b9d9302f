#include "runtime/QvError.h"
#include "QvTestSupport.h"
#include "runtime/QvMemoryStream.h"
#include "runtime/QvMemoryStreamImpl.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

// A bare paged stream: the same pages as the runtime's stream, with its page count in view.
using PagedStream = QvMemoryStreamImpl<QvMemoryStreamDummyBase>;

std::vector<std::uint8_t> pattern(std::size_t count)
{
  std::vector<std::uint8_t> bytes(count);
  for (std::size_t i = 0; i < count; ++i)
    bytes[i] = std::uint8_t(i * 7 + 3);
  return bytes;
}

std::vector<std::uint8_t> readAll(PagedStream& stream)
{
  std::vector<std::uint8_t> bytes(stream.size());
  stream.toStart();
  stream.readBlock(bytes.data(), std::uint32_t(bytes.size()));
  return bytes;
}

constexpr std::uint32_t kPage = 16;

class PagedStreamTest : public ::testing::Test
{
protected:
  void SetUp() override { stream.assignPageSize(kPage); }
  PagedStream stream;
};

TEST_F(PagedStreamTest, EmptyStream)
{
  EXPECT_EQ(stream.size(), 0u);
  EXPECT_TRUE(stream.atEnd());
  EXPECT_EQ(errorCodeOf([&] { stream.readByte(); }), eEndOfFile);
  EXPECT_EQ(stream.moveTo(0, kSeekFromEnd), 0u);
  EXPECT_EQ(stream.pageCount(), 0u);
}

TEST_F(PagedStreamTest, WritingAFullPageThenOneMoreByte)
{
  const auto bytes = pattern(kPage + 1);
  for (std::uint32_t i = 0; i < kPage; ++i)
    stream.writeByte(bytes[i]);
  EXPECT_EQ(stream.pageCount(), 1u);
  EXPECT_EQ(stream.position(), kPage);
  stream.writeByte(bytes[kPage]);
  EXPECT_EQ(stream.pageCount(), 2u);
  EXPECT_EQ(stream.size(), kPage + 1);
  EXPECT_EQ(readAll(stream), bytes);
}

TEST_F(PagedStreamTest, BlocksAcrossPagesReadBackByBlockAndByByte)
{
  const auto bytes = pattern(5 * kPage + 3);
  stream.writeBlock(bytes.data(), kPage + 1);
  stream.writeBlock(bytes.data() + kPage + 1, std::uint32_t(bytes.size()) - kPage - 1);
  EXPECT_EQ(stream.pageCount(), 6u);
  EXPECT_EQ(readAll(stream), bytes);
  stream.toStart();
  for (std::uint8_t expected : bytes)
    EXPECT_EQ(stream.readByte(), expected);
  EXPECT_TRUE(stream.atEnd());
}

TEST_F(PagedStreamTest, EveryMoveLandsOnItsByte)
{
  // Targets visited forward, backward and by jumps, from every origin, so that the
  // walks start from the first, current and last pages alike.
  const auto bytes = pattern(7 * kPage + 5);
  stream.writeBlock(bytes.data(), std::uint32_t(bytes.size()));
  const auto size = std::int32_t(bytes.size());
  std::vector<std::int32_t> targets;
  for (std::int32_t t = 0; t < size; ++t)
    targets.push_back(t);
  for (std::int32_t t = size - 1; t >= 0; --t)
    targets.push_back(t);
  for (std::int32_t t = 0; t < size; ++t)
    targets.push_back(t % 2 ? size - 1 - t / 2 : t / 2);
  for (std::int32_t target : targets) {
    for (int origin : {kSeekFromStart, kSeekFromPosition, kSeekFromEnd}) {
      const std::int32_t from = origin == kSeekFromStart ? 0
                                : origin == kSeekFromEnd ? size
                                                         : std::int32_t(stream.position());
      ASSERT_EQ(stream.moveTo(target - from, origin), std::uint32_t(target));
      ASSERT_EQ(stream.readByte(), bytes[std::size_t(target)]) << "target " << target << " origin " << origin;
    }
  }
}

TEST_F(PagedStreamTest, MovesOutsideTheDataFailAndKeepThePosition)
{
  const auto bytes = pattern(20);
  stream.writeBlock(bytes.data(), 20);
  stream.moveTo(5, kSeekFromStart);
  const struct
  {
    std::int32_t offset;
    int origin;
    int code;
  } cases[] = {
      {1, kSeekFromEnd, eEndOfFile},
      {-1, kSeekFromStart, eEndOfFile},
      {21, kSeekFromStart, eEndOfFile},
      {-6, kSeekFromPosition, eEndOfFile},
      {INT32_MAX, kSeekFromEnd, eEndOfFile},
      {INT32_MIN, kSeekFromEnd, eEndOfFile},
      {0, 3, eInvalidInput},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(errorCodeOf([&] { stream.moveTo(c.offset, c.origin); }), c.code) << c.offset << " " << c.origin;
    EXPECT_EQ(stream.position(), 5u);
    EXPECT_EQ(stream.readByte(), bytes[5]);
    stream.moveTo(-1, kSeekFromPosition);
  }
}

TEST_F(PagedStreamTest, ReadsPastTheEndFailWithoutMoving)
{
  const auto bytes = pattern(40);
  stream.writeBlock(bytes.data(), 40);
  stream.moveTo(30, kSeekFromStart);
  std::uint8_t buffer[16] = {};
  EXPECT_EQ(errorCodeOf([&] { stream.readBlock(buffer, 11); }), eEndOfFile);
  // A count whose 32-bit sum with the position wraps below the size.
  EXPECT_EQ(errorCodeOf([&] { stream.readBlock(buffer, 0xFFFFFFFFu); }), eEndOfFile);
  EXPECT_EQ(stream.position(), 30u);
  stream.readBlock(buffer, 10);
  EXPECT_TRUE(std::equal(buffer, buffer + 10, bytes.begin() + 30));
  EXPECT_EQ(errorCodeOf([&] { stream.readByte(); }), eEndOfFile);
  stream.readBlock(buffer, 0);
  EXPECT_EQ(stream.position(), 40u);
}

TEST_F(PagedStreamTest, DoublesReadAcrossPagesAndNotPastTheEnd)
{
  const double values[] = {1.5, -2.25e300};
  stream.writeBlock(pattern(12).data(), 12);
  stream.writeBlock(values, sizeof values);
  stream.moveTo(12, kSeekFromStart);
  EXPECT_EQ(stream.readDouble(), 1.5);
  EXPECT_EQ(stream.readDouble(), -2.25e300);
  stream.moveTo(-7, kSeekFromEnd);
  EXPECT_EQ(errorCodeOf([&] { stream.readDouble(); }), eEndOfFile);
  EXPECT_EQ(stream.position(), stream.size() - 7);
}

TEST_F(PagedStreamTest, AdvancingAPageGoesToTheStartOfTheNextOne)
{
  // No page yet: without create there is none to go to; with create the first is made.
  EXPECT_EQ(errorCodeOf([&] { stream.advancePage(false); }), eEndOfFile);
  stream.advancePage(true);
  EXPECT_EQ(stream.pageCount(), 1u);
  EXPECT_EQ(stream.position(), 0u);
  stream.writeBlock(pattern(5).data(), 5);
  EXPECT_EQ(errorCodeOf([&] { stream.advancePage(false); }), eEndOfFile);
  EXPECT_EQ(stream.position(), 5u);
  stream.advancePage(true);
  EXPECT_EQ(stream.pageCount(), 2u);
  EXPECT_EQ(stream.position(), kPage);
  // The bytes passed over read as zeros; what is written lands on the new page.
  stream.writeByte(9);
  EXPECT_EQ(stream.size(), kPage + 1);
  std::vector<std::uint8_t> expected = pattern(5);
  expected.resize(kPage, 0);
  expected.push_back(9);
  EXPECT_EQ(readAll(stream), expected);
  stream.moveTo(3, kSeekFromStart);
  stream.advancePage(false);
  EXPECT_EQ(stream.position(), kPage);
  EXPECT_EQ(stream.readByte(), 9);
}

TEST_F(PagedStreamTest, WritingAtTheEndOfAFullLastPageAppends)
{
  const auto bytes = pattern(2 * kPage);
  stream.writeBlock(bytes.data(), 2 * kPage);
  stream.toStart();
  stream.moveTo(2 * kPage, kSeekFromStart);
  stream.writeByte(0xAB);
  EXPECT_EQ(stream.pageCount(), 3u);
  stream.moveTo(-1, kSeekFromEnd);
  EXPECT_EQ(stream.position(), 2 * kPage);
  EXPECT_EQ(stream.readByte(), 0xAB);
}

TEST_F(PagedStreamTest, OverwritingInsideKeepsSizeAndOtherBytes)
{
  auto bytes = pattern(3 * kPage);
  stream.writeBlock(bytes.data(), std::uint32_t(bytes.size()));
  const std::vector<std::uint8_t> patch(kPage + 4, 0xEE);
  stream.moveTo(kPage - 2, kSeekFromStart);
  stream.writeBlock(patch.data(), std::uint32_t(patch.size()));
  std::copy(patch.begin(), patch.end(), bytes.begin() + kPage - 2);
  EXPECT_EQ(stream.size(), 3 * kPage);
  EXPECT_EQ(stream.pageCount(), 3u);
  EXPECT_EQ(readAll(stream), bytes);
}

TEST_F(PagedStreamTest, ReservedPagesAreFilledWithoutAppending)
{
  stream.reserveCapacity(3 * kPage + 1);
  EXPECT_EQ(stream.pageCount(), 4u);
  EXPECT_EQ(stream.size(), 0u);
  EXPECT_EQ(stream.position(), 0u);
  const auto bytes = pattern(3 * kPage + 1);
  stream.writeBlock(bytes.data(), std::uint32_t(bytes.size()));
  EXPECT_EQ(stream.pageCount(), 4u);
  EXPECT_EQ(readAll(stream), bytes);
}

TEST_F(PagedStreamTest, MoveToTheEndWithReservedPagesWritesInTheRightPage)
{
  // The end of the data lies in the first of four reserved pages: a move there must
  // not settle on the last page, or the next byte would land 48 bytes too far.
  stream.reserveCapacity(4 * kPage);
  const auto bytes = pattern(10);
  stream.writeBlock(bytes.data(), 10);
  stream.toStart();
  stream.moveTo(10, kSeekFromStart);
  stream.writeByte(0x5A);
  stream.moveTo(0, kSeekFromEnd);
  stream.writeByte(0x5B);
  auto expected = bytes;
  expected.push_back(0x5A);
  expected.push_back(0x5B);
  EXPECT_EQ(readAll(stream), expected);
}

TEST_F(PagedStreamTest, CutAtPositionFreesTheFollowingPages)
{
  const auto bytes = pattern(3 * kPage);
  stream.writeBlock(bytes.data(), std::uint32_t(bytes.size()));
  stream.moveTo(10, kSeekFromStart);
  stream.cutAtPosition();
  EXPECT_EQ(stream.pageCount(), 1u);
  EXPECT_EQ(stream.size(), 10u);
  EXPECT_TRUE(stream.atEnd());
  stream.writeBlock(bytes.data(), kPage);
  EXPECT_EQ(stream.pageCount(), 2u);
  EXPECT_EQ(stream.size(), 10 + kPage);

  // At the very end of a full last page there is nothing to cut.
  stream.moveTo(0, kSeekFromEnd);
  stream.writeBlock(bytes.data(), kPage - 10);
  stream.cutAtPosition();
  EXPECT_EQ(stream.size(), 2 * kPage);
  EXPECT_EQ(stream.pageCount(), 2u);
}

TEST_F(PagedStreamTest, WritesPastFourGibibytesAreRefusedBeforeAnyPageIsAdded)
{
  const auto bytes = pattern(5);
  stream.writeBlock(bytes.data(), 5);
  EXPECT_EQ(errorCodeOf([&] { stream.writeBlock(bytes.data(), 0xFFFFFFFFu); }), eOutOfMemory);
  EXPECT_EQ(errorCodeOf([&] { stream.writeBlock(bytes.data(), 0xFFFFFFFBu); }), eOutOfMemory);
  EXPECT_EQ(stream.size(), 5u);
  EXPECT_EQ(stream.position(), 5u);
  EXPECT_EQ(stream.pageCount(), 1u);
  EXPECT_EQ(readAll(stream), bytes);
}

TEST_F(PagedStreamTest, PageSizeIsFixedOnceThereArePages)
{
  EXPECT_EQ(errorCodeOf([&] { stream.assignPageSize(0); }), eInvalidInput);
  stream.writeByte(1);
  EXPECT_EQ(errorCodeOf([&] { stream.assignPageSize(2 * kPage); }), eInvalidInput);
  stream.assignPageSize(kPage);
  EXPECT_EQ(stream.pageSize(), kPage);
}

// The pages of the undo log, 1024 bytes each: a full page and one byte more, a read past
// the end, a cut inside the second of three pages.
TEST(MemoryStream, PagesOf1024Bytes)
{
  constexpr std::uint32_t kUndoPage = 1024;
  const auto bytes = pattern(3 * kUndoPage);
  const struct
  {
    std::uint32_t written;
    std::uint32_t pages;
  } kCases[] = {{kUndoPage, 1}, {kUndoPage + 1, 2}, {3 * kUndoPage, 3}};
  for (const auto& row : kCases) {
    PagedStream stream;
    stream.assignPageSize(kUndoPage);
    stream.writeBlock(bytes.data(), row.written);
    EXPECT_EQ(stream.pageCount(), row.pages) << row.written;
  }
  PagedStream stream;
  stream.assignPageSize(kUndoPage);
  stream.writeBlock(bytes.data(), 3);
  stream.toStart();
  std::uint8_t buffer[4];
  EXPECT_EQ(errorCodeOf([&] { stream.readBlock(buffer, 4); }), eEndOfFile);
  EXPECT_EQ(stream.position(), 0u);
  stream.writeBlock(bytes.data(), 3 * kUndoPage);
  stream.moveTo(kUndoPage + 500, kSeekFromStart);
  stream.cutAtPosition();
  EXPECT_EQ(stream.pageCount(), 2u);
  EXPECT_EQ(stream.size(), kUndoPage + 500);
}

TEST(MemoryStream, RuntimeStreamThroughTheInterface)
{
  QvSmartPtr<QvMemoryStream> stream = QvMemoryStream::makeStream(8);
  EXPECT_EQ(stream->pageSize(), 8u);
  QvStreamBuf* bytes = stream.get();
  const auto data = pattern(20);
  bytes->writeBlock(data.data(), 20);
  EXPECT_EQ(bytes->size(), 20u);
  bytes->toStart();
  bytes->moveTo(3, kSeekFromPosition);
  EXPECT_EQ(bytes->readByte(), data[3]);
  bytes->cutAtPosition();
  EXPECT_EQ(bytes->size(), 4u);
  EXPECT_TRUE(bytes->atEnd());
  EXPECT_EQ(QvMemoryStream::makeStream()->pageSize(), 1024u);
}

TEST(MemoryStream, NamesCarryTheStreamsAddress)
{
  QvSmartPtr<QvMemoryStream> first = QvMemoryStream::makeStream();
  QvSmartPtr<QvMemoryStream> second = QvMemoryStream::makeStream();
  for (QvMemoryStream* stream : {first.get(), second.get()}) {
    char address[32];
    const auto value = static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(stream));
    std::snprintf(address, sizeof address, "%016llX", value);
    const std::string expected = std::string("MemoryStream0x") + address + ".TMP";
    EXPECT_EQ(stream->streamName().toUtf8(), expected);
  }
}

TEST(MemoryStream, UncountedStreamServesAsAStream)
{
  QvMemoryStreamImpl<QvStaticRxObject<QvStreamBuf>> embedded;
  QvStreamBuf& stream = embedded;
  stream.writeByte(7);
  stream.writeByte(9);
  stream.toStart();
  EXPECT_EQ(stream.readByte(), 7);
  EXPECT_EQ(stream.size(), 2u);
}

}
